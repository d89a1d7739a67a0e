#include <filesystem>

#include "ConsoleRecord.h"
#include "ReleaseTool.h"
#include "update/ALBundleFileCompare.h"
#include "update/ALFileCompareMgr.h"

namespace fs = std::filesystem;

namespace release {

namespace {

// The comparison reports its failures on the console: the last error explains one.
ReleaseError Failure(const ConsoleRecord& errors, const std::string& what) {
    const std::vector<std::string> texts = errors.Texts();
    return ReleaseError(texts.empty() ? what : what + ": " + texts.back());
}

ConsoleRecord ErrorRecord() { return ConsoleRecord({platform::LogType::Error, platform::LogType::Exception}); }

}  // namespace

void CheckCompareJob(const std::string& oldDir, const std::string& newDir, const std::string& exportDir,
                     const std::string& target) {
    // The target names a folder of the export, so a path here would empty and fill any folder.
    CheckVersionText(target);
    for (const std::string& dir : {oldDir, newDir})
        if (!fs::is_directory(dir)) throw ReleaseError("Not a folder: " + dir);
    if (exportDir.empty()) throw ReleaseError("No export folder");
}

CompareCounts CompareReleases(const std::string& oldDir, const std::string& newDir, const std::string& exportDir,
                              const std::string& target, const Progress& progress) {
    try {
        CheckCompareJob(oldDir, newDir, exportDir, target);
    } catch (const ReleaseError& e) {
        throw ReleaseError(std::string("comparison failed: ") + e.what());
    }
    ALBundleFileCompare job;
    job.InitCompareData(oldDir, newDir, "", exportDir, target);
    job.SetProgress(progress);
    const ConsoleRecord errors = ErrorRecord();
    if (!job.StartCompare()) throw Failure(errors, "comparison failed");
    return {job.AddtionFile().size(), job.ModifyFile().size(), job.DeleteFile().size()};
}

std::size_t BatchCompare(const std::string& tablePath, const Progress& progress) {
    ALFileCompareMgr& mgr = ALFileCompareMgr::GetIns();
    const ConsoleRecord errors = ErrorRecord();
    if (!mgr.LoadCompareConfig(tablePath)) throw Failure(errors, "batch failed");
    // Every line is checked before the first job runs, so a bad line leaves no half-done batch.
    for (std::size_t i = 0; i < mgr.Jobs().size(); ++i) {
        const ALBundleFileCompare& job = *mgr.Jobs()[i];
        try {
            CheckCompareJob(job.OldVersionDir(), job.NewVersionDir(), job.ExportDir(), job.TargetVersion());
        } catch (const ReleaseError& e) {
            throw ReleaseError("job " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    mgr.SetProgress(progress);
    const bool ok = mgr.StartCompare();
    mgr.SetProgress({});
    if (!ok) throw Failure(errors, "batch failed");
    return mgr.Jobs().size();
}

}  // namespace release

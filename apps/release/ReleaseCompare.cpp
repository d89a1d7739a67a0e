#include <filesystem>

#include "ReleaseTool.h"
#include "platform/Console.h"
#include "update/ALBundleFileCompare.h"
#include "update/ALFileCompareMgr.h"

namespace fs = std::filesystem;

namespace release {

namespace {

// Keeps the layer's last console error while it lives: the comparison
// reports its failures there, and the last one explains the failure.
class ErrorCapture {
public:
    ErrorCapture() {
        m_handle = platform::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, platform::LogType type) {
                if (type == platform::LogType::Error || type == platform::LogType::Exception) m_last = text;
            });
    }
    ~ErrorCapture() { platform::Console::LogMessageReceived().Remove(m_handle); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    ReleaseError Failure(const std::string& what) const {
        return ReleaseError(m_last.empty() ? what : what + ": " + m_last);
    }

private:
    platform::Console::LogMessageEvent::Handle m_handle{};
    std::string m_last;
};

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
    const ErrorCapture errors;
    if (!job.StartCompare()) throw errors.Failure("comparison failed");
    return {job.AddtionFile().size(), job.ModifyFile().size(), job.DeleteFile().size()};
}

std::size_t BatchCompare(const std::string& tablePath, const Progress& progress) {
    ALFileCompareMgr& mgr = ALFileCompareMgr::GetIns();
    const ErrorCapture errors;
    if (!mgr.LoadCompareConfig(tablePath)) throw errors.Failure("batch failed");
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
    if (!ok) throw errors.Failure("batch failed");
    return mgr.Jobs().size();
}

}  // namespace release

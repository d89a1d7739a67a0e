// The release comparison job over two trees of 10,000 files (200 added, 200
// removed, 200 changed), side by side with `diff -rq` on the same trees.

#include <fstream>
#include <random>

#include "support/BenchRun.h"
#include "update/ALFileCompareMgr.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

// The index ranges fix the expected result. Old files are 0..9999 and new ones 200..10199, so with
// 200 added, 200 removed and 200 changed both trees hold 10,000 files and differ in 600.
constexpr int kFiles = 10000;
constexpr int kChanged = 200;
constexpr int kRuns = 3;

// Spreads the files over 360 folders, as 40 and 9 share no factor, about 28 files in each. The
// index in the file name keeps paths unique: 10000 gives d0/s1/f10000.bytes.
std::string Name(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "d%d/s%d/f%d.bytes", i % 40, i % 9, i);
    return name;
}

void Write(const fs::path& path, std::mt19937& random) {
    // Sizes run from 1024 to 8191 bytes, drawn from the same generator as the content, so a
    // rewritten file usually differs in size as well.
    std::vector<char> bytes(1024 + random() % 7168);
    for (auto& b : bytes) b = static_cast<char>(random());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files 0..199 only in the old tree, 200..399 changed, kFiles.. only in the new one.
void MakeTrees(const fs::path& data) {
    // The marker is written last. A build that was cut short leaves none, so both trees are
    // removed here and made again from the start.
    if (fs::exists(data / "ready")) return;
    fs::remove_all(data / "old");
    fs::remove_all(data / "new");
    std::mt19937 random(3);
    for (int i = 0; i < kFiles; ++i) {
        Write(data / "old" / Name(i), random);
        if (i >= kChanged && i < 2 * kChanged) {
            Write(data / "new" / Name(i), random);
        } else if (i >= kChanged) {
            // copy_file does not create missing parent folders.
            fs::create_directories((data / "new" / Name(i)).parent_path());
            fs::copy_file(data / "old" / Name(i), data / "new" / Name(i));
        }
    }
    for (int i = kFiles; i < kFiles + kChanged; ++i) Write(data / "new" / Name(i), random);
    std::ofstream(data / "ready") << "1";
}

// Writes a one-job list, a header row and one row of tab-separated values, then clears the last
// export. Both happen before the measured lambda, so neither counts towards the time.
Result RunOurs(const fs::path& data, bool& ok, std::size_t& changes) {
    const fs::path jobs = data / "jobs.tsv";
    std::ofstream(jobs) << "OldVersionDir\tNewVersionDir\tPackageName\tExportDir\tTargetVersion\n"
                        << (data / "old").string() << "\t" << (data / "new").string() << "\tbench\t"
                        << (data / "export").string() << "\t1.0.1\n";
    fs::remove_all(data / "export");
    return MeasureOurs([&] {
        ALFileCompareMgr& mgr = ALFileCompareMgr::GetIns();
        ok = mgr.BatchCompare(jobs.string());
        // Reset in each run, so the check in main sees the count of the last run and not a sum
        // over runs.
        changes = 0;
        for (const auto& job : mgr.Jobs())
            changes += job->AddtionFile().size() + job->DeleteFile().size() + job->ModifyFile().size();
        return ok ? 0 : 1;
    });
}

}  // namespace

int main() {
    const fs::path data = DataDir("compare");
    MakeTrees(data);
    Result diff, ours;
    bool ok = true;
    std::size_t changes = 0;
    for (int run = 0; run < kRuns && ok; ++run) {
        // diff exits 1 when the trees differ, which they do.
        const Result d = RunTool({"sh", "-c", "exec diff -rq \"$0\" \"$1\" > /dev/null", (data / "old").string(),
                                  (data / "new").string()});
        // The first run is taken as it is. A later one replaces it when it is faster or when its
        // exit code is not 1; once such a failure is held, no good run can displace it, so the
        // final check reports it.
        if (diff.seconds == 0.0 || d.exitCode != 1 || (diff.exitCode == 1 && d.seconds < diff.seconds)) diff = d;
        KeepBest(ours, RunOurs(data, ok, changes));
    }
    PrintHeader("two trees of 10,000 files, 600 differing, best of 3 (ref: diff -rq)");
    PrintRow("comparison job (export included)", ours, diff);
    std::printf("frames run: 0 (the comparison is a tool job, not frame-driven)\n");
    std::printf("changes found: %zu of %d\n", changes, 3 * kChanged);
    // Also fails when the job succeeds but finds a number other than 600, so a fast but incomplete
    // comparison does not pass.
    if (diff.exitCode != 1 || !ok || changes != 3 * kChanged) {
        std::fprintf(stderr, "comparison failed: diff %d, ours %s\n", diff.exitCode, ok ? "ok" : "failed");
        return 1;
    }
    fs::remove_all(data / "export");
    return 0;
}

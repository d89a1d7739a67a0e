// The resource update one step at a time, one archive per step: download,
// unpack, the step's deletions, the version recorded, nothing left behind;
// damaged archives and entries outside the root fail their step, while a
// deletion outside the root is skipped and the step goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "UpdateManagerFixture.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "update/ALUpdateBatch.h"
#include "foundation/CResPath.h"

namespace {

namespace fs = std::filesystem;
using versiontest::Entries;
using versiontest::ReadText;
using versiontest::WriteText;

using Tree = std::map<std::string, std::string>;

Tree ReadTree(const fs::path& root) {
    Tree tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).generic_string()] = ReadText(entry.path());
    return tree;
}

class ZipBatchTest : public versiontest::ResourceSiteTest {
protected:
    fs::path Zip(const std::string& version) const { return Res() / (version + ".zip"); }
    // The step archive: its files plus its list at the top level.
    void Step(const std::string& version, const Tree& files, const std::string& deletions = "") {
        Entries entries(files.begin(), files.end());
        std::string list;
        for (const auto& [path, bytes] : files) list += path + "\t" + std::to_string(bytes.size()) + "\t1\n";
        entries.emplace_back(version + ".txt", list + deletions);
        fs::create_directories(Zip(version).parent_path());
        versiontest::MakeZip(Zip(version).string(), entries);
    }
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1, 0.1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // The owner's loop: one step after another until the remote version or a failure.
    std::string RunSteps() {
        while (m_manager->IsNeedUpdateRes()) {
            std::optional<std::string> result;
            m_manager->StartUpdateResZip({}, [&](const std::string& error, const std::any& obj) {
                if (!error.empty()) {
                    result = error;
                    return;
                }
                m_manager->ApplyResZipStep(std::any_cast<std::string>(obj), {},
                                           [&](const std::string& stepError) { result = stepError; });
            });
            if (!RunUntil([&] { return result.has_value(); })) return "timed out";
            if (!result->empty()) return *result;
            m_versions.push_back(ABUpdateManager::_LocalResVersion());
        }
        return "";
    }

    std::vector<std::string> m_versions;
};

TEST_F(ZipBatchTest, TwoStepsLeaveTheTargetTreeAndNothingBehind) {
    WriteText(LocalRoot() + "/keep.txt", "kept");
    WriteText(LocalRoot() + "/old/deep/drop.bin", "drop");
    Step("1.0.1", {{"a.txt", "A1"}, {"dir/b.bin", std::string(5000, 'b')}}, "old/deep/drop.bin\t0\t2\nabsent.txt\t0\t2\n");
    Step("1.0.2", {{"a.txt", "A2"}, {"dir/c.bin", "C"}}, "dir/b.bin\t0\t2\n");
    WriteText(ALUpdateBatchZip::LocalZipPath("1.0.2"), "stale half download");
    Install("1.0.0", "1.0.1|100\n1.0.2\n", "1.0.2");
    m_manager->ParseLocalVersion();

    EXPECT_EQ(RunSteps(), "");
    EXPECT_EQ(m_versions, (std::vector<std::string>{"1.0.1", "1.0.2"}));
    // The local version file lives in the root too.
    Tree tree = ReadTree(LocalRoot());
    EXPECT_EQ(tree.erase(CResPath::GetLocalVersionFile()), 1u);
    EXPECT_EQ(tree, (Tree{{"a.txt", "A2"}, {"dir/c.bin", "C"}, {"keep.txt", "kept"}}));
    // A deletion takes the file only: the folders stay, also one it emptied.
    EXPECT_TRUE(fs::is_directory(LocalRoot() + "/old/deep") && fs::is_empty(LocalRoot() + "/old/deep"));
    EXPECT_TRUE(fs::is_directory(LocalRoot() + "/dir"));
    for (const char* v : {"1.0.1", "1.0.2"}) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(fs::exists(ALUpdateBatchZip::LocalZipPath(v)));
        EXPECT_FALSE(fs::exists(LocalRoot() + "/" + v + ".txt"));
    }
    EXPECT_FALSE(fs::exists(ALUpdateBatch::HistoryPath()));
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.2.zip"), 1);
}

TEST_F(ZipBatchTest, DamagedStepFailsAndTheNextStartResumesAtIt) {
    Step("1.0.1", {{"a.txt", "A1"}});
    Step("1.0.2", {{"a.txt", "A2"}, {"big.bin", std::string(20000, 'x')}});
    const std::string whole = ReadText(Zip("1.0.2"));
    struct Row { std::string name; std::string bytes; };
    const Row rows[] = {{"truncated", whole.substr(0, whole.size() / 2)}, {"not an archive", "garbage"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteText(Zip("1.0.2"), row.bytes);
        Install("1.0.0", "1.0.1\n1.0.2\n", "1.0.2");
        m_manager->ParseLocalVersion();
        EXPECT_NE(RunSteps(), "");
        EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
        EXPECT_FALSE(fs::exists(ALUpdateBatchZip::LocalZipPath("1.0.2")));
    }
    WriteText(Zip("1.0.2"), whole);
    m_versions.clear();
    EXPECT_EQ(RunSteps(), "");
    EXPECT_EQ(m_versions, (std::vector<std::string>{"1.0.2"}));
    EXPECT_EQ(ReadText(LocalRoot() + "/a.txt"), "A2");
}

TEST_F(ZipBatchTest, EntryOutsideTheRootFailsTheStep) {
    const fs::path outside = m_dir.Path() / "persist" / "outside.txt";
    WriteText(outside, "keep");
    fs::create_directories(Zip("1.0.1").parent_path());
    versiontest::MakeZip(Zip("1.0.1").string(), {{"../outside.txt", "bad"}, {"1.0.1.txt", ""}});
    Install("1.0.0", "1.0.1\n", "1.0.1");
    m_manager->ParseLocalVersion();
    EXPECT_NE(RunSteps(), "");
    EXPECT_EQ(ReadText(outside), "keep");
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}

// Lines with ":" or a backslash are names like any other; a deletion that
// leaves the root is skipped with an error naming it, and the rest of the
// step applies, so the update completes instead of failing at every start.
TEST_F(ZipBatchTest, OddListLinesDoNotBlockTheStep) {
    const fs::path outside = m_dir.Path() / "persist" / "outside.txt";
    WriteText(outside, "keep");
    WriteText(LocalRoot() + "/old:name.txt", "old");
    WriteText(LocalRoot() + "/gone.txt", "gone");
    const std::string climbs[] = {"../outside.txt", outside.string(), "sub\\..\\..\\outside.txt"};
    std::string deletions = "old:name.txt\t0\t2\nwin\\style.txt\t1\t1\n";
    for (const std::string& path : climbs) deletions += path + "\t0\t2\n";
    deletions += "gone.txt\t0\t2\n";
    Step("1.0.1", {{"icon:2x.png", "I"}, {"a.txt", "A"}}, deletions);
    Step("1.0.2", {{"a.txt", "A2"}});
    Install("1.0.0", "1.0.1\n1.0.2\n", "1.0.2");
    m_manager->ParseLocalVersion();

    EXPECT_EQ(RunSteps(), "");
    EXPECT_EQ(m_versions, (std::vector<std::string>{"1.0.1", "1.0.2"}));
    EXPECT_EQ(ReadText(outside), "keep");
    EXPECT_EQ(ReadText(LocalRoot() + "/icon:2x.png"), "I");
    EXPECT_EQ(ReadText(LocalRoot() + "/a.txt"), "A2");
    EXPECT_FALSE(fs::exists(LocalRoot() + "/old:name.txt"));
    EXPECT_FALSE(fs::exists(LocalRoot() + "/gone.txt"));
    for (const std::string& path : climbs) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(m_log.Has(platform::LogType::Error, "1.0.1: skipped a path outside the resource root: " + path));
    }
}

// A step is fetched only when the free storage holds twice its size in
// whole KiB; one that does not fit fails unrecorded and unfetched.
TEST_F(ZipBatchTest, AStepThatDoesNotFitTheStorageIsNotFetched) {
    Step("1.0.1", {{"a.txt", "A1"}});
    struct Row {
        const char* name;
        const char* list;
        std::uint64_t freeBytes;
        bool fits;
    };
    const Row rows[] = {
        {"one byte short", "1.0.1|10240\n", 20 * 1024 - 1, false},
        {"exactly twice", "1.0.1|10240\n", 20 * 1024, true},
        {"no size given", "1.0.1\n", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::Application::SetStorageProvider(
            [&row](const std::string&) { return platform::StorageFacts{true, row.freeBytes}; });
        Install("1.0.0", row.list, "1.0.1");
        m_manager->ParseLocalVersion();
        const int fetched = m_server->RequestCount("/ab_ad/Res/1.0.1.zip");
        const std::string error = RunSteps();
        EXPECT_EQ(m_manager->IsStorageShort(), !row.fits);
        if (row.fits) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1.zip"), fetched + 1);
            EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
        } else {
            EXPECT_EQ(error, "not enough storage for 1.0.1.zip: 20 KiB needed, 19 KiB free");
            EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1.zip"), fetched);
            EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
        }
    }
}

// Clear ends the running step without its completion, also when the
// task's own progress callback asks for it.
TEST_F(ZipBatchTest, ClearDropsRunningTasksWithoutTheirCompletion) {
    Step("1.0.1", {{"a.txt", "A1"}});
    m_server->SetFaults({devserver::ParseFaultRule("*/1.0.1.zip:delay=3000")});
    for (const bool fromCallback : {false, true}) {
        SCOPED_TRACE(fromCallback ? "from the progress callback" : "between frames");
        Install("1.0.0", "1.0.1\n", "1.0.1");
        m_manager->ParseLocalVersion();
        int completions = 0, progress = 0;
        m_manager->StartUpdateResZip(
            [&](float, std::int64_t, const std::string&) {
                if (fromCallback && ++progress == 3) m_manager->Clear();
            },
            [&](const std::string&, const std::any&) { ++completions; });
        ASSERT_EQ(m_manager->UpdateTaskCount(), 1u);
        Frames(5, 0.1);
        if (!fromCallback) m_manager->Clear();
        EXPECT_EQ(m_manager->UpdateTaskCount(), 0u);
        EXPECT_EQ(ABUpdateManager::_RemoteResVersion(), "0.0.0");
        Frames(5, 0.1);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
        EXPECT_FALSE(fs::exists(ALUpdateBatchZip::LocalZipPath("1.0.1")));
    }
}

// One line of 20 MB among the steps is not a version: the steps around it
// still run, and every record that quotes it stays small, on the console and
// in the log (console errors reach the log as in the player).
TEST_F(ZipBatchTest, ATwentyMegabyteLineInTheVersionListWritesOnlyBoundedRecords) {
    Step("1.0.1", {{"a.txt", "A1"}});
    std::size_t logged = 0, records = 0;
    TCFC::m_dgOnLog = [&](const std::string& text) {
        logged += text.size();
        ++records;
    };
    TCK::RegException();
    const std::string line(20u << 20, '7');
    Install("1.0.0", line + "\n1.0.1|10|1.0.0\n" + line + "|1|" + line + "\n", "1.0.1");
    m_manager->ParseLocalVersion();
    EXPECT_EQ(m_manager->GetUpdateResFileSizeTotal(), 10);
    EXPECT_EQ(m_manager->GetZipSize(), "0.01 KB");
    EXPECT_EQ(RunSteps(), "");
    TCK::UnRegException();
    TCFC::m_dgOnLog = nullptr;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");

    std::size_t console = 0;
    for (const std::string& text : m_log.Texts()) console += text.size();
    EXPECT_GT(records, 0u);
    EXPECT_LT(console, 256u << 10);
    EXPECT_LT(logged, 256u << 10);
    // The long lines are counted, not quoted.
    EXPECT_TRUE(m_log.Has(platform::LogType::Error, "VersionList: 2 lines whose version is not"));
}

TEST_F(ZipBatchTest, MissingArchiveCompletesWithTheAddressInTheError) {
    Install("1.0.0", "1.0.1|10\n", "1.0.1");
    m_manager->ParseLocalVersion();
    EXPECT_EQ(m_manager->GetZipSize(), "0.01 KB");
    const std::string error = RunSteps();
    EXPECT_NE(error.find("Url : " + m_server->BaseUrl() + "/ab_ad/Res/1.0.1.zip \n Error: "), std::string::npos) << error;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}

}  // namespace

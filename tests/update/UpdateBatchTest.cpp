// The file-list resource update: list texts, merging, history and resumption
// against the dev server, deletions confined to the local resource root.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "DevServer.h"
#include "UpdateManagerFixture.h"
#include "update/ALUpdateBatch.h"
#include "update/ALUpdateUtils.h"

namespace {

namespace fs = std::filesystem;
using versiontest::ReadText;
using versiontest::WriteText;

TEST(UpdateListTextTest, SizeAndSpeedTexts) {
    struct Row { std::int64_t n; std::string size, speed; };
    // The two texts switch units differently. At 1048576 the size already reads as MB, while the
    // speed stays in KB. Speeds drop the fraction before formatting: 1048575 / 1024 is 1023.99 and
    // prints as 1023.0, and 5000000 bytes print as 4.0M, not 4.77.
    const Row rows[] = {{1048575, "1024.00 KB", "1023.0KB/S"}, {1048576, "1.00 MB", "1024.0KB/S"},
                        {2048, "2.00 KB", "2.0KB/S"},          {5000000, "4.77 MB", "4.0M/S"},
                        {100, "0.10 KB", "100.0B/S"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(ALUpdateUtils::TransSize(row.n), row.size);
        EXPECT_EQ(ALUpdateUtils::GetSpeedText(row.n), row.speed);
    }
}

TEST(UpdateListTextTest, ParsesThreeFieldLinesAndReadsUnmarkedBytesAsAscii) {
    // Only lines with exactly three fields count, so the blank line, "bad line" and the four-field
    // line are dropped. Fields that are not numbers read as 0, which keeps b as a unit with size 0
    // and kind 0.
    const auto units = ALUpdateUtils::ParseUpdateFile("a.png\t10\t1\n\nbad line\nb\tx\ty\nc\t1\t2\textra\n");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(ALUpdateUtils::GetUpdateUnitText(units[0]), "a.png\t10\t1\n");
    EXPECT_EQ(ALUpdateUtils::GetUpdateUnitText(units[1]), "b\t0\t0\n");
    // Without a byte order mark each byte above 127 becomes one question mark, so a two-byte
    // character gives two. With the mark, the text is kept as UTF-8 and the mark itself is
    // removed.
    EXPECT_EQ(ALUpdateUtils::GetFileText({'a', 0xC3, 0xA9}), "a??");
    EXPECT_EQ(ALUpdateUtils::GetFileText({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}), "a\xC3\xA9");
}

TEST(UpdateListTextTest, MergeKeepsTheNewestStep) {
    MergeMap merged;
    ALUpdateUtils::Merge(merged, ALUpdateUtils::ParseUpdateFile("a.png\t5\t0\nb.png\t100\t1\n"), "1.0.1");
    ALUpdateUtils::Merge(merged, ALUpdateUtils::ParseUpdateFile("a.png\t0\t2\nb.png\t120\t1\n"), "1.0.2");
    // The oldest step is merged last on purpose: the version decides, not the order of calls, so
    // length 7 must not replace 120. a.png is gone because 1.0.2 deletes what 1.0.1 added.
    ALUpdateUtils::Merge(merged, ALUpdateUtils::ParseUpdateFile("b.png\t7\t1\n"), "1.0.0");
    ASSERT_EQ(merged.size(), 1u);
    const MergeUnit& b = merged.begin()->second;
    EXPECT_EQ(b.m_szPath, "b.png");
    EXPECT_EQ(b.m_iFileLength, 120);
    EXPECT_EQ(b.m_szVersion, "1.0.2");
}

// Backslashes count as separators here, and a ".." segment is refused even where the path would
// stay inside, as in a\..\x. Dots within a name, as in ..b, are fine, and a colon is refused only
// in the drive form C:/x.
TEST(UpdateListTextTest, ConfinedPaths) {
    const std::pair<std::string, bool> rows[] = {
        {"a/b.png", true},  {"a/..b", true},      {"../x", false},       {"a/../../x", false},   {"/etc/x", false},
        {"a\\..\\x", false}, {"C:/x", false},       {"", false},           {"icon:2x.png", true},  {"ui/a:b.png", true},
        {"a\\b.png", true}, {"a\\..\\..\\x", false}, {"\\abs\\x", false}};
    for (const auto& [path, ok] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ALUpdateUtils::IsConfinedPath(path), ok);
    }
}

// A server folder with the release layout: lists under Version/, files
// under the step's folder.
class UpdateBatchTest : public versiontest::ResourceSiteTest {
protected:
    // Every file is listed as kind 1 with its real size, so a.png holding "A1" becomes
    // "a.png\t2\t1". The deletions text is appended as it stands, which lets a case add raw lines
    // of any kind.
    void Step(const std::string& version, const std::map<std::string, std::string>& files, const std::string& deletions = "") {
        std::string list;
        for (const auto& [path, bytes] : files) {
            WriteText(Res() / version / path, bytes);
            list += path + "\t" + std::to_string(bytes.size()) + "\t1\n";
        }
        WriteText(Res() / "Version" / (version + ".txt"), list + deletions);
    }
    // Frames with the clock moving 0.1 s each so retries come due.
    bool Run() {
        // A case may run twice to test resuming, and a result left from the first run would end
        // the loop at once.
        m_completed.reset();
        m_manager->StartUpdateRes([this](float f, std::int64_t, const std::string&) { m_progress = f; },
                                  [this](const std::string& error, const std::any&) { m_completed = error; });
        // The limit is wall-clock time, while the frames move their own clock by 0.1 s each.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_completed && std::chrono::steady_clock::now() < end) {
            Frames(1, 0.1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // True means only that the update ended. Whether it succeeded is in m_completed.
        return m_completed.has_value();
    }
    std::string Local(const std::string& path) const { return LocalRoot() + "/" + path; }

    // Unset while an update runs, empty after success, otherwise the error text.
    std::optional<std::string> m_completed;
    float m_progress = 0.f;
};

TEST_F(UpdateBatchTest, MergedRangeFetchesEachFileOnceAndRecordsTheRemoteVersion) {
    Step("1.0.1", {{"a.png", "A1"}, {"b.png", std::string(100, 'b')}});
    Step("1.0.2", {{"b.png", std::string(120, 'B')}, {"sub/c.txt", "C"}}, "a.png\t0\t2\nold/gone.txt\t0\t2\n");
    WriteText(Local("old/gone.txt"), "old");
    // The local tree starts at 1.0.0 and the remote is at 1.0.2, so both steps are in range and
    // get merged.
    Install("1.0.0", "1.0.1|10\n1.0.2|20\n", "1.0.2");
    ASSERT_TRUE(Run());
    EXPECT_EQ(*m_completed, "");
    EXPECT_EQ(ReadText(Local("b.png")), std::string(120, 'B'));
    EXPECT_EQ(ReadText(Local("sub/c.txt")), "C");
    EXPECT_FALSE(fs::exists(Local("a.png")));
    EXPECT_FALSE(fs::exists(Local("old/gone.txt")));
    EXPECT_TRUE(fs::is_directory(Local("old")));  // a deletion takes the file only
    // 1.0.2 deletes a.png and replaces b.png, so fetching either from 1.0.1 would be wasted.
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1/a.png"), 0);
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1/b.png"), 0);
    // The local version moves only when the whole range is applied, and the history goes with it.
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    EXPECT_FALSE(fs::exists(ALUpdateBatch::HistoryPath()));
    EXPECT_EQ(m_manager->UpdateTaskCount(), 0u);
}

TEST_F(UpdateBatchTest, InterruptedBatchResumesWithoutFetchingDoneFilesAgain) {
    std::map<std::string, std::string> files;
    // Each file has its own length and letter, so content written to the wrong path would show.
    for (int i = 0; i < 6; ++i) files["f" + std::to_string(i) + ".bin"] = std::string(1000 + i, char('a' + i));
    Step("1.0.1", files);
    devserver::FaultRule missing;
    missing.pattern = "*/f3.bin";
    missing.status = 404;
    m_server->SetFaults({missing});
    Install("1.0.0", "1.0.1|6000\n", "1.0.1");
    ASSERT_TRUE(Run());
    EXPECT_NE(m_completed->find("Url : " + m_server->BaseUrl() + "/ab_ad/Res/1.0.1/f3.bin"), std::string::npos) << *m_completed;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    ASSERT_TRUE(fs::exists(ALUpdateBatch::HistoryPath()));
    // The header is the target version and the number of entries. Only these 8 characters are
    // compared, since which files finish before the failure depends on timing.
    EXPECT_EQ(ReadText(ALUpdateBatch::HistoryPath()).substr(0, 8), "1.0.1:6\n");

    std::map<std::string, int> before;
    // The server's counts keep growing across both runs, so the second run is judged by the
    // difference.
    for (const auto& [path, bytes] : files) before[path] = m_server->RequestCount("/ab_ad/Res/1.0.1/" + path);
    int done = 0;
    for (const auto& [path, count] : before) done += path != "f3.bin" && count > 0;
    // If nothing had been fetched before the failure, the checks on credited files below would
    // pass without testing anything.
    ASSERT_GT(done, 0) << "the failure came before any file was handled";
    m_server->SetFaults({});
    ASSERT_TRUE(Run());
    EXPECT_EQ(*m_completed, "");
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ReadText(Local(path)), bytes);
        // f3.bin was asked for in the first run and never delivered, so it must give 1 here. A
        // file already fetched must give 0.
        const int again = m_server->RequestCount("/ab_ad/Res/1.0.1/" + path) - before[path];
        // Files the history holds are credited, the others fetched once.
        EXPECT_EQ(again, path == "f3.bin" || before[path] == 0 ? 1 : 0);
    }
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    EXPECT_FALSE(fs::exists(ALUpdateBatch::HistoryPath()));
}

// A failure completes the task while other files are still on their way:
// those end unwritten and must not enter the history as handled.
TEST_F(UpdateBatchTest, FilesCutOffByTheFailureAreFetchedOnResume) {
    Step("1.0.1", {{"fail.bin", "F"}, {"slow.bin", "S"}});
    // fail.bin is refused at once while slow.bin is held back, so the second transfer is still
    // open when the task ends.
    m_server->SetFaults({devserver::ParseFaultRule("*/fail.bin:status=404"),
                         devserver::ParseFaultRule("*/slow.bin:delay=3000")});
    Install("1.0.0", "1.0.1|2\n", "1.0.1");
    ASSERT_TRUE(Run());
    ASSERT_NE(m_completed->find("fail.bin"), std::string::npos) << *m_completed;
    // Just the header: neither the failed file nor the one cut off may be listed, or the next run
    // would skip it.
    EXPECT_EQ(ReadText(ALUpdateBatch::HistoryPath()), "1.0.1:2\n");
    EXPECT_FALSE(fs::exists(Local("slow.bin")));

    m_server->SetFaults({});
    ASSERT_TRUE(Run());
    EXPECT_EQ(*m_completed, "");
    EXPECT_EQ(ReadText(Local("slow.bin")), "S");
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
}

// A history begun for another highest version credits nothing; a deletion
// of a file the root does not hold still counts as handled.
TEST_F(UpdateBatchTest, HistoryOfAnotherVersionIsRestarted) {
    Step("1.0.1", {{"f0.bin", "0"}, {"f1.bin", "1"}}, "c.png\t0\t2\n");
    // This history claims f0.bin under 1.0.0. If it were credited, the file would never be
    // requested, which the count of 1 below rules out.
    WriteText(ALUpdateBatch::HistoryPath(), "1.0.0:2\nf0.bin\n");
    // The delay holds the failure back until f0.bin and the deletion are through, so the exact
    // history text can be compared.
    m_server->SetFaults({devserver::ParseFaultRule("*/f1.bin:status=404,delay=300")});
    Install("1.0.0", "1.0.1|2\n", "1.0.1");
    ASSERT_TRUE(Run());
    EXPECT_NE(m_completed->find("f1.bin"), std::string::npos) << *m_completed;
    // The total is 3 because the deletion counts beside the two files. c.png comes first, as it
    // needs no transfer.
    EXPECT_EQ(ReadText(ALUpdateBatch::HistoryPath()), "1.0.1:3\nc.png\nf0.bin\n");
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1/f0.bin"), 1);
    EXPECT_EQ(ReadText(Local("f0.bin")), "0");
}

// Every line of a file-list step acts on the local tree: one that leaves the
// root is skipped with an error naming it, and the rest of the step applies.
TEST_F(UpdateBatchTest, ListLinesOutsideTheRootAreSkipped) {
    const fs::path outside = m_dir.Path() / "persist" / "outside.txt";
    WriteText(outside, "keep");
    // Seen from the step folder, ../escape.txt names this file, so its absence from the local side
    // comes from the skip and not from a missing source.
    WriteText(Res() / "escape.txt", "bad");
    // The same file is named once by a relative path and once by its absolute one.
    for (const std::string& bad : {std::string("../outside.txt"), outside.string()}) {
        SCOPED_TRACE(bad);
        // Both rounds log the same message for ../escape.txt, so one left from the first would
        // satisfy the second.
        m_log.Clear();
        // One bad line is a deletion and the other a download, so both kinds of action are
        // covered. The colon in icon:2x.png must not get it skipped.
        Step("1.0.1", {{"ok.txt", "ok"}, {"icon:2x.png", "I"}}, bad + "\t0\t2\n../escape.txt\t3\t1\n");
        // The first round ends at 1.0.1, so the local version has to go back to 1.0.0 for the step
        // to be in range again.
        Install("1.0.0", "1.0.1|2\n", "1.0.1");
        ASSERT_TRUE(Run());
        EXPECT_EQ(*m_completed, "");
        EXPECT_EQ(ReadText(outside), "keep");
        EXPECT_FALSE(fs::exists(m_dir.Path() / "persist" / "escape.txt"));
        EXPECT_EQ(ReadText(Local("ok.txt")), "ok");
        EXPECT_EQ(ReadText(Local("icon:2x.png")), "I");
        for (const std::string& path : {bad, std::string("../escape.txt")})
            EXPECT_TRUE(m_log.Has(platform::LogType::Error, "1.0.1: skipped a path outside the resource root: " + path))
                << path;
        EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    }
}

TEST_F(UpdateBatchTest, NothingInRangeCompletesAtOnce) {
    Install("1.0.1", "1.0.1|2\n", "1.0.1");
    m_manager->StartUpdateRes({}, [this](const std::string& error, const std::any&) { m_completed = error; });
    // No frame has run yet: the callback must come from inside the call itself.
    ASSERT_TRUE(m_completed.has_value());
    // No text table is loaded here: the error still reads as one.
    EXPECT_EQ(*m_completed, "no update step from 1.0.1 to 1.0.1");
    std::optional<std::string> zipError;
    m_manager->StartUpdateResZip({}, [&](const std::string& error, const std::any&) { zipError = error; });
    EXPECT_EQ(zipError, m_completed);
    EXPECT_EQ(m_manager->UpdateTaskCount(), 0u);
    // With no step in range there is no size to show, and the text is this literal, spelled as the
    // code returns it.
    EXPECT_EQ(m_manager->GetZipSize(), "UnKnow");
}

// Steps that do not chain from the local version fail both kinds of update
// at once, before any list or archive is fetched.
TEST_F(UpdateBatchTest, AStepMissingFromTheListFetchesNothing) {
    Step("1.0.2", {{"b.png", "B2"}});
    // The third field names the version a step builds on. Here it is 1.0.1 while the local tree is
    // at 1.0.0, so the chain is broken.
    Install("1.0.0", "1.0.2|20|1.0.1\n", "1.0.2");
    const std::string error =
        "the version list does not lead from 1.0.0 to 1.0.2: step 1.0.2 is based on 1.0.1, not on 1.0.0";
    m_manager->StartUpdateRes({}, [this](const std::string& e, const std::any&) { m_completed = e; });
    EXPECT_EQ(m_completed, error);
    std::optional<std::string> zipError;
    m_manager->StartUpdateResZip({}, [&](const std::string& e, const std::any&) { zipError = e; });
    EXPECT_EQ(zipError, error);
    EXPECT_EQ(m_manager->UpdateTaskCount(), 0u);
    // These frames give a request started by mistake the chance to reach the server, so that the
    // zero counts mean something.
    Frames(5, 0.1);
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/Version/1.0.2.txt"), 0);
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.2.zip"), 0);
    EXPECT_FALSE(fs::exists(Local("b.png")));
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}

// The trailing LF counts as one more piece, so k handled paths give (k + 1) / n.
TEST_F(UpdateBatchTest, HistoryProgress) {
    // No history file exists yet, which reads as no progress.
    EXPECT_EQ(ALUpdateBatch::GetUpdateHistoryProgress(""), 0.f);
    // In the first row the text after the header splits into "a", "b" and an empty piece, so 3 / 4
    // = 0.75. A total of 0 reads as complete, and a header alone with total 2 gives 1 / 2.
    const std::pair<std::string, float> rows[] = {{"1.0.1:4\na\nb\n", 0.75f}, {"1.0.1:0\n", 1.f}, {"1.0.1:2\n", 0.5f}};
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        WriteText(ALUpdateBatch::HistoryPath(), text);
        EXPECT_FLOAT_EQ(ALUpdateBatch::GetUpdateHistoryProgress(""), expected);
    }
}

}  // namespace

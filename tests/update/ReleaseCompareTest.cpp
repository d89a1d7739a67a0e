// The release comparison: update list, check list and step folder of one
// job, the batch table, and the folder-comparison utilities.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "support/ConsoleCapture.h"
#include "support/TempDirTest.h"
#include "update/ALBundleFileCompare.h"
#include "update/ALFileCompareMgr.h"
#include "update/ALUpdateUtils.h"
#include "update/CCRC.h"

namespace fs = std::filesystem;

namespace {

class ReleaseCompareTest : public testsupport::TempDirTest {
protected:
    // The result keeps the order in which CollectFiles yields the files, and the tests compare
    // whole vectors, so that order matters. Paths come out relative with forward slashes.
    std::vector<std::string> FilesUnder(const std::string& relative) const {
        std::vector<std::string> out;
        for (const std::string& f : ALUpdateUtils::CollectFiles(m_tmp / relative))
            out.push_back(fs::path(f).lexically_relative(m_tmp.Path() / relative).generic_string());
        return out;
    }
    bool LoggedError(const std::string& text) const { return m_console.Has(platform::LogType::Error, text); }
    // Nothing is created up front, so a case that has not written old/ or new/ runs the job with
    // that folder missing. The target names both the list file and the step folder.
    bool RunJob(const std::string& target = "1.0.1") {
        ALBundleFileCompare job;
        job.InitCompareData(m_tmp / "old", m_tmp / "new", "pkg", m_tmp / "out", target);
        return job.StartCompare();
    }
    // The releases most cases compare: one file of each kind plus the files
    // the comparison must never list.
    void WriteReleases() {
        // Contents are chosen by length: chg.bin grows from 3 to 4 bytes, gone.txt has 2 and n.txt
        // has 3, so each size in a list shows which side it was read from.
        Write("old/same.txt", "same");
        Write("old/sub/chg.bin", "old");
        Write("old/gone.txt", "xx");
        Write("old/.svn/entries", "svn");
        Write("old/LocalVersion.txt", "1.0.0");
        Write("new/same.txt", "same");
        Write("new/sub/chg.bin", "new!");
        Write("new/added/n.txt", "nnn");
        Write("new/.svn/entries", "svn2");
        Write("new/sub/.svn/wc.db", "db");
        Write("new/sub/.DS_Store", "mac");
        Write("new/LocalVersion.txt", "1.0.1");
    }

    testsupport::ConsoleCapture m_console;
};

TEST_F(ReleaseCompareTest, JobWritesUpdateListCheckListAndStepFiles) {
    WriteReleases();
    ASSERT_TRUE(RunJob());
    // Fields are path, size and kind, where 0 is added, 1 modified and 2 deleted. A modified file
    // carries its new size, 4 for "new!", while a deleted one carries its old size, 2 for "xx".
    EXPECT_EQ(Read("out/Version/1.0.1.txt"), "added/n.txt\t3\t0\nsub/chg.bin\t4\t1\ngone.txt\t2\t2\n");
    // No check names were set, so each path stands in for its own display name.
    EXPECT_EQ(Read("out/CheckList.txt"), "added/n.txt   added/n.txt\nsub/chg.bin   sub/chg.bin\ngone.txt   gone.txt\n");
    // A deletion has nothing to ship, so gone.txt is in the lists but not in the step folder.
    EXPECT_EQ(FilesUnder("out/1.0.1"), (std::vector<std::string>{"added/n.txt", "sub/chg.bin"}));
    EXPECT_EQ(Read("out/1.0.1/sub/chg.bin"), "new!");
    EXPECT_EQ(m_console.Count(platform::LogType::Error), 0);
}

TEST_F(ReleaseCompareTest, RerunReplacesOutputsAndDropsStaleStepFiles) {
    WriteReleases();
    Write("out/1.0.1/stale.txt", "from an earlier run");
    // Overwriting in place without truncating would leave the tail of this longer text behind the
    // new list.
    Write("out/CheckList.txt", "old check list that is longer than the new one\n");
    ASSERT_TRUE(RunJob());
    // The first run copied n.txt into the step folder. The second must drop it there as well as
    // from both lists.
    fs::remove(m_tmp.Path() / "new/added/n.txt");
    ASSERT_TRUE(RunJob());
    EXPECT_EQ(Read("out/Version/1.0.1.txt"), "sub/chg.bin\t4\t1\ngone.txt\t2\t2\n");
    EXPECT_EQ(Read("out/CheckList.txt"), "sub/chg.bin   sub/chg.bin\ngone.txt   gone.txt\n");
    EXPECT_EQ(FilesUnder("out/1.0.1"), std::vector<std::string>{"sub/chg.bin"});
}

TEST_F(ReleaseCompareTest, ChangeWithEqualCrcIsStillAModification) {
    // Two different 4-byte contents with the same CRC-16.
    std::map<std::uint16_t, std::string> seen;
    std::string a, b;
    // The loop must end: a 16-bit checksum has 65536 values, so a repeat comes by i = 65536 at the
    // latest. Each text is 4 bytes long, so a stays empty only until one is found.
    for (std::uint32_t i = 0; a.empty(); ++i) {
        std::string text(reinterpret_cast<const char*>(&i), 4);
        const auto crc = CCRC::Crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        auto [it, fresh] = seen.emplace(crc, text);
        // A failed emplace leaves the stored text alone, so it->second is still the earlier
        // content with this checksum.
        if (!fresh) a = it->second, b = text;
    }
    Write("old/f.bin", a);
    Write("new/f.bin", b);
    ASSERT_TRUE(RunJob());
    // Length and checksum both agree here, so only comparing the bytes themselves can report the
    // change.
    EXPECT_EQ(Read("out/Version/1.0.1.txt"), "f.bin\t4\t1\n");
    EXPECT_EQ(Read("out/1.0.1/f.bin"), b);
    EXPECT_FALSE(ALUpdateUtils::IsSameFile(m_tmp / "old/f.bin", m_tmp / "new/f.bin"));
}

TEST_F(ReleaseCompareTest, RefusesMissingInputsWithoutWriting) {
    Write("new/a.txt", "a");
    EXPECT_FALSE(RunJob());  // old folder missing: nothing may be published as "all added"
    EXPECT_FALSE(fs::exists(m_tmp.Path() / "out"));

    ALBundleFileCompare job;
    job.InitCompareData(m_tmp / "old", m_tmp / "new", "", m_tmp / "out", "");
    EXPECT_FALSE(job.StartCompare());
    EXPECT_TRUE(LoggedError("CheckCompareData Error"));
}

TEST_F(ReleaseCompareTest, CheckListNamesAndPathTexts) {
    ALBundleFileCompare job;
    // The key is written with forward slashes. The lookup turns backslashes first, so ui\a.ab
    // finds it, and a path without an entry comes back as the turned path.
    job.InitCheckList({{"ui/a.ab", "UI A"}});
    EXPECT_EQ(job.TransString("ui\\a.ab"), "UI A");
    EXPECT_EQ(job.TransString("ui\\b.ab"), "ui/b.ab");

    // The path is cut after the first ab_ad/, so a second one stays in the result. Without that
    // marker the input is returned unchanged and an error is logged.
    struct Row {
        std::string in, out, error;
    } rows[] = {
        {"C:\\rel\\ab_ad\\ui\\a.ab", "ui/a.ab", ""},
        {"/x/ab_ad/ab_ad/t.txt", "ab_ad/t.txt", ""},
        {"/x/other/t.txt", "/x/other/t.txt", "##比较出错 szPath:/x/other/t.txt Flag:ab_ad/"},
        {"", "", "##GetFilePath Path == null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        m_console.Clear();
        EXPECT_EQ(ALBundleFileCompare::GetFilePath(row.in), row.out);
        if (row.error.empty())
            EXPECT_EQ(m_console.Count(platform::LogType::Error), 0);
        else
            EXPECT_TRUE(LoggedError(row.error));
    }
}

TEST_F(ReleaseCompareTest, BatchRunsEveryJobPastAFailingOne) {
    WriteReleases();
    const std::string title = "OldVersionDir\tNewVersionDir\tPackageName\tExportDir\tTargetVersion\n";
    // The first row names an old folder that does not exist and the second is valid. Separate
    // export folders and versions keep their outputs apart.
    Write("jobs.tsv", title + (m_tmp / "missing") + "\t" + (m_tmp / "new") + "\tp\t" + (m_tmp / "bad") + "\t1.0.1\n" +
                          (m_tmp / "old") + "\t" + (m_tmp / "new") + "\tp\t" + (m_tmp / "out") + "\t1.0.2\n");
    ALFileCompareMgr& mgr = ALFileCompareMgr::GetIns();
    // One failed job makes the whole batch false, although the later job still writes its outputs.
    EXPECT_FALSE(mgr.BatchCompare(m_tmp / "jobs.tsv"));
    EXPECT_EQ(mgr.Jobs().size(), 2u);
    EXPECT_EQ(Read("out/Version/1.0.2.txt"), "added/n.txt\t3\t0\nsub/chg.bin\t4\t1\ngone.txt\t2\t2\n");
    // Jobs are numbered from 1 in the message, so this is the first data row.
    EXPECT_TRUE(LoggedError("Compare job 1 failed"));
}

TEST_F(ReleaseCompareTest, BatchWithoutRowsRunsNothing) {
    for (const std::string text : {"", "OldVersionDir\tNewVersionDir\tPackageName\tExportDir\tTargetVersion\n"}) {
        SCOPED_TRACE(text);
        m_console.Clear();
        Write("jobs.tsv", text);
        EXPECT_FALSE(ALFileCompareMgr::GetIns().BatchCompare(m_tmp / "jobs.tsv"));
        // The manager is a shared instance, so jobs loaded by an earlier batch must not survive a
        // table without rows.
        EXPECT_TRUE(ALFileCompareMgr::GetIns().Jobs().empty());
        EXPECT_TRUE(LoggedError("LoadCompareConfig iLineCount == 0"));
    }
}

TEST_F(ReleaseCompareTest, CompareDirectoryByPattern) {
    WriteReleases();
    std::vector<std::string> add, mod, del;
    ALUpdateUtils::CompareDirectory(add, mod, del, m_tmp / "old", m_tmp / "new", "*.txt");
    EXPECT_EQ(add, std::vector<std::string>{"added/n.txt"});
    // LocalVersion.txt does appear here: leaving it out is a rule of the release job, not of this
    // utility.
    EXPECT_EQ(mod, std::vector<std::string>{"LocalVersion.txt"});
    EXPECT_EQ(del, std::vector<std::string>{"gone.txt"});

    // The pattern must cover the whole name, and ? takes exactly one character. For "abcabd" with
    // "*ab?" the first try at "abc" leaves "abd" over, so the star has to widen to "abc" before
    // the rest fits.
    struct Row {
        const char* name;
        const char* pattern;
        bool match;
    } rows[] = {{"a.txt", "*", true},        {"a.txt", "*.txt", true}, {"a.txt.bak", "*.txt", false},
                {"ab.ab", "a?.ab", true},    {"a.ab", "a?.ab", false}, {"x", "", false},
                {"abcabd", "*ab?", true},    {"", "*", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " ~ " + row.pattern);
        EXPECT_EQ(ALUpdateUtils::MatchPattern(row.name, row.pattern), row.match);
    }
}

}  // namespace

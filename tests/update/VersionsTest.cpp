// Version comparison, the version list, the stream version file and the
// first-install check with its copy through the desktop host.

#include <gtest/gtest.h>

#include <limits>

#include "platform/TextEncoding.h"
#include "tables/CFileMiddle.h"
#include "update/ABResVersions.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"
#include "update/UpdateManagerFixture.h"

namespace {

using versiontest::Entries;
using versiontest::MakeZip;
using versiontest::ReadText;
using versiontest::StreamVersionBytes;
using versiontest::UpdateManagerTest;
using versiontest::WriteText;

// One row of the comparison table: bNewer is the answer expected of VersionMax(szOld, szNew), and
// bMalformed says that at least one of the two texts must be refused as a version.
struct CompareCase {
    const char* szOld;
    const char* szNew;
    bool bNewer;
    bool bMalformed;
};


// The rows fix the rules of a version text: two to four parts split by dots, each a plain number
// from 0 to 2147483647. Parts compare as numbers, so 1.0.10 is above 1.0.9, and a missing part
// ranks below a written 0, so 1.2.0 is newer than 1.2 but not the reverse. One part, five parts,
// an empty part, a minus sign or a trailing space makes the pair malformed, and the answer is then
// true whichever side is at fault.
TEST(VersionMaxTest, ComparesPartByPartAndCountsMalformedAsNewer) {
    const CompareCase cases[] = {
        {"1.2", "1.2.0", true, false},
        {"1.2.0", "1.2", false, false},
        {"1.0.9", "1.0.10", true, false},
        {"1.0.10", "1.0.9", false, false},
        {"1.0.0", "1.0.0", false, false},
        {"0.0.0", "1.0.0", true, false},
        {"1.0.0", "0.0.0", false, false},
        {"2.0", "1.9.9.9", false, false},
        {"1.2.3.4", "1.2.3.5", true, false},
        {"0.0.0", "2147483647.0", true, false},
        {"abc", "1.0.0", true, true},
        {"1.0.0", "", true, true},
        {"1", "1.0", true, true},
        {"1.0.0.0.0", "1.0", true, true},
        {"1.-1", "1.0", true, true},
        {"1..0", "1.0", true, true},
        {"1.0", "1.0 ", true, true},
        {"1.0", "1.2147483648", true, true},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.szOld) + " vs " + c.szNew);
        // A capture per row keeps the error count below to this row's comparison alone.
        platform::test::LogCapture log;
        EXPECT_EQ(ALCommonUtility::VersionMax(c.szOld, c.szNew), c.bNewer);
        // A malformed pair logs two errors, of which only the one quoting both texts is checked
        // word for word; a well-formed pair must log none.
        EXPECT_EQ(log.Count(platform::LogType::Error), c.bMalformed ? 2 : 0);
        if (c.bMalformed) {
            EXPECT_TRUE(log.Has(platform::LogType::Error,
                                std::string("##VersionMax Error szOld = ") + c.szOld + ",szNew = " + c.szNew));
        }
    }
}

TEST(VersionListTest, SplitsLinesAndReadsOptionalSizes) {
    // Both line endings may be mixed in one list; blank lines vanish and no carriage return is
    // left at the end of a line, where it would spoil the last field.
    EXPECT_EQ(ABVersionList::SplitLines("1.0.1|100\r\n\r\n1.0.2|200\n1.0.3\n\n"),
              (std::vector<std::string>{"1.0.1|100", "1.0.2|200", "1.0.3"}));
    EXPECT_TRUE(ABVersionList::SplitLines("\r\n\n").empty());

    // A line reads as version|size|base, and further fields are ignored. An empty, negative or
    // non-numeric size gives 0 with hasSize false, so hasSize is what tells "1.0.6|0" from
    // "1.0.7|". A bad size does not stop the base from being read, as "1.0.9||1.0.8" shows.
    const struct {
        const char* line;
        const char* version;
        int size;
        bool hasSize;
        const char* base;
    } cases[] = {{"1.0.1|100", "1.0.1", 100, true, ""},
                 {"1.0.3", "1.0.3", 0, false, ""},
                 {"1.0.4|x", "1.0.4", 0, false, ""},
                 {"1.0.5|7|1.0.4|further|fields", "1.0.5", 7, true, "1.0.4"},
                 {"1.0.6|0", "1.0.6", 0, true, ""},
                 {"1.0.7|", "1.0.7", 0, false, ""},
                 {"1.0.8|-5", "1.0.8", 0, false, ""},
                 {"1.0.9||1.0.8", "1.0.9", 0, false, "1.0.8"},
                 {"1.0.2|1613|", "1.0.2", 1613, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ST_VersionStep step = ABVersionList::ParseLine(c.line);
        EXPECT_EQ(step.szVersion, c.version);
        EXPECT_EQ(step.nSize, c.size);
        EXPECT_EQ(step.bHasSize, c.hasSize);
        EXPECT_EQ(step.szBase, c.base);
    }

    const std::vector<std::string> lines{"1.0.1|100", "1.0.2|200", "1.0.3", "1.0.4|400"};
    // The range leaves out the local version and takes in the remote one: from 1.0.1 to 1.0.3
    // gives 1.0.2 and 1.0.3, while 1.0.4 lies beyond it.
    const auto steps = ABVersionList::StepsBetween(lines, "1.0.1", "1.0.3");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].szVersion, "1.0.2");
    EXPECT_EQ(steps[1].szVersion, "1.0.3");
}

// The update utilities' queries over the version list: each row one list
// and range, with every query's answer.
TEST(VersionListTest, RangeQueriesOfTheUpdateUtilities) {
    using Lines = std::vector<std::string>;
    // zipSize describes the first step only, while total adds up all steps in range and counts a
    // missing size as 0. So 200 bytes read "0.20 KB" (200 / 1024), and a first step without a size
    // reads "UnKnow" although the total is 300. Two steps of 2000000000 make 4000000000, which no
    // int holds, so the total stops at the int maximum instead of wrapping to a negative number.
    const struct {
        const char* name;
        const char* text;
        const char* local;
        const char* remote;
        Lines versions;
        Lines first;
        const char* zipSize;
        int total;
    } cases[] = {
        {"two steps in range", "1.0.1|100\n1.0.2|200\r\n1.0.3\n", "1.0.1", "1.0.3", {"1.0.2", "1.0.3"}, {"1.0.2|200"},
         "0.20 KB", 200},
        {"first step without a size", "1.0.1|100\n1.0.2\n1.0.3|300\n", "1.0.1", "1.0.3", {"1.0.2", "1.0.3"}, {"1.0.2"},
         "UnKnow", 300},
        {"first step of size 0", "1.0.1|0|extra\n1.0.2|2048\n", "1.0.0", "1.0.2", {"1.0.1", "1.0.2"}, {"1.0.1|0|extra"},
         "0.00 KB", 2048},
        {"size not a number", "1.0.1|big\n", "1.0.0", "1.0.1", {"1.0.1"}, {"1.0.1|big"}, "UnKnow", 0},
        {"local equals remote", "1.0.1|100\n", "1.0.1", "1.0.1", {}, {}, "UnKnow", 0},
        {"remote below the list", "1.0.2|100\n1.0.3|100\n", "1.0.0", "1.0.1", {}, {}, "UnKnow", 0},
        {"sizes summed wide and capped", "1.0.1|2000000000\n1.0.2|2000000000\n", "1.0.0", "1.0.2", {"1.0.1", "1.0.2"},
         {"1.0.1|2000000000"}, "1907.35 MB", std::numeric_limits<int>::max()},
        {"no lines", "\r\n\n", "1.0.0", "1.0.1", {}, {}, "UnKnow", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines list = ALUpdateUtils::ParseVersionList(c.text);
        EXPECT_EQ(list, ABVersionList::SplitLines(c.text));
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersion(list, c.local, c.remote), c.versions);
        // This query hands back the raw list line with all its fields, not just the version as the
        // query above does.
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersionOne(list, c.local, c.remote), c.first);
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersionZipSizeOne(list, c.local, c.remote), c.zipSize);
        EXPECT_EQ(ALUpdateUtils::GetUpdateVersionSizeTotal(list, c.local, c.remote), c.total);
        // The expected text comes from TransSize itself, so this checks only that the two agree on
        // the total; the wording of sizes is fixed by the zipSize column.
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersionSize(list, c.local, c.remote), ALUpdateUtils::TransSize(c.total));
    }
}

// The steps from local to remote come in version order whatever the list's
// order, and a list that names bases must chain from local to remote.
TEST(VersionListTest, StepsAreOrderedAndMustChainWhereTheListNamesBases) {
    using Lines = std::vector<std::string>;
    const std::string lead = "the version list does not lead from ";
    // Each step that names a base must name the version before it: the local version for the first
    // step, the preceding step after that. The last step must reach the remote version. A step
    // without a base is not checked, and an empty range is no error. Bases compare as versions, so
    // 1.00.0 matches 1.0.0. With 1.0.1 listed twice both lines stay in, and the second fails
    // because its base 1.0.0 is not the 1.0.1 before it.
    const struct {
        const char* name;
        const char* text;
        const char* local;
        const char* remote;
        Lines versions;
        std::string error;
    } cases[] = {
        {"in order", "1.0.1|10|1.0.0\n1.0.2|20|1.0.1\n", "1.0.0", "1.0.2", {"1.0.1", "1.0.2"}, ""},
        {"out of order", "1.0.2|20|1.0.1\n1.0.10|30|1.0.2\n1.0.1|10|1.0.0\n", "1.0.0", "1.0.10",
         {"1.0.1", "1.0.2", "1.0.10"}, ""},
        {"out of order, no bases", "1.0.3\n1.0.2\n1.0.1\n", "1.0.0", "1.0.3", {"1.0.1", "1.0.2", "1.0.3"}, ""},
        {"a missing step", "1.0.2|20|1.0.1\n", "1.0.0", "1.0.2", {"1.0.2"},
         lead + "1.0.0 to 1.0.2: step 1.0.2 is based on 1.0.1, not on 1.0.0"},
        {"a gap in the middle", "1.0.1|10|1.0.0\n1.0.3|30|1.0.2\n", "1.0.0", "1.0.3", {"1.0.1", "1.0.3"},
         lead + "1.0.0 to 1.0.3: step 1.0.3 is based on 1.0.2, not on 1.0.1"},
        {"ends below the remote", "1.0.1|10|1.0.0\n", "1.0.0", "1.0.2", {"1.0.1"},
         lead + "1.0.0 to 1.0.2: its steps end at 1.0.1"},
        {"the local version inside a step", "1.0.1|10|1.0.0\n1.0.2|20|1.0.1\n", "1.0.1.5", "1.0.2", {"1.0.2"},
         lead + "1.0.1.5 to 1.0.2: step 1.0.2 is based on 1.0.1, not on 1.0.1.5"},
        {"older lines without a base", "1.0.1|10\n1.0.2|20|1.0.1\n", "1.0.0", "1.0.2", {"1.0.1", "1.0.2"}, ""},
        {"the same version twice", "1.0.1|10|1.0.0\n1.0.1|11|1.0.0\n", "1.0.0", "1.0.1", {"1.0.1", "1.0.1"},
         lead + "1.0.0 to 1.0.1: step 1.0.1 is based on 1.0.0, not on 1.0.1"},
        {"a base written with another spelling", "1.0.1|10|1.00.0\n", "1.0.0", "1.0.1", {"1.0.1"}, ""},
        {"nothing in range", "1.0.1|10|1.0.0\n", "1.0.1", "1.0.1", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines list = ABVersionList::SplitLines(c.text);
        // The versions are returned even when the chain is broken; only ChainError tells the
        // caller that they do not lead to the remote version.
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersion(list, c.local, c.remote), c.versions);
        const auto steps = ABVersionList::StepsBetween(list, c.local, c.remote);
        EXPECT_EQ(ABVersionList::ChainError(steps, c.local, c.remote), c.error);
        // Without a step there is no first line, and front() on an empty list is undefined.
        if (!c.versions.empty()) {
            const Lines first = ALUpdateUtils::ParseNeedUpdateVersionOne(list, c.local, c.remote);
            ASSERT_EQ(first.size(), 1u);
            // The first step is the lowest version in range, not the first line of the text: in
            // the "out of order" row it is 1.0.1, which the list names last.
            EXPECT_EQ(ABVersionList::ParseLine(first.front()).szVersion, c.versions.front());
        }
    }
}

// A malformed base never chains; a server's long texts are quoted bounded.
TEST(VersionListTest, ChainErrorsQuoteTheListBounded) {
    platform::test::LogCapture log;
    // 1 << 20 is 1048576 nines: digits only, yet far above the largest part, so it is no valid
    // version. The error must quote its start and give that length instead of the whole text.
    const std::string huge(1u << 20, '9');
    const auto steps = ABVersionList::StepsBetween({"1.0.1|10|" + huge}, "1.0.0", "1.0.1");
    const std::string error = ABVersionList::ChainError(steps, "1.0.0", "1.0.1");
    // The failure message is cut as well, so that a broken bound does not print a megabyte.
    EXPECT_NE(error.find("step 1.0.1 is based on 999"), std::string::npos) << error.substr(0, 400);
    EXPECT_NE(error.find("(1048576 bytes), not on 1.0.0"), std::string::npos) << error.substr(0, 400);
    EXPECT_LT(error.size(), 1000u);
    // The bound also holds for whatever was logged while the list was read and the chain checked.
    for (const std::string& text : log.Texts()) EXPECT_LT(text.size(), 1000u);
}

TEST(StreamVersionTest, ParsesFieldsAfterTheMark) {
    // The text reads as version:count:length, and a missing or non-numeric field becomes 0 without
    // failing the parse. The length needs 64 bits, since 5000000000 is above the int maximum.
    const struct {
        std::string text;
        const char* version;
        int count;
        std::int64_t length;
    } cases[] = {
        {"1.0.0:300:5000000000\r\n", "1.0.0", 300, 5000000000LL},
        {"1.0.0:300", "1.0.0", 300, 0},
        {"1.0.0", "1.0.0", 0, 0},
        {"1.0.0:many:big", "1.0.0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string raw = StreamVersionBytes(c.text);
        const auto parsed = ST_StreamVersion::Parse(encoding::Bytes(raw.begin(), raw.end()));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->szVersion, c.version);
        EXPECT_EQ(parsed->nFileCount, c.count);
        EXPECT_EQ(parsed->nZipFileLength, c.length);
    }
    // A single byte is only half of the two-byte mark, so there is no version to return, not even
    // an empty one.
    EXPECT_FALSE(ST_StreamVersion::Parse(encoding::Bytes{0xFF}).has_value());
}

using ResVersionTest = UpdateManagerTest;

TEST_F(ResVersionTest, InitReadsTheListAndSumsTheStepsToTheRemoteVersion) {
    EXPECT_EQ(ABUpdateManager::Inst(), m_manager);
    EXPECT_EQ(ABUpdateManager::_RemoteResVersion(), "0.0.0");
    m_manager->SaveLocalVersion("1.0.1");

    // A list of nothing but line ends holds no lines, and Init refuses it with false and an error.
    EXPECT_FALSE(m_manager->Init("\r\n", "1.0.3"));
    EXPECT_TRUE(m_log.Has(platform::LogType::Error, "▲▲▲ Update Init Error"));

    // Only 1.0.2 and 1.0.3 lie above the local 1.0.1. The 100 of the installed version is not
    // counted and 1.0.3 has no size, which leaves 200.
    ASSERT_TRUE(m_manager->Init("1.0.1|100\n1.0.2|200\r\n1.0.3\n", "1.0.3"));
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    EXPECT_EQ(ABUpdateManager::_RemoteResVersion(), "1.0.3");
    EXPECT_TRUE(m_manager->IsNeedUpdateRes());
    EXPECT_EQ(m_manager->GetUpdateResFileSizeTotal(), 200);

    // A second Init replaces the list and its sum; 4000000000 is capped here as in the utilities'
    // total.
    ASSERT_TRUE(m_manager->Init("1.0.2|2000000000\n1.0.3|2000000000\n", "1.0.3"));
    EXPECT_EQ(m_manager->GetUpdateResFileSizeTotal(), std::numeric_limits<int>::max());

    // A list without a step to take is still a valid start: Init succeeds and there is simply
    // nothing to update.
    ASSERT_TRUE(m_manager->Init("1.0.1|100\n", "1.0.1"));
    EXPECT_FALSE(m_manager->IsNeedUpdateRes());
    EXPECT_EQ(m_manager->GetUpdateResFileSizeTotal(), 0);

    m_manager->Clear();
    EXPECT_EQ(ABUpdateManager::_RemoteResVersion(), "0.0.0");
}

// The manager's first-step size: "UnKnow" only without a step or without
// a size on its line; a size of 0 is a size.
TEST_F(ResVersionTest, ZipSizeIsUnknownOnlyWithoutAStepOrItsSize) {
    m_manager->SaveLocalVersion("1.0.0");
    // Every row starts from local 1.0.0. The third row shows that the size of a later step never
    // stands in for a missing one on the first.
    const struct {
        const char* list;
        const char* remote;
        const char* zipSize;
    } cases[] = {{"1.0.1|0\n", "1.0.1", "0.00 KB"},     {"1.0.1|2048\n1.0.2\n", "1.0.2", "2.00 KB"},
                 {"1.0.1\n1.0.2|2048\n", "1.0.2", "UnKnow"}, {"1.0.1|x\n", "1.0.1", "UnKnow"},
                 {"1.0.0|100\n", "1.0.0", "UnKnow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_TRUE(m_manager->Init(c.list, c.remote));
        EXPECT_EQ(m_manager->GetZipSize(), c.zipSize);
    }
}

// No local version is recorded, so the shipped 1.0.0 counts as newer and the whole path runs:
// version file read, archive copied by the host, old folder replaced, archive unpacked.
TEST_F(ResVersionTest, FirstInstallCopiesAndUnpacksTheShippedArchive) {
    Entries entries{{"ab_ad/", ""}};
    for (int i = 0; i < 20; ++i) entries.emplace_back("ab_ad/res/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    MakeZip(m_dir / "stream/ab_ad.zip", entries);
    // The 1000 is only what the version file states, not the real size of the archive;
    // ZipFileLength must return it as written.
    WriteText(m_dir / "stream/StreamVersion.txt", StreamVersionBytes("1.0.0:20:1000\r\n"));
    WriteText(LocalRoot() + "/stale.txt", "left from an old install");

    m_manager->TryUnCompression(Recorder());
    ASSERT_TRUE(RunUntilFinal());

    EXPECT_EQ(m_reports.back(), 1.f);
    // The report of 1 ends the work for the caller, so it must come exactly once, after values
    // that never fall.
    EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), 1.f), 1);
    EXPECT_TRUE(std::is_sorted(m_reports.begin(), m_reports.end()));
    EXPECT_EQ(m_manager->StreamAssetVer(), "1.0.0");
    EXPECT_EQ(m_manager->ZipFileLength(), 1000);
    const auto calls = m_host->Calls();
    // back() on an empty list is undefined, so the test has to stop here if the host was never
    // called.
    ASSERT_FALSE(calls.empty());
    const auto& copy = calls.back();
    EXPECT_EQ(copy.method, "CopyAssets");
    // The arguments are the asset name, the target path and the name of the object that carries
    // the manager, as the fixture created it.
    EXPECT_EQ(copy.args, (std::vector<std::string>{"ab_ad.zip", m_dir / "persist/ab_ad.zip", "AppCore"}));
    EXPECT_EQ(ReadText(LocalRoot() + "/res/f19.txt"), "file 19");
    EXPECT_FALSE(std::filesystem::exists(LocalRoot() + "/stale.txt"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "persist/ab_ad.zip"));

    // Recording the shipped version is a separate call after the final report; parsing the local
    // version then has to give it back.
    m_manager->SaveStreamVersionToLocal();
    m_manager->ParseLocalVersion();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}

TEST_F(ResVersionTest, NoCopyWhenTheShippedVersionIsNotNewerOrUnreadableOrStorageIsShort) {
    // An equal or older shipped version, or none at all, ends with a report of 1 because the game
    // can go on with what it has. The storage row states 999999999999 bytes against 1 GiB free and
    // ends with -3.
    const struct {
        const char* name;
        const char* localVersion;  // none: no local version file
        const char* streamText;    // none: no stream version file
        float report;
        const char* savedAfter;  // none: not saved (only a report of 1 leads to saving)
    } cases[] = {
        {"equal", "1.0.0", "1.0.0:20", 1.f, "1.0.0"},
        {"older", "1.0.2", "1.0.0:20", 1.f, "1.0.2"},
        {"unreadable", nullptr, nullptr, 1.f, "0.0.0"},
        {"storage", nullptr, "1.0.0:20:999999999999", -3.f, nullptr},
    };
    // A device with 1 GiB free, whatever this machine's disk holds.
    platform::Application::SetStorageProvider(
        [](const std::string&) { return platform::StorageFacts{true, 1ull << 30}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder also removes the local version file; otherwise the "unreadable" row
        // would still find the 1.0.2 of the row before it.
        std::filesystem::remove_all(m_dir / "persist");
        std::filesystem::remove(m_dir / "stream/StreamVersion.txt");
        if (c.localVersion) m_manager->SaveLocalVersion(c.localVersion);
        if (c.streamText) WriteText(m_dir / "stream/StreamVersion.txt", StreamVersionBytes(c.streamText));
        // RunUntilFinal looks at the last report, so one left from the previous row would end the
        // wait at once.
        m_reports.clear();
        // The host's call list grows over all rows, so the count before the start is what the row
        // compares with.
        const std::size_t calls = m_host->Calls().size();

        m_manager->TryUnCompression(Recorder());
        ASSERT_TRUE(RunUntilFinal());
        EXPECT_EQ(m_reports, std::vector<float>{c.report});
        EXPECT_EQ(m_host->Calls().size(), calls);  // nothing copied

        if (!c.savedAfter) continue;
        // Saving must not lower the version: in the "older" row the local 1.0.2 stays although
        // 1.0.0 is shipped, and without a shipped version it stays 0.0.0.
        m_manager->SaveStreamVersionToLocal();
        m_manager->ParseLocalVersion();
        EXPECT_EQ(ABUpdateManager::_LocalResVersion(), c.savedAfter);
    }
}

TEST_F(ResVersionTest, ClearEndsAReadWithoutAReport) {
    WriteText(m_dir / "stream/StreamVersion.txt", StreamVersionBytes("1.0.0:20"));
    m_manager->TryUnCompression(Recorder());
    // No frame runs between the start and Clear, so the read has had no chance to report yet.
    m_manager->Clear();
    // The extra frames give a late report the chance to arrive, which would make the check below
    // fail.
    Frames(20);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(ResVersionTest, ACopyTheHostCannotStartFailsInsteadOfWaiting) {
    WriteText(m_dir / "stream/StreamVersion.txt", StreamVersionBytes("1.0.0:20"));
    // The fixture installed a host, so it is taken away here. The shipped version is still newer
    // than none, so the manager gets as far as the copy and must end with a failure report, or the
    // caller would wait forever.
    platform::AndroidHost::Set(nullptr);
    m_manager->TryUnCompression(Recorder());
    ASSERT_TRUE(RunUntilFinal());
    EXPECT_EQ(m_reports, std::vector<float>{ABUpdateManager::UnCompressFailed});
    EXPECT_NE(m_manager->UnCompressError().find("CopyAssets"), std::string::npos);
}

TEST_F(ResVersionTest, ShippedFileReadsHandBytesOrNothing) {
    WriteText(m_dir / "stream/code.bin", "AOT");
    std::vector<std::pair<std::string, bool>> results;
    // The flag is kept beside the text because a missing file and an empty one would both give an
    // empty string.
    const auto record = [&results](const std::string& address, const std::optional<encoding::Bytes>& bytes) {
        results.emplace_back(address + "=" + (bytes ? std::string(bytes->begin(), bytes->end()) : ""), bytes.has_value());
    };
    m_manager->LoadHybridForStreamAOT(m_dir / "stream/code.bin", record);
    m_manager->LoadHybridForStreamHOT(m_dir / "stream/missing.bin", record);
    // These reads answer through their own callback and not through m_reports, so RunUntilFinal
    // cannot wait for them; the short sleep gives the reads time between frames.
    for (int i = 0; i < 3000 && results.size() < 2; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(results.size(), 2u);
    // The two reads may finish in either order; sorting by address puts code.bin before
    // missing.bin.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results[0], std::make_pair(m_dir / "stream/code.bin" + "=AOT", true));
    // A missing file still calls back, with its address and no bytes, so a caller that counts
    // answers does not hang.
    EXPECT_EQ(results[1], std::make_pair(m_dir / "stream/missing.bin" + "=", false));
}

}  // namespace

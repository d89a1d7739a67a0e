/*
 * Checks the TCFC helpers: choosing variant folders for table paths, bit flags, text sizes, dates,
 * number parsing and stepwise approach to a target. Most tests are tables of inputs and results
 * and need no setup. The path tests differ, because the result can depend on the stored area,
 * audit mode and world, and on which files exist. Their fixtures therefore save the settings and
 * build a temporary data folder. The approach tests either pass the elapsed time or run a frame to
 * supply it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "platform/Application.h"
#include "platform/PlayerFixture.h"
#include "channel/CConfigSplit.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

using platform::Color;
using platform::Vector2;
using platform::Vector3;

// Saves and restores the area and review mode.
class TransformSettings : public ::testing::Test {
protected:
    // Restoring in the destructor covers tests that stop early, and happens after a derived
    // fixture has cleaned up.
    ~TransformSettings() override {
        TCFC::Set_EmIssuArea(m_area);
        TCFC::SetAtuditMode(m_mode);
    }

private:
    // Read while the base fixture is being built, so before a derived constructor or a test body
    // can change the settings.
    EMIssuArea m_area = TCFC::_EmIssuArea();
    EM_AuditMode m_mode = TCFC::AtuditMode();
};

// A data folder whose built-in resources hold a few variant tables.
class VariantFiles : public TransformSettings {
protected:
    VariantFiles() : m_oldDataPath(platform::Application::DataPath()) {
        // The gaps matter as much as the files: X has IOS, ZUVEZ and plain forms, while Y has just
        // DS_Gangster and plain ones. A lookup for IOS/Y.txt or ZUVEZ/Y.txt must therefore fall
        // back.
        for (const char* file : {"config/tbl/IOS/X.txt", "config/tbl/DS_Gangster/Y.txt", "config/tbl/ZUVEZ/X.txt",
                                 "config/tbl/X.txt", "config/tbl/Y.txt"}) {
            testsupport::WriteText(m_data.Path() / "Resources" / file, "ID\n");
        }
        platform::Application::SetDataPath(m_data.Str());
        // Drops a configuration left by an earlier test, so that its world does not carry over
        // into this one.
        CConfigSplit::Destroy();
    }
    ~VariantFiles() override {
        CConfigSplit::Destroy();
        // The old path is back before the temporary folder goes, because members are destroyed
        // after this body.
        platform::Application::SetDataPath(m_oldDataPath);
    }

private:
    testsupport::TempDir m_data;
    std::string m_oldDataPath;
};

TEST_F(TransformSettings, ByAreaInsertsTheAreaFolderIntoTablePathsOnly) {
    struct Row {
        std::string path;
        EMIssuArea area;
        std::string expected;
    };
    // The variant goes in straight after config/tbl, and the result uses forward slashes even for
    // a backslash path. A Null area inserts nothing, and config/ui is not a table path.
    const std::vector<Row> rows = {
        {"config/tbl/Item.txt", EMIssuArea::vo, "config/tbl/vo/Item.txt"},
        {"config\\tbl\\Item.txt", EMIssuArea::trask, "config/tbl/trask/Item.txt"},
        {"config/tbl/Item.txt", EMIssuArea::Null, "config/tbl/Item.txt"},
        {"config/ui/Item.txt", EMIssuArea::vo, "config/ui/Item.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(TCFC::TransFilePathByArea(row.path, row.area), row.expected);
    }
    TCFC::Set_EmIssuArea(EMIssuArea::vo);
    // Without an area argument the stored one is used; the fixture puts the old one back.
    EXPECT_EQ(TCFC::TransFilePathByArea("config/tbl/Item.txt"), "config/tbl/vo/Item.txt");
    // A bare file name has no table folder to insert after, so it is returned unchanged.
    EXPECT_EQ(TCFC::InsertVariantFolder("Item.txt", "vo"), "Item.txt");
}

TEST_F(VariantFiles, ByAuditModeTakesTheReviewFolderOverTheWorldOnlyIfItsFileExists) {
    struct Row {
        EM_MultiAreaWorld world;
        EM_AuditMode mode;
        std::string path;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {EM_MultiAreaWorld::DS_Gangster, EM_AuditMode::IOS, "config/tbl/X.txt", "config/tbl/IOS/X.txt"},
        // The review folder wins even where only the world's file exists.
        {EM_MultiAreaWorld::DS_Gangster, EM_AuditMode::IOS, "config/tbl/Y.txt", "config/tbl/Y.txt"},
        {EM_MultiAreaWorld::DS_Gangster, EM_AuditMode::Custom, "config/tbl/Y.txt", "config/tbl/DS_Gangster/Y.txt"},
        {EM_MultiAreaWorld::DS_Gangster, EM_AuditMode::Max, "config/tbl/X.txt", "config/tbl/X.txt"},
        {EM_MultiAreaWorld::Normal, EM_AuditMode::Andaroid, "config/tbl/X.txt", "config/tbl/X.txt"},
        {EM_MultiAreaWorld::Normal, EM_AuditMode::Custom, "config/tbl/X.txt", "config/tbl/X.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(EM_MultiAreaWorldName(row.world)) + " " +
                     std::string(EM_AuditModeName(row.mode)) + " " + row.path);
        // World and mode are both shared state that outlives a row, so each row sets both before
        // the lookup.
        CConfigSplit::Inst().SetMultiAreaWorld(row.world);
        TCFC::SetAtuditMode(row.mode);
        EXPECT_EQ(TCFC::TransFilePathByAuditMode(row.path, false), row.expected);
    }
}

TEST_F(VariantFiles, ByAuditModeFixesTheWorldOnlyForTablePaths) {
    EXPECT_EQ(TCFC::TransFilePathByAuditMode("config/ui/X.txt", false), "config/ui/X.txt");
    // Must be checked before the table lookup below, because that lookup itself marks the world as
    // initialised. The fixture's constructor made sure the test starts without a configuration.
    EXPECT_FALSE(CConfigSplit::Inst().MultiAreaWorldInit());
    TCFC::TransFilePathByAuditMode("config/tbl/X.txt", false);
    EXPECT_TRUE(CConfigSplit::Inst().MultiAreaWorldInit());
}

TEST_F(VariantFiles, ForgettingTheConfigurationForgetsItsWorld) {
    CConfigSplit::Inst().SetMultiAreaWorld(EM_MultiAreaWorld::DS_Gangster);
    EXPECT_EQ(TCFC::TransFilePathByAuditMode("config/tbl/Y.txt", false), "config/tbl/DS_Gangster/Y.txt");
    CConfigSplit::Destroy();
    EXPECT_EQ(TCFC::MultiAreaWorld(), EM_MultiAreaWorld::Normal);
    // Read before the next lookup, which would set the flag again.
    EXPECT_FALSE(TCFC::MultiAreaWorldInit());
    // DS_Gangster/Y.txt is still on disk; the plain path comes back because the world is Normal
    // again.
    EXPECT_EQ(TCFC::TransFilePathByAuditMode("config/tbl/Y.txt", false), "config/tbl/Y.txt");
}

TEST_F(VariantFiles, ByChannelUsesTheZuvezFolderForThatChannelWhenTheFileExists) {
    // The channel's folder needs both conditions: the second line fails for want of a file, the
    // third because GF is another channel although ZUVEZ/X.txt exists.
    EXPECT_EQ(TCFC::TransFilePathByChannel("config/tbl/X.txt", false, emPlatformType::ZUVEZ), "config/tbl/ZUVEZ/X.txt");
    EXPECT_EQ(TCFC::TransFilePathByChannel("config/tbl/Y.txt", false, emPlatformType::ZUVEZ), "config/tbl/Y.txt");
    EXPECT_EQ(TCFC::TransFilePathByChannel("config/tbl/X.txt", false, emPlatformType::GF), "config/tbl/X.txt");
}

TEST(TCFCBriefPaths, InsertVariantsWithoutLookingForFiles) {
    struct Row {
        std::string actual;
        std::string expected;
    };
    // The calls run while this table is being built, with no fixture and no files. The virtual
    // form adds SLG after each config/tbl, so a path containing it twice gets two, and an audit
    // folder goes in front of SLG, as in Andaroid/SLG. Custom and Max add no audit folder.
    const std::vector<Row> rows = {
        {TCFC::TransFilePathBuildBrief("config/tbl/Item.txt", EM_AuditMode::IOS), "config/tbl/IOS/Item.txt"},
        {TCFC::TransFilePathBuildBrief("config/tbl/Item.txt", EM_AuditMode::Custom), "config/tbl/Item.txt"},
        {TCFC::TransFilePathBuildBrief("config/tbl/Item.txt", EM_AuditMode::Max), "config/tbl/Item.txt"},
        {TCFC::TransFilePathBuildBrief("Item.txt", EM_AuditMode::IOS), "Item.txt"},
        {TCFC::TransFilePathBuildBrief_MultiAreaWorld("config/tbl/Item.txt", EM_MultiAreaWorld::DS_Style03),
         "config/tbl/DS_Style03/Item.txt"},
        {TCFC::TransFilePathBuildBrief_MultiAreaWorld("config/tbl/Item.txt", EM_MultiAreaWorld::Normal),
         "config/tbl/Item.txt"},
        {TCFC::TransFilePathBuildBrief_Virtual("config/tbl/Item.txt", EM_AuditMode::Custom), "config/tbl/SLG/Item.txt"},
        {TCFC::TransFilePathBuildBrief_Virtual("config/tbl/SLG/Item.txt", EM_AuditMode::Max), "config/tbl/SLG/Item.txt"},
        {TCFC::TransFilePathBuildBrief_Virtual("config/tbl/a/config/tbl/b.txt", EM_AuditMode::Custom),
         "config/tbl/SLG/a/config/tbl/SLG/b.txt"},
        {TCFC::TransFilePathBuildBrief_Virtual("config/tbl/Item.txt", EM_AuditMode::Andaroid),
         "config/tbl/Andaroid/SLG/Item.txt"},
        {TCFC::TransFilePathBuildBrief_Virtual("Item.txt", EM_AuditMode::IOS), "Item.txt"},
        // The SLG rule the line-by-line loader shares: only a leading SLG folder is kept as it is.
        {TCFC::TransFilePathToSLG("config/tbl/SLG/Item.txt"), "config/tbl/SLG/Item.txt"},
        {TCFC::TransFilePathToSLG("x/config/tbl/SLG/Item.txt"), "x/config/tbl/SLG/SLG/Item.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(TCFCAuditMode, NamesAndParsesItsMembers) {
    // The members have the values 0 to 3, and parsing accepts a name or a number.
    for (int i = 0; i <= 3; ++i) {
        const auto mode = static_cast<EM_AuditMode>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseEM_AuditMode(EM_AuditModeName(mode)), mode);
        EXPECT_EQ(ParseEM_AuditMode(std::to_string(i)), mode);
    }
    // Case does not matter, but the value must be a member: 4 is past the end, and "Android" fails
    // because the member is spelled Andaroid.
    EXPECT_EQ(ParseEM_AuditMode("ios"), EM_AuditMode::IOS);
    EXPECT_EQ(ParseEM_AuditMode("4"), std::nullopt);
    EXPECT_EQ(ParseEM_AuditMode("Android"), std::nullopt);
}

// Shows that the flag functions take scoped enums as well as integers.
enum class TestBits : unsigned { A = 1, B = 2, C = 4 };

TEST(TCFCFlags, TestSetAndClearBits) {
    // Checked at compile time, so the functions must stay constexpr. HasFlag wants all the bits of
    // its mask: 0b110 lacks the lowest bit of 0b011. ItrFlag is content with one shared bit, here
    // 0b010.
    static_assert(TCFC::HasFlag(0b110, 0b010) && !TCFC::HasFlag(0b110, 0b011));
    static_assert(TCFC::ItrFlag(0b110, 0b011) && !TCFC::ItrFlag(0b110, 0b001));
    static_assert(TCFC::SetFlag(0b100, 0b011) == 0b111 && TCFC::ClsFlag(0b111, 0b101) == 0b010);
    static_assert(TCFC::HasFlag(TCFC::SetFlag(TestBits::A, TestBits::C), TestBits::C));
    int flags = 0b001;
    TCFC::SetFlagRef(flags, 0b100);
    EXPECT_EQ(flags, 0b101);
    TCFC::ClsFlagRef(flags, 0b001);
    EXPECT_EQ(flags, 0b100);
}

TEST(TCFCFlags, Make64PacksTheLowHalfUnsigned) {
    struct Row {
        std::int32_t high, low;
        std::int64_t packed;
    };
    // The low half must be widened without its sign. For high 1 and low -1 it contributes
    // 0xFFFFFFFF, giving 0x1FFFFFFFF; a sign-extended -1 would overwrite the high half. Splitting
    // gives both signed halves back.
    const std::vector<Row> rows = {
        {1, -1, 0x1FFFFFFFFLL},
        {-1, -2, -2},
        {0, INT32_MIN, 0x80000000LL},
        {INT32_MAX, 7, 0x7FFFFFFF00000007LL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.packed);
        EXPECT_EQ(TCFC::Make64(row.high, row.low), row.packed);
        EXPECT_EQ(TCFC::Split32H(row.packed), row.high);
        EXPECT_EQ(TCFC::Split32L(row.packed), row.low);
    }
}

TEST(TCFCTexts, Md5OfTheUtf8Bytes) {
    EXPECT_EQ(TCFC::getMD5Str(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(TCFC::getMD5Str("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A non-ASCII text makes the encoding matter, since other encodings of it would give other
    // bytes and another digest.
    EXPECT_EQ(TCFC::getMD5Str("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(TCFCTexts, WideCharactersCountDouble) {
    struct Row {
        std::string text;
        int count;
    };
    // "é" is below U+0100; an emoji is two 16-bit units of two bytes each.
    const std::vector<Row> rows = {{"abc", 3}, {"a中b", 4}, {"é", 1}, {"a😀", 5}, {"", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TCFC::CalculateByteCount(row.text), row.count);
    }
}

TEST(TCFCTexts, ByteSubstringKeepsWholeCharacters) {
    struct Row {
        std::string text;
        int cut;
        std::string expected;
    };
    // The cut is measured in the same units as CalculateByteCount. In "a中b" a cut of 2 leaves one
    // after the a, too little for 中, so it is dropped whole; a cut of 3 fits it. The emoji needs
    // 4, so a cut of 4 gives "a" and 5 gives "a😀". Zero or less gives an empty text.
    const std::vector<Row> rows = {
        {"a中b", 2, "a"},  {"a中b", 3, "a中"}, {"a中b", 4, "a中b"}, {"a中b", 100, "a中b"},
        {"a中b", 0, ""},   {"a中b", -1, ""},   {"a😀b", 4, "a"},     {"a😀b", 5, "a😀"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text + " " + std::to_string(row.cut));
        EXPECT_EQ(TCFC::CalculateByteSubstring(row.text, row.cut), row.expected);
    }
}

TEST(TCFCTexts, ByteCountOfUtf16StopsAtTheFirstZeroUnit) {
    encoding::Bytes terminated = encoding::Utf8ToUtf16Le("ab");
    // Adds a zero unit and a c: eight bytes in all, with text ending at byte 4.
    terminated.insert(terminated.end(), {0, 0, 'c', 0});
    // Zero bytes at odd offsets belong to two different units: A, U+4200, then the end.
    const encoding::Bytes straddling = {0x41, 0x00, 0x00, 0x42, 0x00, 0x00};
    struct Row {
        const encoding::Bytes* bytes;
        int begin, length, expected;
    };
    // The range is fitted to the buffer. From 6 with length 100, two bytes remain; a start at 9 is
    // past the eight bytes and gives 0; a start of -3 counts from 0 with its length of 2 kept. An
    // odd length counts its half unit, so 3 gives 3. A start on the zero unit gives 0.
    const std::vector<Row> rows = {
        {&terminated, 0, 8, 4},  {&straddling, 0, 6, 4}, {&terminated, 4, 4, 0},
        {&terminated, 6, 100, 2}, {&terminated, 0, 3, 3}, {&terminated, 9, 4, 0},
        {&terminated, -3, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.begin) + "+" + std::to_string(row.length));
        EXPECT_EQ(TCFC::CalculateByteCount(*row.bytes, row.begin, row.length), row.expected);
    }
    EXPECT_EQ(TCFC::CalculateByteCount(terminated), 4);
    EXPECT_EQ(TCFC::CalculateByteCount(encoding::Utf8ToUtf16Le("abc")), 6);
}

TEST(TCFCTexts, SubstringCountIsNonOverlapping) {
    // A match is skipped as a whole: "aaaa" matches at 0 and 2, while in "aaa" one letter is left
    // over after the first match. An empty search text counts as 0.
    EXPECT_EQ(TCFC::GetSubstringCount("aaaa", "aa"), 2);
    EXPECT_EQ(TCFC::GetSubstringCount("aaa", "aa"), 1);
    EXPECT_EQ(TCFC::GetSubstringCount("a,b,c", ","), 2);
    EXPECT_EQ(TCFC::GetSubstringCount("abc", "d"), 0);
    EXPECT_EQ(TCFC::GetSubstringCount("abc", ""), 0);
}

TEST(TCFCDates, StepDaysAndMonthsAcrossMonthYearAndLeapDays) {
    struct Row {
        int y, m, d;
        bool next;
        int ey, em, ed;
    };
    // The leap rule is tested at its edges: 2000 divides by 400 and has a 29 February, 1900
    // divides by 100 only and goes straight to 1 March.
    const std::vector<Row> rows = {
        {2024, 3, 1, false, 2024, 2, 29}, {2023, 3, 1, false, 2023, 2, 28}, {2000, 2, 28, true, 2000, 2, 29},
        {1900, 2, 28, true, 1900, 3, 1},  {2024, 12, 31, true, 2025, 1, 1}, {2025, 1, 1, false, 2024, 12, 31},
        {2024, 4, 30, true, 2024, 5, 1},  {2024, 5, 1, false, 2024, 4, 30}, {2024, 5, 14, true, 2024, 5, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.y) + "-" + std::to_string(row.m) + "-" + std::to_string(row.d));
        int y = row.y, m = row.m, d = row.d;
        // Changes the three variables in place, so they are copied from the row first.
        TCFC::TimeTurnDay(y, m, d, row.next);
        EXPECT_EQ(std::vector({y, m, d}), std::vector({row.ey, row.em, row.ed}));
    }
    int y = 2024, m = 12;
    TCFC::TimeTurnMonth(y, m, true);
    EXPECT_EQ(std::vector({y, m}), std::vector({2025, 1}));
    TCFC::TimeTurnMonth(y, m, false);
    // Two steps back from January 2025 pass December and end at November 2024.
    TCFC::TimeTurnMonth(y, m, false);
    EXPECT_EQ(std::vector({y, m}), std::vector({2024, 11}));
}

TEST(TCFCDates, InvalidDatesFailTheCheckAndStayUnchanged) {
    struct Row {
        int y, m, d;
    };
    for (const Row& row : std::vector<Row>{{2023, 2, 29}, {2024, 13, 1}, {0, 5, 1}, {2024, 4, 31}, {2024, 4, 0}}) {
        SCOPED_TRACE(std::to_string(row.y) + "-" + std::to_string(row.m) + "-" + std::to_string(row.d));
        int y = row.y, m = row.m, d = row.d;
        EXPECT_THROW(TCFC::TimeTurnDay(y, m, d, true), CheckException);
        // The check has to fail before anything is written, so a caller that catches the exception
        // still holds its old date.
        EXPECT_EQ(std::vector({y, m, d}), std::vector({row.y, row.m, row.d}));
    }
    int y = 2024, m = 0;
    EXPECT_THROW(TCFC::TimeTurnMonth(y, m, true), CheckException);
    EXPECT_THROW(TCFC::MonthToID(2024, 13), CheckException);
    EXPECT_THROW(TCFC::MonthToID(0, 1), CheckException);
    // 30000000 * 100 + 1 is 3000000001, above the 32-bit limit of 2147483647.
    EXPECT_THROW(TCFC::MonthToID(30000000, 1), CheckException);  // the id would not fit
}

TEST(TCFCDates, MonthIdsRoundTrip) {
    // The id is year * 100 + month: 2024 * 100 + 3 = 202403.
    EXPECT_EQ(TCFC::MonthToID(2024, 3), 202403);
    EXPECT_EQ(TCFC::MonthToID(1, 12), 112);
    struct Row {
        int id;
        bool ok;
        int y, m;
    };
    // 99 and 5 are refused, having no year part. For -202403 the sign goes to the year, and the
    // month stays 3.
    for (const Row& row : std::vector<Row>{{202403, true, 2024, 3}, {112, true, 1, 12}, {99, false, 0, 0},
                                           {5, false, 0, 0}, {-202403, true, -2024, 3}}) {
        SCOPED_TRACE(row.id);
        // Start values that cannot be results show that a failed call sets both to 0 instead of
        // leaving them alone.
        int y = -7, m = -7;
        EXPECT_EQ(TCFC::IDToMonth(row.id, y, m), row.ok);
        EXPECT_EQ(std::vector({y, m}), std::vector({row.y, row.m}));
    }
}

TEST(TCFCParsers, ColoursAndVectorsNeedExactlyTheirNumbers) {
    struct ColorRow {
        std::string text;
        Color expected;
    };
    // Spaces, signs, exponents and a missing digit on one side of the point are accepted. A wrong
    // count, an empty field, a letter or a hex number makes the whole text fail: "1,x,3,4" gives
    // black, not a colour with some parts filled in.
    const std::vector<ColorRow> colors = {
        {"0.5,1,0,0.25", {0.5f, 1.f, 0.f, 0.25f}},
        {" +1.5e-1 , -2 ,3.,  .5 ", {0.15f, -2.f, 3.f, 0.5f}},
        {"1,2,3", Color::Black()},
        {"1,2,3,4,5", Color::Black()},
        {"1,x,3,4", Color::Black()},
        {"1,,3,4", Color::Black()},
        {"0x1,2,3,4", Color::Black()},
        {"", Color::Black()},
    };
    for (const ColorRow& row : colors) {
        SCOPED_TRACE(row.text);
        const Color c = TCFC::StrToColor(row.text);
        EXPECT_FLOAT_EQ(c.r, row.expected.r);
        EXPECT_FLOAT_EQ(c.g, row.expected.g);
        EXPECT_FLOAT_EQ(c.b, row.expected.b);
        EXPECT_FLOAT_EQ(c.a, row.expected.a);
    }
    EXPECT_EQ(TCFC::StrToVector3("1, -2.5, 3e2"), (Vector3{1.f, -2.5f, 300.f}));
    // Too few or too many numbers give zero; a vector is not filled in part.
    EXPECT_EQ(TCFC::StrToVector3("1,2"), Vector3::Zero());
    EXPECT_EQ(TCFC::StrToVector2("1,2"), (Vector2{1.f, 2.f}));
    EXPECT_EQ(TCFC::StrToVector2("1,2,3"), Vector2::Zero());
}

TEST(TCFCApproach, ExponentialAndLinearStepsLandOnTheTarget) {
    struct Row {
        const char* name;
        float actual, expected;
    };
    // The arguments are current, target, speed, snap distance and elapsed time. FloatUpdate covers
    // the fraction speed * time of the gap, at most 1: 0 + 10 * 0.5 = 5. The line form moves by
    // speed * time and stops at the target: 9 + 2 would be 11, so it gives 10. Snapping looks at
    // the moved value: 0.5 - 0.45 leaves 0.05, within 0.1, so the result is 0.
    const std::vector<Row> rows = {
        {"half way", TCFC::FloatUpdate(0.f, 10.f, 1.f, 0.01f, 0.5f), 5.f},
        {"factor capped at 1", TCFC::FloatUpdate(0.f, 10.f, 1.f, 0.01f, 3.f), 10.f},
        {"snaps within fErro", TCFC::FloatUpdate(9.9f, 10.f, 1.f, 0.1f, 0.5f), 10.f},
        {"line up", TCFC::FloatUpdateLine(0.f, 10.f, 2.f, 0.f, 1.f), 2.f},
        {"line down", TCFC::FloatUpdateLine(10.f, 0.f, 3.f, 0.f, 1.f), 7.f},
        {"line never passes", TCFC::FloatUpdateLine(9.f, 10.f, 2.f, 0.f, 1.f), 10.f},
        {"line snaps", TCFC::FloatUpdateLine(0.5f, 0.f, 1.f, 0.1f, 0.45f), 0.f},
        {"fp", static_cast<float>(TCFC::FPUpdate(0.0, 8.0, 1.0, 0.0, 0.25)), 2.f},
        {"fp line", static_cast<float>(TCFC::FPUpdateLine(8.0, 0.0, 1.0, 0.0, 0.25)), 7.75f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(row.actual, row.expected);
    }
}

TEST(TCFCApproach, PointsSnapBelowTheirThreshold) {
    const Vector3 target{10.f, 0.f, 0.f};
    EXPECT_EQ(TCFC::Vector3Update(Vector3::Zero(), target, 1.f, 0.1f, 0.5f), (Vector3{5.f, 0.f, 0.f}));
    // 9.9 moves to 9.95: 0.05 from the target.
    EXPECT_EQ(TCFC::Vector3Update({9.9f, 0.f, 0.f}, target, 1.f, 0.1f, 0.5f), target);
    // The same remaining 0.05 does not snap here at 0.1, but does at 0.3 below. The two functions
    // apply the threshold differently and cannot be swapped freely.
    EXPECT_EQ(TCFC::TSVector3Update({9.9f, 0.f, 0.f}, target, 1.f, 0.1f, 0.5f), (Vector3{9.95f, 0.f, 0.f}));
    EXPECT_EQ(TCFC::TSVector3Update({9.9f, 0.f, 0.f}, target, 1.f, 0.3f, 0.5f), target);
}

// Needs the player fixture because the elapsed time comes from a frame that has really run.
class TCFCFrameApproach : public platform::test::PlayerTest {};

TEST_F(TCFCFrameApproach, MinusOneTakesTheLastFrameTime) {
    Frames(1, 0.25);
    ASSERT_FLOAT_EQ(platform::Time::DeltaTime(), 0.25f);
    // With the time left out, the last frame's 0.25 is used: 8 * 1 * 0.25 = 2. The line form
    // below, given kLastFrame, moves 4 * 0.25 = 1.
    EXPECT_FLOAT_EQ(TCFC::FloatUpdate(0.f, 8.f, 1.f, 0.f), 2.f);
    EXPECT_FLOAT_EQ(TCFC::FloatUpdateLine(0.f, 8.f, 4.f, 0.f, TCFC::kLastFrame), 1.f);
    EXPECT_EQ(TCFC::Vector3Update(Vector3::Zero(), {8.f, 0.f, 0.f}, 1.f, 0.f), (Vector3{2.f, 0.f, 0.f}));
}

TEST(TCFCLanguage, BrazilianPortugueseSharesPortuguese) {
    // Brazilian Portuguese is mapped to Portuguese; the two other languages tried come back
    // unchanged.
    EXPECT_EQ(TCFC::TransCompatableLanguage(EM_Language::Portuguese_BZ), EM_Language::Portuguese);
    EXPECT_EQ(TCFC::TransCompatableLanguage(EM_Language::Portuguese), EM_Language::Portuguese);
    EXPECT_EQ(TCFC::TransCompatableLanguage(EM_Language::English), EM_Language::English);
}

}  // namespace

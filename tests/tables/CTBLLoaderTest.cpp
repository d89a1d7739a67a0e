/*
 * Exercises the table loader in its three modes: parsing a whole text into rows, walking a text
 * line by line, and fetching single rows through a brief. In each mode a row is made current and
 * the typed getters then read its cells by column name. Most cases pin down the text rules, such
 * as which lines are skipped and how cells are trimmed, padded or cut. Others cover the id
 * indexes, the building of briefs and what a failed call leaves behind. One test runs the same
 * table through the three modes and requires equal rows.
 */
#include "tables/CTBLLoader.h"

#include <gtest/gtest.h>


#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "tables/CTBLFileBrief.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/TableLoaderFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<CTBLLoader> Loaded(std::string_view text) {
    auto loader = std::make_unique<CTBLLoader>();
    loader->LoadFromData(text);
    return loader;
}

// The body is little-endian whatever the two leading bytes are, so a big-endian mark here does not
// announce big-endian text.
Bytes WithMark(std::uint8_t a, std::uint8_t b, const std::string& text) {
    Bytes bytes = {a, b};
    const Bytes body = encoding::Utf8ToUtf16Le(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace

// --- whole-table format ----------------------------------------------------------

TEST(CTBLLoader, WholeTableFormat) {
    struct Case {
        const char* name;
        std::string text;
        Cells columns;
        Rows rows;
    };
    // Rows are fitted to the named columns: short ones are padded with empty cells and extra cells
    // are cut. Empty lines, lines starting with "//" and lines starting with a tab are dropped. In
    // the second case the blank title cell takes no position, so Name is column 1 and reads "p",
    // while "q" falls off the end. A title of blanks passes as long as no data row follows.
    const Case cases[] = {
        {"five CR LF lines", "A\tB\r\n1\tx\r\n//c\r\n\tz\r\n2", {"A", "B"}, {{"1", "x"}, {"2", ""}}},
        {"empty title cell reserves no position", "ID\t\tName\n1\tp\tq", {"ID", "Name"}, {{"1", "p"}}},
        {"blanks trimmed, mark dropped", "\xEF\xBB\xBFID \t Name\n 5 \t x ", {"ID", "Name"}, {{"5", "x"}}},
        {"Unicode blanks trimmed", "A\n\u3000x\u00A0\u2003", {"A"}, {{"x"}}},
        {"a broken sequence is no blank", "A\n\xE2\x80" "A", {"A"}, {{"\xE2\x80" "A"}}},
        {"CR alone breaks lines", "A\r1\r2", {"A"}, {{"1"}, {"2"}}},
        {"comment before the title", "//note\n\nA\tB\n1\t2\t3", {"A", "B"}, {{"1", "2"}}},
        {"comment kept inside a cell", "A\nx//y", {"A"}, {{"x//y"}}},
        {"blank-only title, no data", " \n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loader = Loaded(c.text);
        EXPECT_EQ(ColumnsOf(*loader), c.columns);
        EXPECT_EQ(RowsOf(*loader), c.rows);
    }
}

TEST(CTBLLoader, MalformedTablesRaise) {
    struct Case {
        const char* name;
        std::string text;
        bool bCheck;  // CheckException, else TBLFormatError
    };
    // A table needs a title line and distinct column names; breaking either is a format error. The
    // last case differs from the blank-only title accepted above just by its data row, and that
    // fails a check.
    const Case cases[] = {
        {"empty text", "", false},
        {"only comments", "//a\r\n//b\r\n", false},
        {"only tab lines", "\tA\n\t1\n", false},
        {"duplicate names", "A\tB\tA\n1\t2\t3", false},
        {"title without names before a data row", " \t \n1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTBLLoader loader;
        if (c.bCheck) {
            EXPECT_THROW(loader.LoadFromData(c.text), CheckException);
        } else {
            EXPECT_THROW(loader.LoadFromData(c.text), TBLFormatError);
        }
    }
}

TEST(CTBLLoader, LoadFromMemDecodesUtf16WhateverTheMark) {
    const std::string text = "ID\tName\r\n1\t\xE5\x90\x8D\xF0\x9F\x98\x80\r\n";
    // The third variant has no mark: its first unit is the letter 'I', which stays in the text and
    // makes the first column "IID". That is why the number of columns is compared and not their
    // names.
    for (const Bytes& bytes : {WithMark(0xFF, 0xFE, text), WithMark(0xFE, 0xFF, text), WithMark('I', 0, text)}) {
        CTBLLoader loader;
        // The second argument asks for the id index, which the last check of this loop uses.
        loader.LoadFromMem(&bytes, true);
        ASSERT_EQ(ColumnsOf(loader).size(), 2u);
        EXPECT_EQ(RowsOf(loader), (Rows{{"1", "\xE5\x90\x8D\xF0\x9F\x98\x80"}}));
        EXPECT_EQ(loader.GetLineIndexByID(1), 0) << "id index of column 0";
    }
    CTBLLoader loader;
    loader.LoadFromData("A\n1");
    loader.LoadFromMem(nullptr, true);
    EXPECT_EQ(RowsOf(loader), (Rows{{"1"}})) << "a null stream changes nothing";
}

TEST(CTBLLoader, StreamDecodeDropsEitherMark) {
    const Bytes body = {'a', 0, 0xE9, 0, 0x2D, 0x4E};  // "aé中"
    // The three inputs share one little-endian body; the big-endian mark is dropped without
    // swapping any bytes.
    for (const Bytes& mark : {Bytes{}, Bytes{0xFF, 0xFE}, Bytes{0xFE, 0xFF}}) {
        Bytes bytes = mark;
        bytes.insert(bytes.end(), body.begin(), body.end());
        EXPECT_EQ(tbltext::DecodeStream(bytes.data(), bytes.size()), "a\u00e9\u4e2d");
    }
}

// --- getters ---------------------------------------------------------------------

TEST(CTBLLoader, TypedGetters) {
    // Integer cells may contain the letter I, which is skipped: "12I3" reads as 123. Float cells
    // accept thousands separators and exponents, so "-1,234.5e1" is -12345, while 1e39 exceeds the
    // float range and fails. A bool cell has to be a number, with any non-zero value true in these
    // rows.
    const auto owner = Loaded(
        "Int\tInt64\tFloat\tBool\tLang\tText\n"
        "I100\t12I3000000000\t-1,234.5e1\t7\tEnglish\tabc//note\n"
        "12I3\tx\t.5\t0\t9\t//x\n"
        "1.5\t\t1e39\tyes\tKlingon\t\n");
    CTBLLoader& loader = *owner;
    struct Case {
        int row;
        bool bInt, bInt64, bFloat, bBool;
        int nInt;
        std::int64_t nInt64;
        float fFloat;
        bool bValue;
        std::string text, raw;
    };
    const Case cases[] = {
        {0, true, true, true, true, 100, 123000000000, -12345.f, true, "abc", "abc//note"},
        {1, true, false, true, true, 123, 0, 0.5f, false, "", ""},
        {2, false, false, false, false, 0, 0, 0.f, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(loader.GoToLineByIndex(c.row));
        // The start values differ from the expected ones, which shows that a failed getter writes
        // 0, false or an empty string and does not leave its output alone.
        int n = -1;
        std::int64_t n64 = -1;
        float f = -1;
        bool b = true;
        std::string text = "?", raw = "?";
        EXPECT_EQ(loader.GetIntByName("Int", n), c.bInt);
        EXPECT_EQ(n, c.nInt);
        EXPECT_EQ(loader.GetInt64ByName("Int64", n64), c.bInt64);
        EXPECT_EQ(n64, c.nInt64);
        EXPECT_EQ(loader.GetFloatByName("Float", f), c.bFloat);
        EXPECT_FLOAT_EQ(f, c.fFloat);
        EXPECT_EQ(loader.GetBoolByName("Bool", b), c.bBool);
        EXPECT_EQ(b, c.bValue);
        // The string getters report false for an empty result, so "//x", which is nothing but a
        // comment, counts as no value. The plain getter cuts "abc//note" to "abc"; the other one
        // cuts a cell at its start and keeps this text whole.
        EXPECT_EQ(loader.GetStringByName("Text", text), !c.text.empty());
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(loader.GetStringByName_JustIgnoreFirstSlash("Text", raw), !c.raw.empty());
        EXPECT_EQ(raw, c.raw);
    }
    EM_Language lang = EM_Language::Max;
    ASSERT_TRUE(loader.GoToLineByIndex(0));
    EXPECT_TRUE(loader.GetEmByName("Lang", lang));
    EXPECT_EQ(lang, EM_Language::English);
    ASSERT_TRUE(loader.GoToLineByIndex(1));
    EXPECT_TRUE(loader.GetEmByName("Lang", lang));
    EXPECT_EQ(lang, EM_Language::Japanese) << "a member's number";
    ASSERT_TRUE(loader.GoToLineByIndex(2));
    // Unlike the number getters, an unknown enum name throws.
    EXPECT_THROW(loader.GetEmByName("Lang", lang), TBLFormatError);
}

TEST_F(TableLoaderTest, GetterFailuresReport) {
    CTBLLoader loader;
    // This overload parses the given text; the name is kept for the log messages checked below.
    loader.LoadFromFile("t.txt", "A\tB\nx\t1");
    int n = 5;
    // No row was chosen: loading makes the first data row current.
    EXPECT_FALSE(loader.GetIntByName("A", n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Logged("LoadFilePath:[t.txt] IntParse Error strFieldName: [A]"));
    std::int64_t n64 = 5;
    EXPECT_FALSE(loader.GetInt64ByName("A", n64));
    EXPECT_TRUE(Logged("LoadFilePath:[t.txt]  Int64Parse Error strFieldName: [A]"));

    std::string value = "?";
    EXPECT_FALSE(loader.GetStringByName("Missing", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(Logged("TBL:t.txt invalid title:Missing"));

    // A failed move clears the current row and does not stay on the old one, so later getters fail
    // as well.
    EXPECT_FALSE(loader.GoToLineByIndex(5));
    EXPECT_TRUE(Logged("GoToLineByIndex(5) Fail."));
    EXPECT_FALSE(loader.GetStringByName("B", value)) << "no current row";
    EXPECT_EQ(loader.CurrentLine(), nullptr);
}

TEST_F(TableLoaderTest, CompanionStringIdColumn) {
    // Entry 25 is what the Name_StringID cell of row 0 refers to.
    CTBLInfo_Base::Inst().m_stringData[static_cast<int>(EMStringDataType::TblStatic)].m_mapString[25] = "Sword";
    const auto owner = Loaded("ID\tName\tName_StringID\n1\tplain\t25\n2\tplain\t\n3\tplain\tx25\n");
    CTBLLoader& loader = *owner;
    std::string value;
    // A filled companion cell wins over the text in Name: 25 gives "Sword". An empty one falls
    // back to the cell itself.
    const std::pair<int, std::string> cases[] = {{0, "Sword"}, {1, "plain"}};
    for (const auto& [row, expected] : cases) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(loader.GoToLineByIndex(row));
        EXPECT_TRUE(loader.GetStringByName("Name", value));
        EXPECT_EQ(value, expected);
    }
    ASSERT_TRUE(loader.GoToLineByIndex(2));
    // A companion cell that isn't a number throws instead of falling back to "plain".
    EXPECT_THROW(loader.GetStringByName("Name", value), TBLFormatError);
    EXPECT_TRUE(Logged("x25"));

    // A reload with other columns does not reuse the companion index of the
    // old table (it would read column C now).
    loader.LoadFromData("A\tName\tC\n1\tnew\t25\n");
    // The companion stood in column 2, which is C now and again holds 25. A kept index would
    // return "Sword" here.
    EXPECT_TRUE(loader.GetStringByName("Name", value));
    EXPECT_EQ(value, "new");
}

// --- indexes ---------------------------------------------------------------------

TEST(CTBLLoader, IdIndex) {
    // The first of two equal ids wins, so 7 leads to row 0. The row "nope" gets no entry but still
    // counts, which puts 9 at row 3.
    const auto owner = Loaded("ID\tV\n7\ta\n7\tb\nnope\tc\n9\td\n");
    CTBLLoader& loader = *owner;
    EXPECT_TRUE(loader.BuildIDLineMap(0));
    const std::pair<int, int> cases[] = {{7, 0}, {9, 3}, {8, -1}};
    for (const auto& [id, row] : cases) EXPECT_EQ(loader.GetLineIndexByID(id), row) << id;
    // Two columns exist, 0 and 1, so 2 is refused and the index built before stays in use.
    EXPECT_FALSE(loader.BuildIDLineMap(2)) << "beyond the columns";
    EXPECT_EQ(loader.GetLineIndexByID(9), 3) << "a refused build keeps the index";
    ASSERT_TRUE(loader.GoToLineByID(9));
    std::string value;
    EXPECT_TRUE(loader.GetStringByName("V", value));
    EXPECT_EQ(value, "d");
    EXPECT_EQ(loader.GetLineByID(7)->vCells, (Cells{"7", "a"}));
    EXPECT_FALSE(loader.GoToLineByID(8));

    loader.LoadFromData("ID\n1\n");
    EXPECT_EQ(loader.GetLineIndexByID(9), -1) << "a reload forgets the old index";
}

// --- line-by-line mode -----------------------------------------------------------

TEST_F(TableLoaderTest, LineByLineMode) {
    // Title cells follow the whole-table rules: the mark is dropped and the blank cell reserves no
    // position, so "8\tb\tc" gives "8" and "b". Comment, tab and empty lines are stepped over
    // during the walk. Data cells keep their blanks, unlike in the other two modes.
    WriteTable("config/tbl/Line", "\xEF\xBB\xBFID\t\tName\n 5 \t x\n//c\n\tz\n\n7\n8\tb\tc\n");
    CTBLLoader loader;
    ASSERT_TRUE(loader.LoadFromFile_New("config/tbl/Line", false, false, false, false));
    EXPECT_EQ(ColumnsOf(loader), (Cells{"ID", "Name"}));
    EXPECT_EQ(loader.CurrentLine()->vCells, (Cells{"ID", "Name"})) << "the title row is current";
    Rows rows;
    while (loader.GoToNextLine_Virtual()) rows.push_back(loader.CurrentLine()->vCells);
    EXPECT_EQ(rows, (Rows{{" 5 ", " x"}, {"7", ""}, {"8", "b"}})) << "cells are not trimmed";
    EXPECT_THROW(loader.LoadFromString_Virtual(0, 1 << 20, 1), TBLFormatError) << "a range outside the text";
    // Rows are not stored while walking, so the count stays 0 even after a complete pass.
    EXPECT_EQ(loader.GetLineCount(), 0);

    EXPECT_THROW(loader.LoadFromFile_New("config/tbl/Line", true), CheckException) << "no id index in this mode";
}

TEST_F(TableLoaderTest, LineByLineFailuresKeepTheLoader) {
    WriteTable("config/tbl/Good", "A\n1\n");
    WriteTable("config/tbl/NoBreak", "A\tB");
    WriteTable("config/tbl/LeadingBreak", "\nA\n1");
    CTBLLoader loader;
    ASSERT_TRUE(loader.LoadFromFile_New("config/tbl/Good", false, false, false, false));
    // The title is what stands before the first break. Without a break it can't be cut out, and
    // with a leading break it is empty; both are refused with the same warning. The whole-table
    // parser, by contrast, skips empty lines before the title.
    const std::pair<const char*, const char*> cases[] = {
        {"config/tbl/NoBreak", "LoadFromFile Faild:config/tbl/NoBreak Maybe It's null txt !"},
        {"config/tbl/LeadingBreak", "LoadFromFile Faild:config/tbl/LeadingBreak Maybe It's null txt !"},
        {"config/tbl/Missing", "LoadFromFile Faild:config/tbl/Missing"},
    };
    for (const auto& [path, warning] : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(loader.LoadFromFile_New(path, false, false, false, false));
        EXPECT_TRUE(Logged(warning));
    }
    // The failed loads leave the table, its text and the reading position as they were, so the
    // walk goes on with the first data row of Good.
    ASSERT_TRUE(loader.GoToNextLine_Virtual()) << "the previous table is still being walked";
    EXPECT_EQ(loader.CurrentLine()->vCells, (Cells{"1"}));
}

TEST_F(TableLoaderTest, VirtualLoadReadsTheSlgFolder) {
    WriteTable("config/tbl/SLG/Drama", "A\nslg\n");
    // Both spellings reach the same file: the SLG folder is inserted if it is absent and not
    // doubled if it is there. FileName reports the path that was read.
    for (const char* path : {"config/tbl/Drama", "config/tbl/SLG/Drama"}) {
        SCOPED_TRACE(path);
        CTBLLoader loader;
        ASSERT_TRUE(loader.LoadFromFile_Virtual(path, false, false, false, false));
        EXPECT_EQ(loader.FileName(), "config/tbl/SLG/Drama");
        ASSERT_TRUE(loader.GoToNextLine_Virtual());
        EXPECT_EQ(loader.CurrentLine()->vCells, (Cells{"slg"}));
    }
}

// --- whole-table file loads ----------------------------------------------------

TEST_F(TableLoaderTest, LoadFromFileOfABuiltInTable) {
    WriteTable("config/tbl/Item", "ID\tName\n3\ta\n4\tb\n");
    CTBLLoader loader;
    // The two flags ask for the id index and for the MD5 of the text.
    const std::optional<std::string> md5 = loader.LoadFromFile("config/tbl/Item", true, true);
    // The sum is taken over text with CR LF breaks, although the table was given with LF alone.
    EXPECT_EQ(md5, TCFC::getMD5Str("ID\tName\r\n3\ta\r\n4\tb\r\n"));
    EXPECT_EQ(loader.FileName(), "config/tbl/Item");
    EXPECT_EQ(loader.GetLineIndexByID(4), 1);
    EXPECT_EQ(loader.LoadFromFile("config/tbl/Item"), std::nullopt) << "no MD5 unless asked";

    // nullopt also stands for a successful load without an MD5, so the result alone does not tell
    // a caller that a load failed.
    EXPECT_EQ(loader.LoadFromFile("config/tbl/Missing"), std::nullopt);
    EXPECT_TRUE(Logged("LoadFromFile Faild:config/tbl/Missing"));
    EXPECT_EQ(loader.FileName(), "config/tbl/Item") << "a failed load leaves the table";
    EXPECT_EQ(loader.GetLineCount(), 2);

    // The last flag selects a plain file outside the resources, where a missing file throws
    // instead of being logged.
    EXPECT_THROW(loader.LoadFromFile(m_tmp / "none.txt", false, false, true), platform::Exception)
        << "a missing plain file";
}

// --- brief-backed mode and the three modes -------------------------------------

TEST_F(TableLoaderTest, ThreeModesAgreeRowForRow) {
    // Comments, tab lines, short rows, cells with comments, CJK, a surrogate
    // pair and characters whose UTF-16 bytes hold 0A or 0D; no blank cell
    // edges and no empty lines (the brief numbers empty lines, the loader
    // drops them; the builder warns of that).
    const std::string text =
        "ID\tName\tNote\r\n"
        "//comment\r\n"
        "1\t\xE5\x90\x8D\xE5\xAD\x97\tx//y\r\n"
        "\tskipped\r\n"
        "2\t\xF0\x9F\x98\x80\r\n"
        "3\t\xE0\xA8\x85\xC4\x8C\t\t extra\r\n"
        "4\tlast";
    const std::string plain = PlainTable("agree.txt", text);

    CTBLLoader whole;
    // The whole-table load is the yardstick for the other two modes.
    whole.LoadFromFile("config/tbl/agree", true, false, false, false, false, false);
    const Rows expected = RowsOf(whole);
    // Seven lines go in: the title, the comment and the tab line yield no row, which leaves four.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[2], (Cells{"3", "\xE0\xA8\x85\xC4\x8C", ""}));

    CTBLLoader line;
    ASSERT_TRUE(line.LoadFromFile_New("config/tbl/agree", false, false, false, false));
    Rows walked;
    while (line.GoToNextLine_Virtual()) walked.push_back(line.CurrentLine()->vCells);
    EXPECT_EQ(walked, expected);

    CTBLLoader builder;
    builder.BuildBriefFromFile(plain, "ID", "");
    // The builder logs this when the brief and the parsed table disagree on the number of lines,
    // so its absence shows that line numbers can stand for rows.
    EXPECT_FALSE(Logged("LineCount is difference!"));
    ASSERT_NE(builder.Brief(), nullptr);
    // The sum is over the plain text, which lets a stored brief be compared with its source table.
    EXPECT_EQ(builder.Brief()->MD5(), TCFC::getMD5Str(CFileMiddle::LoadTextFromFile(plain, EM_ReadFlag::Null)));

    CTBLLoader briefed;
    briefed.SetBrief(builder.Brief());
    // With a brief set, the title is available without a load call, while rows are fetched when
    // asked for.
    EXPECT_EQ(ColumnsOf(briefed), ColumnsOf(whole));
    EXPECT_EQ(briefed.GetLineCount(), 0);
    EXPECT_EQ(RowsOf(briefed, 10), expected);
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        // Without a level column every id sits at level 1.
        EXPECT_EQ(briefed.GetLineIndexByBriefDict(id, 1), whole.GetLineIndexByID(id));
        ASSERT_TRUE(briefed.GoToLineByIndex(briefed.GetLineIndexByBriefDict(id, 1)));
        EXPECT_EQ(briefed.CurrentLine()->vCells, expected[id - 1]);
    }
    // Level 0 is the gap below the used level 1. The brief holds 0 for it, the title line, and one
    // less is row -1, the value for no row.
    EXPECT_EQ(briefed.GetLineIndexByBriefDict(1, 0), -1);
    EXPECT_EQ(briefed.GetLineByIndex(-1), nullptr) << "never the title row";
    EXPECT_EQ(briefed.GetLineByIndex(4), nullptr);
}

TEST_F(TableLoaderTest, BriefBackedModeBlanksAndFaults) {
    const std::string plain = PlainTable("blank.txt", "A\tB\r\n 5 \tx\r\n");
    CTBLLoader builder;
    // The id cell is " 5 " with blanks, so the builder needs the trimming that is checked below.
    builder.BuildBriefFromFile(plain, "A", "");
    CTBLLoader briefed;
    briefed.SetBrief(builder.Brief());
    EXPECT_EQ(briefed.GetLineByIndex(0)->vCells, (Cells{"5", "x"})) << "trimmed as in whole-table mode";

    // A converted file whose line 1 became a comment of the same size.
    std::string converted;
    WriteResource("config/tbl/blank.txt", Utf16Bom("A\tB\r\n// \tx\r\n"));
    ASSERT_TRUE(CFileMiddle::TransFileText(ResourceFile("config/tbl/blank.txt"), converted));
    EXPECT_THROW(briefed.GetLineByIndex(0), CheckException);

    CTBLLoader none;
    // Without a brief the lookup logs and answers -1, the same value as for an unknown id.
    EXPECT_EQ(none.GetLineIndexByBriefDict(1, 0), -1);
    EXPECT_TRUE(Logged("Brief do not prepare."));
}

TEST(CTBLLoader, BriefDictBuilders) {
    // Combines an empty brief with rows parsed in memory, the two things the builders need: they
    // read the rows and write the index into the brief.
    const auto withBrief = [](std::string_view text) {
        auto loader = std::make_unique<CTBLLoader>();
        loader->SetBrief(std::make_shared<CTBLFileBrief>());
        loader->LoadFromData(text);
        return loader;
    };
    struct Entry {
        int id, lev, line;
    };
    const std::pair<const char*, std::vector<Entry>> behaviour[] = {
        {"ID\n1001E1\n1001E2\n1002E1\n", {{1001, 0, 1}, {1001, 1, 2}, {1002, 0, 3}}},
        {"ID\n0E1\n0E2\n7E1\n", {{0, 0, 1}, {0, 1, 2}, {7, 0, 3}}},  // a first id 0 starts at level 0
    };
    for (const auto& [text, entries] : behaviour) {
        SCOPED_TRACE(text);
        auto loader = withBrief(text);
        CTBLLoader::BuildBriefDict_Behavior(*loader, 0, -1);
        const CTBLFileBrief& brief = *loader->Brief();
        for (const Entry& e : entries) EXPECT_EQ(brief.GetIdxByID(e.id, e.lev), e.line) << e.id << "/" << e.lev;
        EXPECT_EQ(brief.Flag(), CTBLFileBrief::EM_Flag::Dict);
    }
    // An id without the 'E' part is a format error.
    EXPECT_THROW(CTBLLoader::BuildBriefDict_Behavior(*withBrief("ID\n1001\n"), 0, -1), TBLFormatError);
    {
        SCOPED_TRACE("levels");
        auto loader = withBrief("ID\tLev\n5\tb\n5\ta\n6\ta\n");
        loader->BuildBriefDict(0, 1, [](const std::string& s) { return s == "a" ? 0 : 1; });
        EXPECT_EQ(loader->Brief()->GetIdxByID(5, 0), 2);
        EXPECT_EQ(loader->Brief()->GetIdxByID(5, 1), 1);
        EXPECT_EQ(loader->GetLineIndexByBriefDict(6, 0), 2);
        EXPECT_THROW(withBrief("ID\tLev\n5\t1\n5\t1\n")->BuildBriefDict(0, 1), CheckException) << "level taken";
        // Without a function the level cell itself has to be a number. Text raises a format error,
        // and a negative level on the next line fails a check.
        EXPECT_THROW(withBrief("ID\tLev\n5\tx\n")->BuildBriefDict(0, 1), TBLFormatError);
        EXPECT_THROW(withBrief("ID\tLev\n5\t-1\n")->BuildBriefDict(0, 1), CheckException);
        EXPECT_THROW(withBrief("ID\n5\n")->BuildBriefDict(1, -1), CheckException) << "id column beyond";
        EXPECT_THROW(Loaded("ID\n5\n")->BuildBriefDict(0, -1), CheckException) << "no brief";
    }
}

TEST(CTBLLoader, StaticParsingSteps) {
    std::vector<CTBLLoader::SLine> rows;
    // The title comes back as row 0, and the data row is padded to its two columns.
    CTBLLoader::PraseLine("//c\n A \tB\n1\n", rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].vCells, (Cells{"A", "B"}));
    EXPECT_EQ(rows[1].vCells, (Cells{"1", ""}));
    int nColCount = 0;
    // Line number 0 marks the title: its empty cell is dropped and the number of named columns is
    // written back.
    EXPECT_EQ(CTBLLoader::LoadLineFromString("x\t\ty", 0, nColCount).vCells, (Cells{"x", "y"}));
    EXPECT_EQ(nColCount, 2);
    // For a data line the count is an input. It is still 2 from the title above, so "3" is cut
    // off.
    EXPECT_EQ(CTBLLoader::LoadLineFromString(" 1 \t2\t3", 1, nColCount).vCells, (Cells{"1", "2"}));
    // TrimComment cuts at the first "//" wherever it stands; the other function cuts only when the
    // text begins with it.
    EXPECT_EQ(CTBLLoader::TrimComment("a//b//c"), "a");
    EXPECT_EQ(CTBLLoader::TrimComment_JustFirstSlash("//x"), "");
    EXPECT_EQ(CTBLLoader::TrimComment_JustFirstSlash("a//x"), "a//x");
    EXPECT_THROW(CTBLLoader::PraseLine("//only", rows), TBLFormatError);
}

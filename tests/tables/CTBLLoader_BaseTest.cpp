/*
 * Checks the tab-separated table loader in both of its modes: whole tables kept as rows with one
 * current row, and a text stepped through line by line. The first tests hand text or bytes
 * straight to the loader, while the last two write files and load them by path. A whole-table load
 * leaves the first data row current, and the by-name getters read from that row until a GoToLine
 * call moves it. Row lookups by ID or by string go through maps built from one column. A malformed
 * table raises TBLFormatError, whereas a text that cannot be found returns false and is logged.
 */
#include "tables/CTBLLoader_Base.h"

#include <gtest/gtest.h>

#include "platform/TextEncoding.h"
#include "tables/TableLoaderFixture.h"

namespace {

// Reads from the current row and drops the getter's result, so an empty cell and a missing row
// both come back as an empty string.
std::string Cell(const CTBLLoader_Base& loader, const std::string& name) {
    std::string value;
    loader.GetStringByName(name, value);
    return value;
}

}  // namespace

TEST(CTBLLoader_Base, WholeTableFormat) {
    struct Case {
        const char* name;
        std::string text;
        int nColCount;
        Rows rows;
    };
    // In the first case " 1 " is trimmed, the row with an empty first cell is left out, and the
    // short row "2" is padded to two cells. In the second the comment takes the title's place, so
    // there are no columns and both later lines become rows without cells.
    const Case cases[] = {
        {"comments keep their place", "A\tB\r\n//c\r\n 1 \tx\r\n\tz\r\n2", 2, {{"1", "x"}, {"2", ""}}},
        {"a leading comment leaves no title", "//c\nA\tB\n1\t2\n", 0, {{}, {}}},
        {"extra pieces ignored", "A\n1\t2\n", 1, {{"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTBLLoader_Base loader;
        loader.LoadFromData(c.text);
        EXPECT_EQ(loader.ColCount(), c.nColCount);
        EXPECT_EQ(RowsOf(loader), c.rows);
    }
    CTBLLoader_Base loader;
    loader.LoadFromData("\xEF\xBB\xBFID\n1\n");
    // LoadFromData does not strip a UTF-8 byte order mark, so the first column can be found only
    // under a name that includes those three bytes.
    EXPECT_EQ(Cell(loader, "\xEF\xBB\xBFID"), "1") << "the mark stays on the name";
    EXPECT_THROW(loader.LoadFromData("A\tA\n1\t2\n"), TBLFormatError);
    loader.LoadFromData("");
    EXPECT_EQ(loader.ColCount(), 0) << "an empty text is an empty table";
    EXPECT_EQ(loader.CurrentLine(), nullptr);
}

TEST(CTBLLoader_Base, GettersTakeTheCellUnchanged) {
    CTBLLoader_Base loader;
    loader.LoadFromData("Int\tText\tFloat\nI100\tabc//note\t2.5e1\n42\t\tx\n");
    // Starting from -1 shows that a failed read still writes the output, setting it to 0.
    int n = -1;
    EXPECT_FALSE(loader.GetIntByName("Int", n)) << "no letter removal";
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Cell(loader, "Text"), "abc//note") << "no comment cutting";
    float f = 0;
    EXPECT_TRUE(loader.GetFloatByName("Float", f));
    EXPECT_FLOAT_EQ(f, 25.f);

    loader.GoToLineByIndex(1);
    EXPECT_TRUE(loader.GetIntByName("Int", n));
    EXPECT_EQ(n, 42);
    std::int64_t n64 = 0;
    EXPECT_TRUE(loader.GetInt64ByName("Int", n64));
    bool b = false;
    EXPECT_TRUE(loader.GetBoolByName("Int", b));
    EXPECT_TRUE(b);
    // An empty cell counts as a failed read and clears the caller's earlier text.
    std::string value = "?";
    EXPECT_FALSE(loader.GetStringByName("Text", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(loader.GetFloatByName("Float", f));

    loader.GoToLineByIndex(2);
    EXPECT_EQ(loader.CurrentLine(), nullptr) << "out of range: no current row";
    EXPECT_FALSE(loader.GetStringByName("Text", value));
}

TEST(CTBLLoader_Base, IdAndKeyIndexes) {
    CTBLLoader_Base loader;
    // ID 7 appears twice and "x" is no number. The ID map keeps the first row for 7, and the row
    // of "x" still counts, which puts 9 at index 3.
    loader.LoadFromData("ID\tKey\n7\ta\n7\tb\nx\tc\n9\td\n");
    EXPECT_TRUE(loader.BuildIDLineMap(0));
    EXPECT_EQ(loader.GetLineIndexByID(7), 0);
    EXPECT_EQ(loader.GetLineIndexByID(9), 3);
    EXPECT_TRUE(loader.BuildStringLineMap(1));
    EXPECT_EQ(loader.GetLineIndexByString("c"), 2);
    EXPECT_EQ(loader.GetLineIndexByString("z"), -1);
    loader.GoToLineByString("d");
    EXPECT_EQ(Cell(loader, "ID"), "9");
    // The table has columns 0 and 1 only, so index 2 is refused with false rather than an
    // exception.
    EXPECT_FALSE(loader.BuildStringLineMap(2));
    // Unlike the ID map, the string map does not accept a repeated key.
    EXPECT_THROW(loader.BuildStringLineMap(0), TBLFormatError) << "two rows hold 7";
}

TEST(CTBLLoader_Base, LoadFromMemDropsEitherMark) {
    const std::string text = "A\tB\r\n1\t2\r\n";
    for (const std::uint8_t first : {std::uint8_t{0xFF}, std::uint8_t{0xFE}}) {
        // The body is little-endian under both marks, so the loader must drop the two bytes
        // without taking the byte order from them.
        CTBLLoader_Base::Bytes bytes = {first, static_cast<std::uint8_t>(first == 0xFF ? 0xFE : 0xFF)};
        const auto body = encoding::Utf8ToUtf16Le(text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        CTBLLoader_Base loader;
        loader.LoadFromMem(&bytes, true);
        EXPECT_EQ(RowsOf(loader), (Rows{{"1", "2"}}));
        EXPECT_EQ(loader.GetLineIndexByID(1), 0);
    }
}

// The title is the current line after loading, and each step moves to the next data line, passing
// over comments and blank lines. Cells keep their outer spaces here, unlike in a whole-table load.
TEST_F(TableLoaderTest, BaseLineByLineMode) {
    WriteTable("Static/Config/Strings", "ID\tString_English\n 1 \t Hello \n//c\n\n2\tBye\n");
    CTBLLoader_Base loader;
    ASSERT_TRUE(loader.LoadFromFile_New("Static/Config/Strings"));
    EXPECT_EQ(loader.CurrentLine()->vCells, (Cells{"ID", "String_English"}));
    Rows rows;
    while (loader.GoToNextLine_New()) rows.push_back(loader.CurrentLine()->vCells);
    EXPECT_EQ(rows, (Rows{{" 1 ", " Hello "}, {"2", "Bye"}}));
    // A line by its byte range in the kept text; a range outside it raises.
    EXPECT_EQ(loader.LoadFromString_New(19, 11, 1)->vCells, (Cells{" 1 ", " Hello "}));
    // The ranges are a negative start, a negative length, and a length of 1048576 that runs far
    // past the end of this short text.
    for (const auto& [from, length] : {std::pair{-1, 1}, {0, -1}, {19, 1 << 20}}) {
        SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(length));
        EXPECT_THROW(loader.LoadFromString_New(from, length, 1), TBLFormatError);
    }

    WriteTable("Static/Config/Empty", "");
    EXPECT_FALSE(loader.LoadFromFile_New("Static/Config/Empty"));
    EXPECT_TRUE(Logged("LoadFromFile Faild:Static/Config/Empty Maybe It's null txt !"));
    EXPECT_FALSE(loader.LoadFromFile_New("Static/Config/Missing"));
    EXPECT_TRUE(Logged("LoadFromFile Faild:Static/Config/Missing"));
}

TEST_F(TableLoaderTest, BaseFileLoads) {
    WriteTable("config/tbl/Base", "ID\tV\n3\tx\n");
    CTBLLoader_Base loader;
    ASSERT_TRUE(loader.LoadFromFile("config/tbl/Base", true));
    EXPECT_EQ(loader.GetLineIndexByID(3), 0);
    EXPECT_EQ(Cell(loader, "V"), "x");
    EXPECT_FALSE(loader.LoadFromFile("config/tbl/Missing"));
    EXPECT_TRUE(Logged("LoadFromFile Faild:config/tbl/Missing"));
    EXPECT_EQ(Cell(loader, "V"), "x") << "a missing text leaves the table";

    const std::string utf8 = WriteFile(m_tmp / "normal.txt", Utf8("A\n\xE5\x90\x8D\n"));
    // The same call reads UTF-8 without a mark and, below, UTF-16 with one.
    loader.LoadFileNormal(utf8);
    EXPECT_EQ(Cell(loader, "A"), "\xE5\x90\x8D");
    const std::string utf16 = WriteFile(m_tmp / "normal16.txt", Utf16Bom("A\r\n1\r\n"));
    loader.LoadFileNormal(utf16);
    EXPECT_EQ(Cell(loader, "A"), "1");
    const std::string created = m_tmp / "created.txt";
    loader.LoadFileNormal(created);
    EXPECT_TRUE(XTFile::ExistFile(created)) << "a missing file is created empty";
    EXPECT_EQ(loader.GetLineCount(), 0);
    // Only the file itself is created when missing; a missing parent folder raises.
    EXPECT_THROW(loader.LoadFileNormal(m_tmp / "no/folder.txt"), platform::Exception);
}

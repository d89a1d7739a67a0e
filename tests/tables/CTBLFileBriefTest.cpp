/*
 * Checks the brief of a text table: the byte offset and size of its numbered lines, an index from
 * id and level to a line number, and the binary form that stores both. Line positions come from
 * the plain file, while LoadFileLine cuts its row out of the converted file, so the two must agree
 * in layout. The cases go from building the line table and splitting UTF-16 lines to the index,
 * the stored bytes and a round trip through storage. The flag records which halves of a brief are
 * filled.
 */
#include "tables/CTBLFileBrief.h"

#include <gtest/gtest.h>

#include "foundation/TCK.h"
#include "tables/CFileMiddle.h"
#include "tables/FileMiddleFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::pair<int, int>>;  // offset, size per line number

// Flattens the line table into pairs that compare with ==. A gap in the numbering is a non-fatal
// failure, so the remaining lines are still collected.
Lines LinesOf(const CTBLFileBrief& brief) {
    Lines lines;
    for (const auto& [idx, line] : brief.Lines()) {
        EXPECT_EQ(idx, static_cast<int>(lines.size())) << "line numbers run from 0 without gaps";
        lines.emplace_back(line.offset, line.size);
    }
    return lines;
}

}  // namespace

class CTBLFileBriefTest : public FileMiddleTest {
protected:
    // A plain table under the built-in resources, its converted file written.
    std::string Table(const std::string& name, const std::string& text) {
        const std::string path = WriteResource("config/tbl/" + name, Utf16Bom(text));
        std::string converted;
        // Conversion is a step of its own: writing the plain file again leaves the older converted
        // copy in place, and the mismatch test relies on that.
        EXPECT_TRUE(CFileMiddle::TransFileText(path, converted));
        return path;
    }
};

TEST_F(CTBLFileBriefTest, LineTableOfAPlainFile) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"two lines", "A\tB\r\n1\tx\r\n", {{0, 12}, {12, 10}}},
        {"comment takes no number", "A\r\n//c\r\n1\r\n", {{0, 8}, {18, 6}}},
        {"tab line takes no number", "A\n\tz\n1\n", {{0, 6}, {12, 4}}},
        {"empty line takes one", "A\r\n\r\n1", {{0, 8}, {8, 4}, {12, 2}}},
        {"last line without break", "A\n1\tx", {{0, 6}, {6, 6}}},
        {"units holding 0A or 0D bytes", "A\n\u0A05\u010C\n", {{0, 6}, {6, 6}}},
        {"commented title", "//t\nA\n", {{10, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTBLFileBrief brief;
        const std::string path = WriteFile(m_tmp / "plain.txt", Utf16Bom(c.text));
        brief.LoadFromFile(path);
        EXPECT_EQ(brief.FilePath(), path);
        // Loading fills the line half alone; the index half is marked by FinishAddDict.
        EXPECT_EQ(brief.Flag(), CTBLFileBrief::EM_Flag::Line);
        EXPECT_EQ(LinesOf(brief), c.lines);
    }
    EXPECT_THROW(CTBLFileBrief().LoadFromFile(m_tmp / "none.txt"), platform::Exception);
}

TEST(CTBLFileBrief, ReadLineSplitsAtWholeUnits) {
    struct Case {
        const char* name;
        Bytes buff;
        int idx;
        int next;
        std::optional<std::string> line;
    };
    // The third and fourth columns are the start offset and the returned offset of the next line,
    // -1 once the start is at the end. In "CR LF break" the unit 'a' takes bytes 0-1, CR 2-3 and
    // LF 4-5, so the next line starts at 6. In "0A inside a unit" the 0A at byte 1 is the high
    // half of U+0A05; the break is the unit at bytes 2-3.
    const Case cases[] = {
        {"CR LF break", {'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0}, 0, 6, "a"},
        {"LF break", {'a', 0, 0x0A, 0, 'b', 0}, 0, 4, "a"},
        {"no break", {'a', 0, 'b', 0}, 0, 4, "ab"},
        {"from the middle", {'a', 0, 0x0A, 0, 'b', 0}, 4, 6, "b"},
        {"0A inside a unit", {0x05, 0x0A, 0x0A, 0}, 0, 4, "\u0A05"},
        {"0D inside a unit", {0x0C, 0x01, 0x0A, 0}, 0, 4, "\u010C"},
        {"lone CR stays", {0x0D, 0, 'x', 0}, 0, 4, "\rx"},
        {"at the end", {'a', 0}, 2, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old value shows that the call overwrites its output, also with nullopt at the end of
        // the buffer.
        std::optional<std::string> line = "stale";
        EXPECT_EQ(CTBLFileBrief::ReadLine(c.buff, c.idx, line), c.next);
        EXPECT_EQ(line, c.line);
    }
    std::optional<std::string> line;
    EXPECT_THROW(CTBLFileBrief::ReadLine(Bytes{'a', 0, 'b'}, 0, line), CheckException) << "odd byte count";
}

TEST_F(CTBLFileBriefTest, LoadFileLineReadsOneRowFromTheConvertedFile) {
    // Row 2 has no break, so its range runs to the end of the text.
    const std::string path = Table("Item.txt", "A\tB\r\n1\tx\r\n2\t\u0A05y");
    CTBLFileBrief brief;
    brief.LoadFromFile(path);
    EXPECT_EQ(brief.LineCount(), 3);
    EXPECT_EQ(brief.LoadFileLine(0), "A\tB");
    EXPECT_EQ(brief.LoadFileLine(1), "1\tx");
    EXPECT_EQ(brief.LoadFileLine(2), "2\t\u0A05y");
    EXPECT_EQ(brief.LoadFileLine(3), std::nullopt);
    EXPECT_EQ(brief.GetLineByIdx(1)->offset, 12);
    EXPECT_EQ(brief.GetLineByIdx(9), std::nullopt);
}

TEST_F(CTBLFileBriefTest, ConvertedFileThatDoesNotMatchTheBriefFailsTheCheck) {
    const std::string path = Table("Item.txt", "A\tB\r\n1\tx\r\n");
    CTBLFileBrief brief;
    brief.LoadFromFile(path);
    Table("Item.txt", "A\tB\r\n1\r\n22\tx\r\n");  // the table changed, the brief did not
    // The brief still says 10 bytes from offset 12. Those now hold "1", a break and "22", so the
    // line ends before its range does.
    EXPECT_THROW(brief.LoadFileLine(1), CheckException);
    // A brief of a longer table than the converted one: its last line lies past the end.
    CTBLFileBrief longer;
    longer.LoadFromFile(WriteResource("config/tbl/Item.txt", Utf16Bom("A\tB\r\n1\r\n22\tx\r\n3333333333\r\n")));
    EXPECT_EQ(longer.LoadFileLine(2), "22\tx");
    EXPECT_THROW(longer.LoadFileLine(3), CheckException);
}

TEST(CTBLFileBrief, IdIndex) {
    CTBLFileBrief brief;
    // Arguments are id, level and line number. Setting level 1 first makes the list two long and
    // fills level 0 with 0, the number of the title line.
    brief.AddDict(5, 1, 3);
    ASSERT_NE(brief.GetVLevByID(5), nullptr);
    EXPECT_EQ(*brief.GetVLevByID(5), (std::vector<int>{0, 3}));
    EXPECT_EQ(brief.GetVLevCountByID(5), 2);
    EXPECT_EQ(brief.GetVLevCountByID(6), 0);
    EXPECT_EQ(brief.GetVLevByID(6), nullptr);
    struct Case {
        int id, lev, expected;
    };
    // A gap below a used level answers 0, while a level outside the list or an unknown id answers
    // -1. Callers have to tell the two apart.
    for (const Case& c : {Case{5, 0, 0}, Case{5, 1, 3}, Case{5, 2, -1}, Case{5, -1, -1}, Case{6, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.lev));
        EXPECT_EQ(brief.GetIdxByID(c.id, c.lev), c.expected);
    }
    brief.AddDict(5, 0, 7);  // a free level: it held 0
    EXPECT_EQ(brief.GetIdxByID(5, 0), 7);
    try {
        brief.AddDict(5, 1, 4);
        FAIL() << "a second entry for one level";
    } catch (const CheckException& e) {
        EXPECT_NE(std::string(e.what()).find("id:5 Lev:1 idx:4 Count:2"), std::string::npos) << e.what();
    }
    // The refused entry leaves the earlier one in place.
    EXPECT_EQ(brief.GetIdxByID(5, 1), 3);
    // AddDict does not touch the flag, so a builder has to end with FinishAddDict.
    EXPECT_EQ(brief.Flag(), CTBLFileBrief::EM_Flag::Null);
    brief.FinishAddDict();
    EXPECT_EQ(brief.Flag(), CTBLFileBrief::EM_Flag::Dict);
}

TEST(CTBLFileBrief, SerialisedLayout) {
    // Path "p", flag 3, line 1 at 12 (10 bytes), id 5 with levels 0 and 3.
    CTBLFileBrief brief;
    // The flag is stored as set, not worked out from the content: this brief has no lines and
    // still writes FULL.
    brief.SetFlag(CTBLFileBrief::EM_Flag::FULL);
    brief.AddDict(5, 1, 3);
    Bytes bytes = brief.SerializeToBytes();
    const Bytes dictOnly = {0x68, 0x03, 0x82, 0x01, 0x06, 0x08, 0x05, 0x10, 0x00, 0x10, 0x03};
    EXPECT_EQ(bytes, dictOnly) << "unpacked level list: one field-2 varint per element";

    const Bytes handMade = {0x5A, 0x01, 'p',                                            // 11: path
                            0x68, 0x03,                                                 // 13: flag
                            0x72, 0x08, 0x08, 0x01, 0x12, 0x04, 0x10, 0x0C, 0x18, 0x0A,  // 14: line 1
                            0x82, 0x01, 0x06, 0x08, 0x05, 0x10, 0x00, 0x10, 0x03};       // 16: id 5
    const std::shared_ptr<CTBLFileBrief> parsed = CTBLFileBrief::ParseFromBytes(handMade);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->FilePath(), "p");
    EXPECT_EQ(parsed->Flag(), CTBLFileBrief::EM_Flag::FULL);
    ASSERT_TRUE(parsed->GetLineByIdx(1));
    EXPECT_EQ(parsed->GetLineByIdx(1)->offset, 12);
    EXPECT_EQ(parsed->GetLineByIdx(1)->size, 10);
    EXPECT_EQ(parsed->GetIdxByID(5, 1), 3);
    // Writing the parsed brief gives the same bytes, so field order and the omission of unset
    // fields are part of the format.
    EXPECT_EQ(parsed->SerializeToBytes(), handMade);
    // The second byte announces 32 bytes of content and one follows.
    EXPECT_THROW(CTBLFileBrief::ParseFromBytes(Bytes{0x72, 0x20, 0x08}), platform::Exception) << "cut short";
}

TEST(CTBLFileBrief, SerizPath) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The part after "Resources/" is kept and the extension becomes .brf, or is added if there is
    // none. A path without that folder keeps its folders.
    const Case cases[] = {
        {"/w/proj/Assets/Resources/config/tbl/Item.txt", "config/tbl/Item.brf"},
        {"config/tbl/Item", "config/tbl/Item.brf"},
        {"Item.txt", "Item.brf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CTBLFileBrief::_GetSerizPath(c.path), c.expected);
    }
}

TEST_F(CTBLFileBriefTest, SerizAndParseRoundTrip) {
    const std::string path = Table("Item.txt", "ID\tName\r\n1\ta\r\n2\tb\r\n");
    CTBLFileBrief brief;
    brief.LoadFromFile(path);
    brief.SetMD5("0123456789abcdef0123456789abcdef");
    brief.AddDict(1, 0, 1);
    brief.AddDict(2, 0, 2);
    brief.FinishAddDict();
    // The converted file exists already, so the missing brief is what makes this false.
    EXPECT_FALSE(CFileMiddle::IsFileExit(path, true));
    const std::string stored = brief.Seriz();
    EXPECT_EQ(stored, "config/tbl/Item.brf");
    EXPECT_TRUE(CFileMiddle::IsFileExit(path, true));

    const std::shared_ptr<CTBLFileBrief> read = CTBLFileBrief::Parse(stored);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FilePath(), path);
    EXPECT_EQ(read->MD5(), brief.MD5());
    EXPECT_EQ(read->Flag(), CTBLFileBrief::EM_Flag::FULL);
    EXPECT_EQ(LinesOf(*read), LinesOf(brief));
    EXPECT_EQ(read->Dict(), brief.Dict());
    EXPECT_EQ(read->LoadFileLine(read->GetIdxByID(2, 0)), "2\tb");

    EXPECT_EQ(CTBLFileBrief::Parse("config/tbl/None.brf"), nullptr);
    // Briefs are scrambled on disk, so the damaged bytes must be scrambled too in order to reach
    // the parser as written here.
    WriteFile(CFileMiddle::PNFilePath("config/tbl/Bad.brf", true, true), Scrambled(Bytes{0x72, 0x30}));
    EXPECT_THROW(CTBLFileBrief::Parse("config/tbl/Bad.brf"), platform::Exception);
}

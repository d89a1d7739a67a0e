// The line rules shared by the configuration, address override, version and
// notice readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/IniComponent.h"

namespace {

// "[name]" for a section, the text for a content line.
std::vector<std::string> Walk(const std::string& text) {
    std::vector<std::string> seen;
    ForEachIniLine(text, [&](bool bSection, const std::string& line) {
        seen.push_back(bSection ? "[" + line + "]" : line);
        return true;
    });
    return seen;
}

}  // namespace

TEST(IniLines, LinesSectionsAndComments) {
    struct Row {
        const char* text;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"[A]\nx\n", {"[A]", "x"}},
        {"[A]\r\nx\r\n\r\ny", {"[A]", "x", "y"}},
        {"[A]\rx\ry", {"[A]", "x", "y"}},                    // a lone CR ends a line too
        {"  [A]  \n \t x = 1 \t", {"[A]", "x = 1"}},         // trimmed both sides
        {"x -- note\n-- whole line\n--", {"x"}},             // everything from "--" on
        {"http://h/p--x", {"http://h/p"}},                   // "//" is no comment here
        {"[A]x]\n[B] -- c\n[C", {"[A]", "[B]", "[C"}},       // name to the first "]"
        {"[]\n[ A ]", {"[]", "[ A ]"}},                      // the name is not trimmed
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Walk(row.text), row.expected);
    }
}

TEST(IniLines, StopsWhenTheReaderSaysSo) {
    std::vector<std::string> seen;
    const bool toTheEnd = ForEachIniLine("a\nstop\nb\n", [&](bool, const std::string& line) {
        seen.push_back(line);
        return line != "stop";
    });
    EXPECT_FALSE(toTheEnd);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "stop"}));
    EXPECT_TRUE(ForEachIniLine("a\nb", [](bool, const std::string&) { return true; }));
}

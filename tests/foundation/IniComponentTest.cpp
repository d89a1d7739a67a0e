/*
 * Tests the small parsers that turn one line of an ini text into a comment, a section head or a
 * key with its value. A line is offered to the comment parser first, then to the section parser
 * and last to the expression parser, and each may shorten the string it is given, so the next one
 * sees the trimmed rest. Values can be read whole or as a range of pieces split at a separator. A
 * section also collects expressions, which it tells apart by object and not by content.
 */
#include "foundation/IniComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Comment covers blank lines too: the comment parser claims a line of which nothing is left.
enum class Kind { Comment, Section, Content };

struct LineResult {
    Kind kind = Kind::Content;
    std::string text;  // the line after the parsers had it
    std::string name;  // section name
    // Stays false both when the expression parser refuses the line and when the line was a comment
    // or section and did not get that far.
    bool expOk = false;
    std::string key;
    std::string whole;
    std::vector<std::string> pieces;
};

// Drives one line through the parsers the way the readers do.
LineResult ReadLine(std::string line) {
    LineResult result;
    IniCommentComponent2 comment;
    IniSessionComponent session;
    // The comment parser has to run first because it trims the line and cuts a trailing note in
    // place. "[Server1] --note" thus reaches the section parser as "[Server1]"; with the note
    // still attached it would not end in a bracket.
    if (comment.Parse(line, true)) {
        result.kind = Kind::Comment;
    } else if (session.Parse(line, true)) {
        result.kind = Kind::Section;
        result.name = session.GetName();
    } else {
        IniExpComponent exp;
        result.expOk = exp.Parse(line, true);
        if (result.expOk) {
            result.key = exp.GetKey();
            result.whole = exp.GetValue(exp.GetKey());
            // Reads one piece at a time with equal lower and upper bounds. An index past the last
            // piece gives an empty string, which ends the loop.
            for (int i = 0;; ++i) {
                std::string piece = exp.GetValue(exp.GetKey(), i, i);
                if (piece.empty()) break;
                result.pieces.push_back(piece);
            }
        }
    }
    result.text = line;
    return result;
}

TEST(IniComponent, ReadsLinesAsTheReadersDo) {
    using V = std::vector<std::string>;
    // An expression needs exactly two parts around '='. "a==b" passes because the doubled sign
    // leaves no part between, "a=b=c" has three, and "=a" and "a = " have one. Runs of blanks
    // count as one separator for the pieces, but the whole value keeps them: "a b  c". A section
    // needs the closing bracket at the end of the line, so "[Server1] x" is content, and bad
    // content at that.
    const struct {
        std::string line;
        Kind kind;
        std::string text;
        std::string name;
        bool expOk;
        std::string key, whole;
        V pieces;
    } cases[] = {
        {"  name = a b  c --note", Kind::Content, "name = a b  c", "", true, "name", "a b  c", V{"a", "b", "c"}},
        {"a==b", Kind::Content, "a==b", "", true, "a", "b", V{"b"}},
        {"a=b=c", Kind::Content, "a=b=c", "", false, "", "", V{}},
        {"=a", Kind::Content, "=a", "", false, "", "", V{}},
        {"a = ", Kind::Content, "a =", "", false, "", "", V{}},
        {"url = http://host/x?y", Kind::Content, "url = http://host/x?y", "", true, "url", "http://host/x?y",
         V{"http://host/x?y"}},
        {"[Server1]", Kind::Section, "[Server1]", "Server1", false, "", "", V{}},
        {"\t[ Spaced ]\r\n", Kind::Section, "[ Spaced ]", " Spaced ", false, "", "", V{}},
        {"[Server1] --note", Kind::Section, "[Server1]", "Server1", false, "", "", V{}},
        {"[Server1] x", Kind::Content, "[Server1] x", "", false, "", "", V{}},
        {"--text", Kind::Comment, "", "", false, "", "", V{}},
        {"   -- text", Kind::Comment, "", "", false, "", "", V{}},
        {"", Kind::Comment, "", "", false, "", "", V{}},
        {" \t\r\n\v\f", Kind::Comment, "", "", false, "", "", V{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const LineResult r = ReadLine(c.line);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.expOk, c.expOk);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.whole, c.whole);
        EXPECT_EQ(r.pieces, c.pieces);
    }
}

TEST(IniComponent, CommentParsersCutAtTheirMarks) {
    // With slashesFirst, "--" is tried only if the line has no "//": "a -- b // c" is cut once and
    // keeps "a -- b", while "a -- b" becomes "a". The other parser knows only "--" and cuts at the
    // first one.
    const struct {
        std::string line;
        bool slashesFirst;  // IniCommentComponent, else IniCommentComponent2
        bool comment;
        std::string rest;
    } cases[] = {
        {"a -- b // c", true, false, "a -- b"},
        {"a // b -- c", true, false, "a"},
        {"a -- b", true, false, "a"},
        {"// note", true, true, ""},
        {"a // b -- c", false, false, "a // b"},
        {"// note", false, false, "// note"},
        {"x--y--z", false, false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + (c.slashesFirst ? " (//, then --)" : " (-- only)"));
        std::string line = c.line;
        IniCommentComponent slashes;
        IniCommentComponent2 dashes;
        // The cast gives both branches the common base type; two different derived classes would
        // not combine in a conditional expression.
        IniComponent& parser = c.slashesFirst ? static_cast<IniComponent&>(slashes) : dashes;
        EXPECT_EQ(parser.Parse(line, true), c.comment);
        EXPECT_EQ(line, c.rest);
    }
}

TEST(IniComponent, ParseWithoutTrimLeavesTheTextAlone) {
    std::string text = " [a] ";
    IniSessionComponent session;
    // Without trimming, the leading blank stays and the text does not start with a bracket, so it
    // is no section. The caller's string must come back unchanged.
    EXPECT_FALSE(session.Parse(text, false));
    EXPECT_EQ(text, " [a] ");
    IniValueComponent value;
    std::string blanks = "   ";
    EXPECT_FALSE(value.Parse(blanks, false));
}

TEST(IniComponent, ValuePiecesByRange) {
    IniValueComponent value;
    std::string text = "a b c";
    ASSERT_TRUE(value.Parse(text, true));
    // Both bounds are inclusive and count from 0; an upper bound of -1 means up to the last piece.
    // Anything else out of range gives an empty string and is not clamped: with three pieces, 0 to
    // 3 yields nothing although 0 to 2 yields all.
    const struct {
        int lower, upper;
        const char* expected;
    } cases[] = {
        {0, -1, "a b c"}, {1, -1, "b c"}, {2, 1, ""}, {0, 0, "a"}, {2, 2, "c"},
        {0, 2, "a b c"},  {0, 3, ""},     {-1, 1, ""}, {3, -1, ""}, {1, -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lower) + ", " + std::to_string(c.upper));
        EXPECT_EQ(value.GetValue(c.lower, c.upper), c.expected);
    }

    // With a comma as separator the pieces are "1", "2 " and "3", as empty ones are dropped and
    // inner blanks kept. A range joins them again with single commas, while GetValue without
    // bounds returns the text as it was parsed.
    IniValueComponent commas(',');
    std::string list = ",1,,2 ,3,";
    ASSERT_TRUE(commas.Parse(list, true));
    EXPECT_EQ(commas.GetValue(), ",1,,2 ,3,");
    EXPECT_EQ(commas.GetValue(0, 2), "1,2 ,3");
}

TEST(IniComponent, ExpressionValueOnlyForItsOwnKey) {
    IniExpComponent exp;
    std::string text = "Name = x y";
    ASSERT_TRUE(exp.Parse(text, true));
    // The key has to match exactly, including case and blanks; any other key gives an empty value
    // instead of an error.
    EXPECT_EQ(exp.GetValue("Name", 1, -1), "y");
    EXPECT_EQ(exp.GetValue("name"), "");
    EXPECT_EQ(exp.GetValue("Name "), "");

    std::string bad = "k=v=w";
    EXPECT_FALSE(exp.Parse(bad, true));
    EXPECT_EQ(exp.GetKey(), "");  // a new parse starts from nothing
}

std::shared_ptr<IniExpComponent> Exp(std::string text) {
    auto exp = std::make_shared<IniExpComponent>();
    // EXPECT and not ASSERT, because ASSERT macros return without a value and this function has to
    // return one.
    EXPECT_TRUE(exp->Parse(text, true)) << text;
    return exp;
}

TEST(IniComponent, SessionKeepsExpressionsByIdentity) {
    IniSessionComponent session;
    std::string line = "[Server]";
    ASSERT_TRUE(session.Parse(line, true));
    const auto first = Exp("ip = 1.2.3.4");
    const auto twin = Exp("ip = 5.6.7.8");

    // The flag asks for a check against objects already held. Only the same object is refused, so
    // first, twin and first again make three entries. A null pointer is refused even without the
    // check.
    EXPECT_TRUE(session.AddExp(first, true));
    EXPECT_FALSE(session.AddExp(first, true));
    EXPECT_TRUE(session.AddExp(twin, true));  // same key, another object
    EXPECT_TRUE(session.AddExp(first, false));
    EXPECT_FALSE(session.AddExp(nullptr, false));
    EXPECT_EQ(session.GetExpSize(), 3);

    EXPECT_EQ(session.GetExp(0), first.get());
    EXPECT_EQ(session.GetExp(1), twin.get());
    EXPECT_EQ(session.GetExp(3), nullptr);
    EXPECT_EQ(session.GetExp(-1), nullptr);
    // Two objects share the key "ip"; the lookup by key returns the one added first.
    EXPECT_EQ(session.GetExp("ip"), first.get());
    EXPECT_EQ(session.GetExp("port"), nullptr);

    // Equality means the same object, yet the twins hash alike. That is allowed for a hash:
    // unequal objects may collide, but equal ones must not differ.
    EXPECT_TRUE(*first == *first);
    EXPECT_FALSE(*first == *twin);
    EXPECT_EQ(std::hash<IniExpComponent>{}(*first), std::hash<IniExpComponent>{}(*twin));

    // Parsing another section head into the same object replaces the name and drops the
    // expressions collected so far.
    std::string next = "[Other]";
    ASSERT_TRUE(session.Parse(next, true));
    EXPECT_EQ(session.GetName(), "Other");
    EXPECT_EQ(session.GetExpSize(), 0);
}

}  // namespace

#include "platform/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringUtil, EscapesQueryValuesAndFormFields) {
    struct Case {
        std::string text;
        std::string url;
        std::string form;
    };
    const Case cases[] = {
        {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b", "a+b"},
        {"+&=%/", "%2B%26%3D%25%2F", "%2B%26%3D%25%2F"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"},
        {"03/07/2024 14:05:09", "03%2F07%2F2024%2014%3A05%3A09", "03%2F07%2F2024+14%3A05%3A09"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strutil::EscapeUrl(c.text), c.url);
        EXPECT_EQ(strutil::EscapeForm(c.text), c.form);
    }
}

TEST(StringUtil, TrimAndCaseRulesAreAscii) {
    EXPECT_EQ(strutil::Trim(" \t\r\n\v\fContent-Length \r\n"), "Content-Length");
    EXPECT_EQ(strutil::Trim(" \t "), "");
    EXPECT_TRUE(strutil::EqualsIgnoreCase("Content-LENGTH", "content-length"));
    EXPECT_FALSE(strutil::EqualsIgnoreCase("Range", "Ranges"));
    // Bytes above 127 are compared as they are.
    EXPECT_FALSE(strutil::EqualsIgnoreCase("\xC3\x89", "\xC3\xA9"));
}

}  // namespace

TEST(StringUtil, FormatPlacesFillsEachNumberedPlaceOnce) {
    struct Row {
        const char* format;
        std::string expected;
    };
    // The texts are "a", "{1}" and "c": the second holds a place of its own.
    const Row rows[] = {
        {"{0}-{1}-{2}", "a-{1}-c"},           // a text is never filled again
        {"{2}{0}{2}", "cac"},                 // any order, repeated
        {"{3} {x} {} {-1} {01}", "{3} {x} {} {-1} {1}"},  // only places with a text are filled
        {"{{0}} {0", "{a} {0"},
        {"no places", "no places"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(strutil::FormatPlaces(row.format, {"a", "{1}", "c"}), row.expected);
    }
}

namespace {

// A quote keeps short texts whole and cuts long ones at a character start,
// naming the whole length.
TEST(StringUtil, QuoteBoundsOutsideText) {
    const std::size_t limit = strutil::kQuoteLimit;
    const std::string accent = "\xC3\xA9";  // two bytes
    struct Case {
        const char* name;
        std::string text;
        std::string quote;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "1.0.2|1613", "1.0.2|1613"},
        {"exactly the limit", std::string(limit, 'a'), std::string(limit, 'a')},
        {"one byte over", std::string(limit + 1, 'a'),
         std::string(limit, 'a') + "... (" + std::to_string(limit + 1) + " bytes)"},
        {"a character across the cut", std::string(limit - 1, 'a') + accent + "b",
         std::string(limit - 1, 'a') + "... (" + std::to_string(limit + 2) + " bytes)"},
        {"20 MB", std::string(20u << 20, 'x'), std::string(limit, 'x') + "... (20971520 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strutil::Quote(c.text), c.quote);
    }
}

}  // namespace

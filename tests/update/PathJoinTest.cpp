#include "update/PathJoin.h"

#include <gtest/gtest.h>

TEST(PathJoin, JoinRule) {
    struct Row {
        const char* a;
        const char* b;
        const char* expected;
    };
    const Row rows[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "/b"},       // an absolute b wins
        {"a/", "/b", "/b"},
        {"a", "", "a"},
        {"", "b", "b"},
        {"", "", ""},
        {"a\\", "b", "a\\/b"},   // a backslash is not a separator
        {"a", "b\\c", "a/b\\c"},
        {"http://h/x", "y.txt", "http://h/x/y.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " + " + row.b);
        EXPECT_EQ(PathJoin::Join(row.a, row.b), row.expected);
    }
}

TEST(PathJoin, CorrectTurnsEveryBackslash) {
    EXPECT_EQ(PathJoin::Correct("a\\b\\\\c/d"), "a/b//c/d");
    EXPECT_EQ(PathJoin::Correct(""), "");
}

// The shared core of the archive-entry and update-list rules; each caller's
// own table pins what it adds (backslashes, colons).
TEST(PathJoin, ConfinedRelativePaths) {
    const std::pair<const char*, bool> rows[] = {
        {"a/b.png", true}, {"dir/", true},  {"./a", true},    {"a/..b", true},  {"ab:c", true},
        {"../x", false},   {"a/..", false}, {"/abs", false},  {"C:/x", false},  {"", false},
    };
    for (const auto& [path, confined] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PathJoin::IsConfined(path), confined);
    }
}

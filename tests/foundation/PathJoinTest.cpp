/*
 * Checks path handling as plain text: joining, turning backslashes, confinement to a folder, and
 * cutting a path into pieces. The tests are tables of inputs and expected strings, so no file has
 * to exist. Inside the loops SCOPED_TRACE names the row, because a failure there would otherwise
 * show just the shared line.
 */
#include "foundation/PathJoin.h"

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
    // Backslashes are turned one by one and not merged: the two between b and c become two
    // slashes.
    EXPECT_EQ(PathJoin::Correct("a\\b\\\\c/d"), "a/b//c/d");
    EXPECT_EQ(PathJoin::Correct(""), "");
}

// The shared core of the archive-entry and update-list rules; each caller's
// own table pins what it adds (backslashes, colons).
TEST(PathJoin, ConfinedRelativePaths) {
    // A whole ".." segment is refused even in "a/..", while "..b" is an ordinary name. A colon
    // alone does no harm ("ab:c"), but a drive start such as "C:/x" does.
    const std::pair<const char*, bool> rows[] = {
        {"a/b.png", true}, {"dir/", true},  {"./a", true},    {"a/..b", true},  {"ab:c", true},
        {"../x", false},   {"a/..", false}, {"/abs", false},  {"C:/x", false},  {"", false},
    };
    for (const auto& [path, confined] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PathJoin::IsConfined(path), confined);
    }
}

TEST(PathJoin, PartsAreCutAtTheLastSlashOfEitherKind) {
    struct Row {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
        const char* withoutExtension;
    };
    const Row rows[] = {
        {"config/tbl/Item.txt", "config/tbl", "Item.txt", ".txt", "config/tbl/Item"},
        {"config\\tbl\\Item.txt", "config\\tbl", "Item.txt", ".txt", "config\\tbl/Item"},
        {"Item.txt", "", "Item.txt", ".txt", "Item"},
        {"config/tbl/Item", "config/tbl", "Item", "", "config/tbl/Item"},
        // A dot in a folder is no extension; only the last dot of the name counts.
        {"a.b/c", "a.b", "c", "", "a.b/c"},
        {"a/b.tar.gz", "a", "b.tar.gz", ".gz", "a/b.tar"},
        {"config/", "config", "", "", "config/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(PathJoin::Folder(row.path), row.folder);
        EXPECT_EQ(PathJoin::FileName(row.path), row.name);
        EXPECT_EQ(PathJoin::Extension(row.path), row.extension);
        // The cut is rejoined with a forward slash whichever kind stood there, so
        // "config\\tbl\\Item.txt" gives "config\\tbl/Item", with the earlier backslash untouched.
        EXPECT_EQ(PathJoin::WithoutExtension(row.path), row.withoutExtension);
    }
}

/*
 * Runs one table of paths through the four pathparts functions, which cut a path as plain text at
 * its last slash, forward or backward. Each row holds the four expected pieces of one path, so the
 * functions are checked against each other's view of the same cut.
 */
#include "foundation/PathParts.h"

#include <gtest/gtest.h>

TEST(PathParts, CutsAtTheLastSlashOfEitherKind) {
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
        EXPECT_EQ(pathparts::Folder(row.path), row.folder);
        EXPECT_EQ(pathparts::FileName(row.path), row.name);
        EXPECT_EQ(pathparts::Extension(row.path), row.extension);
        // For "a/b.tar.gz" the extension is ".gz", which leaves "a/b.tar".
        EXPECT_EQ(pathparts::WithoutExtension(row.path), row.withoutExtension);
    }
}

/*
 * These tests run the file helpers on real files in a temporary folder made for each test. They
 * cover opening with missing folders, writing lines, moving a file and hashing one. Failures are
 * reported in different ways: opening returns null, moving returns the old path, and hashing
 * throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "korrin/FileAccessWrappedFunction.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace korrintest {
namespace {

using Korrin::Common::FileAccessWrappedFunction;

TEST(FileAccessWrappedFunction, OpensOrCreatesFilesWithTheirFolder) {
    testsupport::TempDir dir;
    // Neither a nor a/b exists yet; opening the file has to make both.
    const std::string path = dir / "a/b/file.txt";
    auto file = FileAccessWrappedFunction::OpenOrCreateFile(path);
    ASSERT_NE(file, nullptr);
    *file << "xy";
    // Releasing the stream closes it, so the text is on disk before it is read back.
    file.reset();
    EXPECT_EQ(testsupport::ReadText(path), "xy");
    // A plain file stands where a folder is needed, so the folder cannot be made.
    testsupport::WriteText(dir / "blocker", "a file, not a folder");
    EXPECT_EQ(FileAccessWrappedFunction::OpenOrCreateFile(dir / "blocker/file.txt"), nullptr);
}

TEST(FileAccessWrappedFunction, WritesTextWithALineEnd) {
    testsupport::TempDir dir;
    const std::string path = dir / "sub/log.txt";
    ASSERT_TRUE(FileAccessWrappedFunction::WriteStringToFile(path, "one", false, false));
    // With both flags true the text is added after the first line; with both false the old content
    // is replaced.
    ASSERT_TRUE(FileAccessWrappedFunction::WriteStringToFile(path, "two", true, true));
    EXPECT_EQ(testsupport::ReadText(path), "one\ntwo\n");
    ASSERT_TRUE(FileAccessWrappedFunction::WriteStringToFile(path, "new", false, false));
    EXPECT_EQ(testsupport::ReadText(path), "new\n");
}

TEST(FileAccessWrappedFunction, MovesAFileUnderANewNameReplacingAnyThere) {
    testsupport::TempDir dir;
    testsupport::WriteText(dir / "src.txt", "moved");
    testsupport::WriteText(dir / "to/dst.txt", "old");
    // The returned path tells where the file is now, so a caller can compare it with the source to
    // see whether the move happened.
    EXPECT_EQ(FileAccessWrappedFunction::ReNameFile(dir / "src.txt", dir / "to", "dst.txt"), dir / "to/dst.txt");
    EXPECT_EQ(testsupport::ReadText(dir / "to/dst.txt"), "moved");
    EXPECT_FALSE(std::filesystem::exists(dir / "src.txt"));
    // A missing target folder is not created, and the file stays where it was.
    EXPECT_EQ(FileAccessWrappedFunction::ReNameFile(dir / "to/dst.txt", dir / "missing", "x"), dir / "to/dst.txt");
    EXPECT_EQ(FileAccessWrappedFunction::ReNameFile(dir / "none.txt", dir / "to", "x"), dir / "none.txt");
}

TEST(FileAccessWrappedFunction, Md5OfTheWholeFileInLowerCaseHex) {
    testsupport::TempDir dir;
    testsupport::WriteText(dir / "abc", "abc");
    // This is the well-known MD5 test value for "abc".
    EXPECT_EQ(FileAccessWrappedFunction::GetMD5(dir / "abc"), "900150983cd24fb0d6963f7d28e17f72");
    testsupport::WriteText(dir / "empty", "");
    // An empty file has a digest of its own and is not treated as an error; only the missing file
    // below throws.
    EXPECT_EQ(FileAccessWrappedFunction::GetMD5(dir / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_THROW(FileAccessWrappedFunction::GetMD5(dir / "missing"), std::runtime_error);
}

}  // namespace
}  // namespace korrintest

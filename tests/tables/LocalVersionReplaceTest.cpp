// The local version file is replaced in one step: a process killed while it
// records a version leaves the old file or the new one, never a torn one
// (which every later start would refuse to read).

#include <gtest/gtest.h>

#include <filesystem>

#include "tables/CFileMiddle.h"
#include "tables/FileMiddleFixture.h"
#include "foundation/CResPath.h"

namespace {

namespace fs = std::filesystem;

// A second name of the old file keeps what that file held: the new version
// goes to a file of its own, renamed over the old name.
TEST_F(FileMiddleTest, LocalVersionIsReplacedNotRewrittenInPlace) {
    const std::string path = CResPath::GetLocalPath("LocalVersion.txt");
    CFileMiddle::SaveLocalVer(path, "1.0.1");
    const std::string kept = path + ".kept";
    fs::create_hard_link(path, kept);

    CFileMiddle::SaveLocalVer(path, "1.0.2");
    EXPECT_EQ(CFileMiddle::ParseLocalVer(path), "1.0.2");
    EXPECT_EQ(CFileMiddle::ParseLocalVer(kept), "1.0.1");
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_TRUE(entry.path() == path || entry.path() == kept) << "left behind: " << entry.path();
}

}  // namespace

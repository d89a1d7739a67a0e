/*
 * Checks the paths and URLs that XTAppPath builds from the platform, the application's folders and
 * its own settings. UseFolders from the fixture switches the platform and the folders, after which
 * the root is worked out afresh. Further tests cover the conversions between project, resource and
 * absolute paths, the escaping of URLs, the markers of special config files and the string hash
 * that names one of them.
 */
#include "foundation/XTAppPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "StoragePathsFixture.h"
#include "support/TempDir.h"

using XTAppPathTest = StoragePathsTest;
using platform::RuntimePlatform;

TEST_F(XTAppPathTest, AndroidRootKeepsTheFirstName) {
    EXPECT_EQ(XTAppPath::AppName(), "QJ");
    // This first call fixes the root. The later SetAppName changes the name but not the root, nor
    // the config path built on it.
    EXPECT_EQ(XTAppPath::Root(), "/mnt/sdcard/QJ/");
    XTAppPath::SetAppName("Other");
    EXPECT_EQ(XTAppPath::AppName(), "Other");
    EXPECT_EQ(XTAppPath::Root(), "/mnt/sdcard/QJ/");
    EXPECT_EQ(XTAppPath::ConfigPath(), "/mnt/sdcard/QJ/Config/");
}

TEST_F(XTAppPathTest, RootAndStreamAssertPerPlatform) {
    // The arguments after the platform are the data, streaming, persistent and cache folders. The
    // iPhone root joins the persistent folder and the name without a slash, hence "/pQJ/".
    UseFolders(RuntimePlatform::IPhonePlayer, "/d", "/s", "/p", "/c");
    EXPECT_EQ(XTAppPath::Root(), "/pQJ/");
    EXPECT_EQ(XTAppPath::StreamAssert(), "file:///s/LuaRoot/");
    UseFolders(RuntimePlatform::WindowsPlayer, "/d", "/s", "/p", "/c");
    EXPECT_EQ(XTAppPath::Root(), "/d/../");
    UseFolders(RuntimePlatform::Android, "/d", "/s", "/p", "/c");
    EXPECT_EQ(XTAppPath::StreamAssert(), "/s/LuaRoot/");
}

TEST_F(XTAppPathTest, AssetbundleURL) {
    UseFolders(RuntimePlatform::WindowsPlayer, "/d", "/s", "/p", "/c");
    EXPECT_EQ(XTAppPath::AssetbundleURL(), "file:///d/../ab_pc/");
    UseFolders(RuntimePlatform::Android, "/d", "/s", "/p", "/c");
    EXPECT_EQ(XTAppPath::AssetbundleURL(), "file:///mnt/sdcard/QJ/ab_ad/");
    XTAppPath::SetIsNet(true);
    XTAppPath::SetIP("http://10.0.0.2");
    EXPECT_EQ(XTAppPath::AssetbundleURL(), "http://10.0.0.2/ab_ad/");
}

TEST_F(XTAppPathTest, ProjectPathTransforms) {
    struct Row {
        std::string actual;
        const char* expected;
    };
    // The "resources/" marker is matched without regard to case, and its last occurrence counts.
    // For absolute paths a leading "assets" in either case is cut off, so "assets/X" leaves "/X"
    // behind the data folder. Other text is appended as it stands, without a slash, including
    // "As", which is shorter than the prefix.
    const Row rows[] = {
        {XTAppPath::Path2ResourcePath("Assets/Resources/UI/a.png"), "UI/a.png"},
        {XTAppPath::Path2ResourcePath("x/RESOURCES/a/resources/b.png"), "b.png"},
        {XTAppPath::Path2ResourcePath("UI/a.png"), "UI/a.png"},
        {XTAppPath::RootPath2AbsolutePath("assets/X"), "/d/data/X"},
        {XTAppPath::RootPath2AbsolutePath("Assets/Y"), "/d/data/Y"},
        {XTAppPath::RootPath2AbsolutePath("Other/Y"), "/d/dataOther/Y"},
        {XTAppPath::RootPath2AbsolutePath("As"), "/d/dataAs"},
        {XTAppPath::ResourcePath2RootPath("UI/a"), "Assets/Resources/UI/a"},
        {XTAppPath::ResourcePath2AbsolutePath("UI/a"), "/d/data/Resources/UI/a"},
        {XTAppPath::GetLocalPath("t.txt"), "/d/persist/ab_ad/t.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST_F(XTAppPathTest, ReplaceStringFollowsItsOwnIsNet) {
    // The flag of AppPath has no effect here; spaces are escaped once XTAppPath's own flag is set,
    // while "#" is escaped in both states.
    AppPath::SetIsNet(true);
    EXPECT_EQ(XTAppPath::ReplaceString("a b#c"), "a b%23c");
    XTAppPath::SetIsNet(true);
    EXPECT_EQ(XTAppPath::ReplaceString("a b#c"), "a%20b%23c");
}

TEST(XTAppPath, SpecailConfigMarkersAreCaseSensitive) {
    EXPECT_TRUE(XTAppPath::SpecailConfig("x/config/msgDef/a"));
    EXPECT_TRUE(XTAppPath::SpecailConfig("config/Quest1"));
    EXPECT_TRUE(XTAppPath::SpecailConfig("config/IFR"));
    EXPECT_TRUE(XTAppPath::SpecailConfig("LuaRoot/AI/x"));
    EXPECT_FALSE(XTAppPath::SpecailConfig("config/quest"));
    EXPECT_FALSE(XTAppPath::SpecailConfig(""));
}

TEST(XTAppPath, StringHash) {
    EXPECT_EQ(XTAppPath::StringHash("SpecailConfig"), 190166455);
    // Two running values start at 5381, and the result is the first plus the second times
    // 1566083941. The sum wraps in 32 unsigned bits before it is read as signed. The single unit
    // in the last check goes into the first value, leaving the second at its start.
    EXPECT_EQ(XTAppPath::StringHash(""), static_cast<std::int32_t>(5381u + 5381u * 1566083941u));
    // Characters outside ASCII hash as their UTF-16 units.
    EXPECT_EQ(XTAppPath::StringHash("\xE4\xB8\xAD"), static_cast<std::int32_t>(((5381u * 33u) ^ 0x4E2Du) + 5381u * 1566083941u));
}

TEST_F(XTAppPathTest, SpecailConfigPathCreatesItsFolder) {
    testsupport::TempDir dir;
    UseFolders(RuntimePlatform::Android, "/d", "/s", dir.Str(), "/c");
    // The file name is the hash of "SpecailConfig" checked above. Asking for the path also creates
    // its folder, so the test needs a real persistent folder.
    EXPECT_EQ(XTAppPath::SpecailConfigPath(), dir.Str() + "/ab_ad/SpecailConfig/190166455.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "ab_ad" / "SpecailConfig"));
}

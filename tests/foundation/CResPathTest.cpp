/*
 * Checks how CResPath composes local, stream and remote locations as plain strings, without
 * touching a file or the network. Local and stream results depend on the folders and platform the
 * fixture has set, remote ones on the base address given to InitRemoteUrl beforehand. Backslashes
 * come out as forward slashes, and a path that is already absolute is passed through instead of
 * being joined to a root. The last test works on bare strings and so needs no fixture.
 */
#include "foundation/CResPath.h"

#include <gtest/gtest.h>

#include "StoragePathsFixture.h"

using CResPathTest = StoragePathsTest;

TEST_F(CResPathTest, LocalAndStreamPaths) {
    struct Row {
        std::string actual;
        const char* expected;
    };
    const Row rows[] = {
        {CResPath::DataLocalPath(), "/d/persist"},
        {CResPath::GetLocalPath("a/b.ab"), "/d/persist/ab_ad/a/b.ab"},
        {CResPath::GetLocalRoot(), "/d/persist"},
        {CResPath::GetLocalRoot("x"), "/d/persist/x"},
        {CResPath::GetLocalRoot("/abs"), "/abs"},
        {CResPath::GetLocalZipPath(), "/d/persist/ab_ad.zip"},
        {CResPath::GetCompressAssetPath(), "/d/persist/ab_ad/ab_ad.zip"},
        {CResPath::StreamAssetZipPath(), "/d/stream/ab_ad.zip"},
        {CResPath::ExportAssetZipPath(), "/d/stream/ab_ad.zip"},
        {CResPath::GetVersionList_LocalPath(), "/d/persist/ab_ad/VersionList.txt"},
        {CResPath::GetUpdateList_LocalPath("1.0.5"), "/d/persist/ab_ad/1.0.5/UpdateList.txt"},
        {CResPath::GetLocalPackages(), "/d/persist/ab_ad/LocalPackages.txt"},
        {CResPath::GetTempCache_LocalPath(), "/d/persist/ab_ad/TempCache"},
        {CResPath::GetPackageRelation_LocalPath(), "/d/persist/ab_ad/AssetRelation"},
        {CResPath::GetRealRelationDir(), "/d/persist/ab_ad/AssetRelation_Android"},
        {CResPath::GetLocalUrl("C:\\x\\y"), "file://C:/x/y"},
        {CResPath::GetStreamAsset_LocalPath("a\\b"), "/d/stream/a/b"},
        {CResPath::GetStreamFile("p.ab", true), "file:///d/stream/ab_ad/p.ab"},
        {CResPath::GetStreamFile("p.ab", false), "/d/stream/ab_ad/p.ab"},
        {CResPath::GetStream_LocalVersion(), "/d/stream/StreamVersion.txt"},
        {CResPath::GetStream_ILCodeDLL(), "/d/stream/ILCode.dll"},
        {CResPath::GetLocal_ILCodeDLL(), "/d/persist/ab_ad/ILCode.dll"},
        {CResPath::GetStream_ABHybrid(), "/d/stream/ABH/"},
        {CResPath::GetLocal_ABHybrid(), "/d/persist/ab_ad/ABH/"},
        {CResPath::GetLocalVersionFile(), "LocalVersion.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST_F(CResPathTest, EditorRootIsAboveTheDataFolderAndCached) {
    UseFolders(platform::RuntimePlatform::WindowsEditor, "/proj/Assets", "/s", "/p", "/c");
    // The parent folder is written as "/.." after the data folder and is not resolved, so the
    // expected text keeps "Assets/..".
    EXPECT_EQ(CResPath::GetLocalPath("x"), "/proj/Assets/../ab_ad/x");
    // The root was settled by the call above, so a data folder changed afterwards has no effect.
    platform::Application::SetDataPath("/other");
    EXPECT_EQ(CResPath::DataLocalPath(), "/proj/Assets/..");
}

TEST_F(CResPathTest, RemoteAddresses) {
    CResPath::InitRemoteUrl("http://h\\srv");
    EXPECT_EQ(CResPath::GetUpdateList_RemoteUrl("1.0.5"), "http://h/srv/ab_ad/Res/Version/1.0.5.txt");
    EXPECT_EQ(CResPath::GetResources_RemoteUrl("a\\b.zip"), "http://h/srv/ab_ad/Res/a/b.zip");
    // A leading slash bypasses the base address, the same rule GetLocalRoot follows.
    EXPECT_EQ(CResPath::GetResources_RemoteUrl("/abs/x.zip"), "/abs/x.zip");
    EXPECT_EQ(CResPath::GetVersionList_RemoteUrl(), "http://h/srv/VersionList.txt");
    CResPath::InitILDllRmoteUrl("http://h/il");
    EXPECT_EQ(CResPath::GetILCodeDll_RemoteUrl(), "http://h/il");
}

TEST_F(CResPathTest, StreamCodeWithoutScheme) {
    UseFolders(platform::RuntimePlatform::Android, "/d", "file:///s/file://x", "/p", "/c");
    EXPECT_EQ(CResPath::GetStream_ILCodeDLL_NoStartfile(), "/s/x/ILCode.dll");
}

TEST(CResPath, UpdateListVersionIsTheFolderOfTheLastElement) {
    struct Row {
        const char* path;
        const char* expected;
    };
    // The last element is dropped and the name of the folder before it is returned. In "a/b/" the
    // last element is the empty text after the final slash, which leaves "b". Without any slash
    // there is no folder, and the input itself comes back.
    const Row rows[] = {
        {"http://h/ab_ad/Res/Version/1.0.5/UpdateList.txt", "1.0.5"},
        {"1.0.5/UpdateList.txt", "1.0.5"},
        {"UpdateList.txt", "UpdateList.txt"},
        {"a/b/", "b"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(CResPath::GetUpdateListRemoteUrl_Version(row.path), row.expected);
    }
}

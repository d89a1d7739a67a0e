/*
 * Pins the exact folder strings AppPath builds from the platform's four base folders, down to
 * their separators, and the escaping done by ReplaceString. The fixture supplies fixed folders
 * under /d, and a test that needs others calls UseFolders or the Application setters before it
 * asks. Results are kept after the first usable answer, so a changed folder shows only after
 * ResetCache. The obb tests install a fake Android host that hands out one object and counts what
 * is still held, so they check the returned path and the release of the object together.
 */
#include "foundation/AppPath.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "platform/AndroidHost.h"
#include "StoragePathsFixture.h"

using AppPathTest = StoragePathsTest;

TEST_F(AppPathTest, FoldersKeepTheDoubledSeparator) {
    struct Row {
        std::string actual;
        const char* expected;
    };
    // The base folders get one closing slash, and some subfolders bring a leading slash of their
    // own, so /d/cache/ and /Log/ join to /d/cache//Log/. The doubled slash is part of the
    // expected text and must not be tidied away. StreamFilesForRead is expected under the
    // persistent folder, not the stream folder.
    const Row rows[] = {
        {AppPath::DataApp(), "/d/data/"},
        {AppPath::StreamFiles(), "/d/stream/"},
        {AppPath::DataFiles(), "/d/persist/"},
        {AppPath::DataCache(), "/d/cache/"},
        {AppPath::AssetbundleLocal(), "/d/persist/ab_ad/"},
        {AppPath::AssetbundleStream(), "/d/stream/ab_ad/"},
        {AppPath::StreamFilesForRead(), "file:///d/persist/ab_ad/"},
        {AppPath::ConfigPath(), "/d/persist//Config/"},
        {AppPath::LogPath(), "/d/cache//Log/"},
        {AppPath::LogPath_BackUp(), "/d/cache//Log_BackUp/"},
        {AppPath::APKPath(), "/d/cache//Apk/"},
        {AppPath::GMToolLogPath(), "/d/cache//Log_GMTool/"},
        {AppPath::AIChatRecordPath(), "/d/cache//AIChatRecord/"},
        {AppPath::ResPath(), "/d/cache/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST_F(AppPathTest, CachesOnlyOnceTheEngineAnswers) {
    // With an empty cache folder the answer is just "/", and that answer must not be kept. The
    // first non-empty folder, /late/cache, is kept, so the later move to /moved stays invisible
    // until ResetCache.
    UseFolders(platform::RuntimePlatform::Android, "", "", "", "");
    EXPECT_EQ(AppPath::DataCache(), "/");
    platform::Application::SetTemporaryCachePath("/late/cache");
    EXPECT_EQ(AppPath::DataCache(), "/late/cache/");
    platform::Application::SetTemporaryCachePath("/moved");
    EXPECT_EQ(AppPath::LogPath(), "/late/cache//Log/");
    AppPath::ResetCache();
    EXPECT_EQ(AppPath::LogPath(), "/moved//Log/");
}

TEST_F(AppPathTest, BundleFolderPerPlatform) {
    using platform::RuntimePlatform;
    EXPECT_EQ(AppPath::GetAssetbundleDir(RuntimePlatform::WindowsPlayer), "ab_pc/");
    EXPECT_EQ(AppPath::GetAssetbundleDir(RuntimePlatform::IPhonePlayer), "ab_ios/");
    EXPECT_EQ(AppPath::GetAssetbundleDir(RuntimePlatform::Android), "ab_ad/");
    EXPECT_EQ(AppPath::GetAssetbundleDir(RuntimePlatform::LinuxPlayer), "ab_pc/");
    EXPECT_EQ(AppPath::AssetbundleDir(), "ab_ad/");
}

TEST_F(AppPathTest, ReplaceStringFollowsIsNet) {
    // '#' becomes %23 in both modes, while a space becomes %20 only after SetIsNet(true).
    EXPECT_EQ(AppPath::ReplaceString("a b#c"), "a b%23c");
    AppPath::SetIsNet(true);
    EXPECT_EQ(AppPath::ReplaceString("a b#c"), "a%20b%23c");
    EXPECT_EQ(AppPath::ReplaceString("##  "), "%23%23%20%20");
    EXPECT_EQ(AppPath::ReplaceString(""), "");
}

namespace {

// A host whose external storage is mounted or not, whose getPath may fail,
// and which counts what is still held.
class FakeStorageHost : public platform::IAndroidHost {
public:
    std::string state = "mounted";
    bool failGetPath = false;
    // References still out, by object id. Release erases an entry that reaches zero, so an empty
    // map means everything handed out came back.
    std::map<std::int64_t, int> held;
    int released = 0;

    platform::HostValue CallStatic(const std::string& className, const std::string& method,
                                   const platform::HostArgs&) override {
        if (className != "android.os.Environment") throw platform::HostCallError("no class " + className);
        if (method == "getExternalStorageState") return state;
        if (method == "getExternalStorageDirectory") {
            // Handing out the object counts as one reference the caller now owes back.
            ++held[7];
            return platform::HostObject{7};
        }
        throw platform::HostCallError("no method " + method);
    }

    platform::HostValue Call(platform::HostObject object, const std::string& method,
                             const platform::HostArgs&) override {
        if (object.id != 7 || method != "getPath") throw platform::HostCallError("no method " + method);
        // This fails after the object was handed out, so the caller holds a reference while the
        // exception passes through it.
        if (failGetPath) throw platform::HostCallError("getPath failed");
        return std::string("/storage/emulated/0");
    }

    void Release(platform::HostObject object) override {
        // Releasing an id that is not held would leave an entry at -1, so a surplus release also
        // makes held non-empty.
        if (--held[object.id] == 0) held.erase(object.id);
        ++released;
    }
};

class ObbPathTest : public AppPathTest {
protected:
    void SetUp() override {
        // The fixture's folders are set first and the host last; TearDown undoes them in the
        // opposite order.
        AppPathTest::SetUp();
        platform::AndroidHost::Set(host);
    }
    void TearDown() override {
        platform::AndroidHost::Set(nullptr);
        AppPathTest::TearDown();
    }
    // Made anew with each test object, so changes to state, failGetPath and the counters do not
    // carry over to the next test.
    std::shared_ptr<FakeStorageHost> host = std::make_shared<FakeStorageHost>();
};

}  // namespace

TEST_F(ObbPathTest, MountedStorageGivesTheObbFolder) {
    EXPECT_EQ(AppPath::ObbPath(), "/storage/emulated/0/Android/obb/");
    EXPECT_TRUE(host->held.empty());
    EXPECT_EQ(host->released, 1);
}

TEST_F(ObbPathTest, UnmountedStorageGivesEmpty) {
    host->state = "unmounted";
    // Storage that is not mounted is no error: the result is empty, and a release count of zero
    // fits a directory object that was not asked for.
    EXPECT_EQ(AppPath::ObbPath(), "");
    EXPECT_EQ(host->released, 0);
}

TEST_F(ObbPathTest, FailingGetPathReachesTheCallerAndStillReleases) {
    host->failGetPath = true;
    EXPECT_THROW(AppPath::ObbPath(), platform::HostCallError);
    EXPECT_TRUE(host->held.empty());
    EXPECT_EQ(host->released, 1);
}

TEST_F(ObbPathTest, NoHostIsAnError) {
    // Takes away the host that SetUp installed; the failure must surface as an exception, unlike
    // the empty string for unmounted storage.
    platform::AndroidHost::Set(nullptr);
    EXPECT_THROW(AppPath::ObbPath(), platform::HostCallError);
}

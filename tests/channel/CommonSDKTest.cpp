#include "channel/CommonSDK.h"

#include <gtest/gtest.h>

#include "channel/ChannelFixture.h"
#include "update/NativeToolsSplit.h"
#include "foundation/TCK.h"
#include "platform/Application.h"
#include "ui/UIRoot.h"
#include "foundation/AppPath.h"

namespace {

// A host whose tool class hands back no tool object.
class NoToolsHost final : public platform::IAndroidHost {
public:
    // An empty value stands for the missing tool object: the call itself succeeds, so the failure
    // has to come from the caller's own check of the result.
    platform::HostValue CallStatic(const std::string&, const std::string&, const platform::HostArgs&) override {
        return {};
    }
    platform::HostValue Call(platform::HostObject, const std::string&, const platform::HostArgs&) override {
        return {};
    }
    void Release(platform::HostObject) override {}
};

using CommonSDKTest = ChannelTest;

}  // namespace

TEST_F(CommonSDKTest, DeviceResolutionIsWidthXHeightWithoutBlanks) {
    // The screen size is shared by the process, so the old one is kept and set again after the
    // check.
    const int width = ui::Screen::width(), height = ui::Screen::height();
    ui::Screen::SetSize(1080, 2340);
    EXPECT_EQ(CommonSDK::GetDeviceResolution(), "1080x2340");
    ui::Screen::SetSize(width, height);
    EXPECT_FALSE(CommonSDK::GetSystem().empty());
}

// The storage answers are the platform's, for the persistent-data folder.
TEST_F(CommonSDKTest, StorageAnswersComeFromThePlatformForThePersistentFolder) {
    const std::string persistent = platform::Application::PersistentDataPath();
    platform::Application::SetPersistentDataPath("/p/persist");
    struct Row {
        platform::StorageFacts facts;
        bool exists;
        long long freeKiB;
    };
    // Facts are in bytes, answers in whole KiB rounded down: 10 * 1024 + 1023 bytes gives 10, not
    // 11. The last row, 3 << 40 bytes, is 3 << 30 KiB, which no longer fits a 32-bit integer.
    const Row rows[] = {
        {{true, 10 * 1024 + 1023}, true, 10},
        {{true, 0}, true, 0},
        {{false, 0}, false, 0},
        {{true, 3ull << 40}, true, 3LL << 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.freeKiB);
        std::vector<std::string> asked;
        platform::Application::SetStorageProvider([&](const std::string& folder) {
            asked.push_back(folder);
            return row.facts;
        });
        EXPECT_EQ(CommonSDK::ExistSDCard(), row.exists);
        EXPECT_EQ(CommonSDK::GetSdCardFreeSize(), row.freeKiB);
        EXPECT_EQ(CommonSDK::_GetSdCardFreeSize(), row.freeKiB);
        // Three calls, three questions: each answer asks the provider anew, with the
        // persistent-data folder.
        EXPECT_EQ(asked, std::vector<std::string>(3, "/p/persist"));
    }
    platform::Application::SetStorageProvider(nullptr);
    platform::Application::SetPersistentDataPath(persistent);
}

TEST_F(CommonSDKTest, OpenWebUrlReachesTheActivityAndHostErrorsTheCaller) {
    CommonSDK::OpenWebUrl("https://example.org/notice");
    // The activity is fetched first and OpenUrl is then called on it, so the address is in the
    // second record.
    EXPECT_EQ(HostMethods(), (std::vector<std::string>{"currentActivity", "OpenUrl"}));
    EXPECT_EQ(m_host->Calls()[1].args, std::vector<std::string>{"https://example.org/notice"});
    EXPECT_EQ(m_host->LiveObjectCount(), 0u);
    platform::AndroidHost::Set(nullptr);
    EXPECT_THROW(CommonSDK::OpenWebUrl("https://example.org/"), platform::HostCallError);
}

TEST_F(CommonSDKTest, InstallBeforeAnyChannelUsesTheDefaultToolClassAndStopsThePlayer) {
    NativeToolsSplit::Install("/cache/Apk/game.apk");
    const auto calls = m_host->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, "com.Brandeth.Pelkon.MainActivity");
    EXPECT_EQ(calls[0].method, "GetIns");
    EXPECT_EQ(calls[1].target, "com.Brandeth.Pelkon.MainActivity");
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{"/cache/Apk/game.apk", "application/vnd.android.package-archive"}));
    EXPECT_EQ(m_host->InstallRequest(), "/cache/Apk/game.apk");
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_EQ(m_host->LiveObjectCount(), 0u);
}

// The inner block ends the reference's life before the live count is read. Changing g_PackageName
// after the first GetJO has no effect, as the class chosen then is kept.
TEST_F(CommonSDKTest, ToolClassIsResolvedOnceAndAMissingToolObjectFailsTheCheck) {
    {
        const platform::HostObjectRef jo = NativeToolsSplit::GetJO();
        EXPECT_NE(jo.Get().id, 0);
    }
    EXPECT_EQ(m_host->LiveObjectCount(), 0u);
    NativeToolsSplit::g_PackageName = "com.marl.gest.MainActivity";
    NativeToolsSplit::GetJO();
    EXPECT_EQ(m_host->Calls().back().target, "com.Brandeth.Pelkon.MainActivity");

    platform::AndroidHost::Set(std::make_shared<NoToolsHost>());
    // Install gets its tool object the same way, so it fails with the same exception and not with
    // a host error.
    EXPECT_THROW(NativeToolsSplit::GetJO(), CheckException);
    EXPECT_THROW(NativeToolsSplit::Install("/x.apk"), CheckException);
}

TEST_F(CommonSDKTest, ObbFolderComesFromTheHostsEnvironment) {
    EXPECT_EQ(AppPath::ObbPath(), "/sdcard/Android/obb/");
    EXPECT_EQ(m_host->LiveObjectCount(), 0u);
}

// State 1 end to end: the built sample server folder on the dev server, the
// built client package shipping resources 1.0.0, a published build.

#include <gtest/gtest.h>

#include <filesystem>

#include "StartupRun.h"

namespace fs = std::filesystem;

class CheckVerTest : public SampleStartupRun {
protected:
    void StartMobileDataUpdate(int limit) {
        StartServer();
        WriteUpdateIni(SampleUpdateIni() + "[UpdateResFileSizeTotalLimit]\n" + std::to_string(limit) + "\n");
        platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
        LaunchPublished();
    }
};

TEST_F(CheckVerTest, FirstStartUnpacksUpdatesTwoZipStepsAndReachesHotStart) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(HotStart()) << Dialog()->text;
    EXPECT_FALSE(State()->IsLeave());  // the game logic's hand-over has not come
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 1);
    ExpectLocalRootIsRelease("1.0.2");
    for (const char* leftover : {"1.0.1.zip", "1.0.2.zip"}) EXPECT_FALSE(fs::exists(CResPath::GetLocalRoot(leftover)));
    for (const char* leftover : {"1.0.1.txt", "1.0.2.txt"}) EXPECT_FALSE(fs::exists(CResPath::GetLocalPath(leftover)));
}

TEST_F(CheckVerTest, FailedCheckOffersGoingOnOrQuitting) {
    fs::remove(m_tmp.Path() / "server" / "ab_ad" / "Update.ini");
    StartServer();
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(5));
    Press(0);
    EXPECT_TRUE(HotStart());
    EXPECT_FALSE(platform::Application::IsQuitRequested());
}

// 1.0.1 and 1.0.2 together, as the version list gives them.
constexpr int kUpdateTotal = 17650 + 16495;

TEST_F(CheckVerTest, MobileDataAtTheSizeLimitStartsWithoutAsking) {
    StartMobileDataUpdate(kUpdateTotal);
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_TRUE(HotStart());
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
}

TEST_F(CheckVerTest, MobileDataOneByteAboveTheLimitAsksFirst) {
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->title, Str(15));
    EXPECT_FALSE(HotStart());
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    Press(0);
    ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
}

TEST_F(CheckVerTest, NewerPackageMarkedNullInAnyCaseCanOnlyBeUpdatedOutsideTheGame) {
    StartServer();
    WriteUpdateIni(UpdateIniWithApk("2.0.0-NULL-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(8));
    EXPECT_NE(Dialog()->text.find("2.0.0"), std::string::npos) << Dialog()->text;
    EXPECT_EQ(Dialog()->buttons.front(), Str(37));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}

TEST_F(CheckVerTest, DamagedStepShowsUpdateFailedAndKeepsTheEarlierStep) {
    const fs::path archive = m_tmp.Path() / "server" / "ab_ad" / "Res" / "1.0.2.zip";
    fs::resize_file(archive, fs::file_size(archive) / 2);
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(105));
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}

TEST_F(CheckVerTest, UnpublishedBuildGoesFromTheCheckStraightToTheHotStart) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    CAppCoreSettings settings = Settings();
    settings._APPVERTION_ = "1.0.0";
    Launch(settings);
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_TRUE(HotStart());
    EXPECT_FALSE(fs::exists(CResPath::GetLocalPath("config")));  // nothing unpacked or updated
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 0);
}

TEST_F(CheckVerTest, EmptyVersionListShowsItsDialogAndQuits) {
    std::ofstream(m_tmp.Path() / "server" / "VersionList.txt", std::ios::trunc).flush();
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->text, Str(14));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}

TEST_F(CheckVerTest, PackageOfferOnMobileDataAsksAgainAndRefusingQuits) {
    StartServer();
    WriteUpdateIni(UpdateIniWithApk("2.0.0-http://" + Host() +
                                    "/Preflight.apk-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(8));
    EXPECT_EQ(Dialog()->buttons.front(), Str(35));
    Press(0);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->text, Str(100));
    ASSERT_EQ(Dialog()->buttons.size(), 2u);
    Press(1);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

// State 1 end to end: the built sample server folder on the dev server, the
// built client package shipping resources 1.0.0, a published build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "StartupRun.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"
#include "startup/CInitState_CheckVer.h"
#include "update/ABUpdateManager.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = PREFLIGHT_SAMPLE_BUILD_DIR;
const fs::path kReleases = std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/releases";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Relative path -> bytes of every file, and "path/" -> "" of every folder, under `root`.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).generic_string();
        if (entry.is_regular_file()) files[path] = ReadAll(entry.path());
        if (entry.is_directory()) files[path + "/"] = "";
    }
    return files;
}

}  // namespace

class CheckVerTest : public StartupRun {
protected:
    void SetUp() override {
        StartupRun::SetUp();
        fs::copy(kSamples / "server", m_tmp.Path() / "server",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        platform::Application::SetStreamingAssetsPath((kSamples / "client" / "StreamingAssets").string());
    }

    // The sample version file, its resource server on the running dev server.
    std::string SampleUpdateIni() const {
        const std::string text = ReadAll(std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/server-src/Update.ini");
        return strutil::ReplaceAll(text, "@RESOURCE_URL@", "http://" + Host());
    }

    // Writes the version file in the UTF-16 little-endian form the client reads.
    void WriteUpdateIni(const std::string& text) const {
        const encoding::Bytes body = encoding::Utf8ToUtf16Le(text);
        std::ofstream out(m_tmp.Path() / "server" / "ab_ad" / "Update.ini", std::ios::binary);
        out.write(reinterpret_cast<const char*>(encoding::kUtf16LeBom), 2);
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    }

    // The sample version file with its package record replaced by `apk`.
    std::string UpdateIniWithApk(const std::string& apk) const {
        std::string text = SampleUpdateIni();
        const std::size_t start = text.find("\n1.0.0-null-") + 1;
        return text.replace(start, text.find('\n', start) - start, apk);
    }

    void LaunchPublished() {
        CAppCoreSettings settings = Settings();
        settings._PUBLISH_ = true;
        settings._APPVERTION_ = "1.0.0";
        Launch(settings);
    }

    void StartMobileDataUpdate(int limit) {
        StartServer();
        WriteUpdateIni(SampleUpdateIni() + "[UpdateResFileSizeTotalLimit]\n" + std::to_string(limit) + "\n");
        platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
        LaunchPublished();
    }

    static CInitState_CheckVer* State() {
        if (!CAppCore::Inst()) return nullptr;
        return dynamic_cast<CInitState_CheckVer*>(CAppCore::Inst()->GetInitState(EM_GameState::emState_CheckVer));
    }
    // What the screen and the log said last, for a run that stopped short.
    std::string Where() {
        std::string text = "state " + std::to_string(InState(EM_GameState::emState_CheckVer)) + ", title \"" +
                           ui::TextScreen::Capture().title + "\"\n";
        const auto records = Records();
        for (std::size_t i = records.size() > 12 ? records.size() - 12 : 0; i < records.size(); ++i)
            text += records[i] + "\n";
        return text;
    }
    static bool HotStart() { return State() && State()->HotStartBegun(); }
    static bool DialogShown() { return Dialog().has_value(); }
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
    const fs::path root = CResPath::GetLocalPath("");
    auto local = Tree(root);
    EXPECT_EQ(local.erase(CResPath::GetLocalVersionFile()), 1u);
    EXPECT_EQ(local, Tree(kReleases / "1.0.2"));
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

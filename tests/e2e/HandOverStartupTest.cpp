// The whole start-up to the hand-over: the shipped 1.0.0 client updated to
// 1.0.2 starts the asset package, loads the game logic's code (the plug-in
// shipped in the package, the main module that step 1.0.2 brought, checked
// against its signature) and the entry object installs the game logic's
// states; state 2 shows the downloaded main module's screen. In-process
// against the dev server and against nginx, and as programs against both: a
// second start of the player from the same home reaches state 2 again with
// nothing fetched but the version files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../bench/support/NginxServer.h"
#include "StartupRun.h"
#include "hotload/HybridBuildSettings.h"
#include "platform/HotRuntime.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadedDemoTitle = "Game logic B \u2014 demo";

class HandOverStartupTest : public SampleStartupRun {
protected:
    // The dev server's, or nginx's once it serves the folder.
    std::string Host() const override { return m_nginxHost.empty() ? SampleStartupRun::Host() : m_nginxHost; }

    static bool HandedOver() { return InState(EM_GameState::emState_Demo); }

    // Runs the published client from its fresh home to state 2.
    void LaunchToHandOver() {
        LaunchPublished();
        ASSERT_TRUE(RunUntil([] { return HandedOver() || DialogShown(); }, 120.0)) << Where();
        ASSERT_TRUE(HandedOver()) << Dialog()->text;
        // A fresh home has not accepted the agreement yet: the demo asks first.
        ASSERT_TRUE(DialogShown()) << "no agreement on a fresh home";
        EXPECT_EQ(Dialog()->title, Str(10013));
        Press(0);
        ASSERT_TRUE(RunUntil([] { return ui::TextScreen::Capture().title == kDownloadedDemoTitle; }, 5.0)) << Where();
    }

    // State 2 of the downloaded main module on screen, over the shipped plug-in,
    // every pass of the code load clean.
    void ExpectDownloadedGameLogicOnScreen() {
        EXPECT_EQ(ui::TextScreen::Capture().title, kDownloadedDemoTitle);
        const auto names = HybridBuildSettings::HotAssemblyNames();
        const auto plugin = platform::HotRuntime::FindModule(names[0]);
        const auto main = platform::HotRuntime::FindModule(names[1]);
        ASSERT_TRUE(plugin && main);
        EXPECT_EQ(plugin->Version(), "A");
        EXPECT_EQ(main->Version(), "B");
        const std::string downloadedMain =
            CResPath::GetLocal_ABHybrid() +
            HybridBuildSettings::PublishedFileName(HybridBuildSettings::AssemblyFileEntry(names[1]));
        EXPECT_TRUE(Record("[INFO]LoadByteSuc Hot " + downloadedMain)) << "the main module was not read from the update";
        EXPECT_TRUE(Record("[INFO]StateChange = Suc"));
        for (const char* error : {"[INFO]LoadAOTError", "[INFO]LoadHotError"}) EXPECT_FALSE(Record(error)) << *Record(error);
    }

    std::string m_nginxHost;
};

TEST_F(HandOverStartupTest, AFreshHomeReachesTheDownloadedGameLogicsDemoState) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchToHandOver();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    ExpectDownloadedGameLogicOnScreen();
}

TEST_F(HandOverStartupTest, AFreshHomeReachesTheDownloadedGameLogicFromNginx) {
    if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
    benchsupport::NginxServer nginx(m_tmp.Path() / "server", m_tmp.Path() / "nginx");
    ASSERT_TRUE(nginx.Start()) << testsupport::ReadText(m_tmp.Path() / "nginx" / "error.log");
    m_nginxHost = "127.0.0.1:" + std::to_string(nginx.Port());
    WriteUpdateIni(SampleUpdateIni());
    LaunchToHandOver();
    if (!HasFatalFailure()) ExpectDownloadedGameLogicOnScreen();
    platform::SceneManager::Reset();
    nginx.Stop();
}

// The server of a program run: the dev server as a program, or nginx.
enum class Server { DevServer, Nginx };

// The player as a program, two starts from one home, against either server.
class HandOverProgramTest : public ProgramStartupRun, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override {
        ProgramStartupRun::SetUp();
        if (GetParam() == Server::DevServer) {
            StartDevServerProgram({"--verbose"});
            m_requestLog = m_tmp.Path() / "devserver.err";
            return;
        }
        if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
        m_nginx = std::make_unique<benchsupport::NginxServer>(m_tmp.Path() / "server", m_tmp.Path() / "nginx");
        m_nginx->LogRequests();
        ASSERT_TRUE(m_nginx->Start()) << testsupport::ReadText(m_tmp.Path() / "nginx" / "error.log");
        UseServerAt("127.0.0.1:" + std::to_string(m_nginx->Port()));
        m_requestLog = m_nginx->AccessLog();
    }
    void TearDown() override {
        if (m_nginx) m_nginx->Stop();
        ProgramStartupRun::TearDown();
    }


    // The paths the server answered so far, in order, from its request log
    // ("METHOD PATH STATUS" lines).
    std::vector<std::string> RequestedPaths() const {
        std::istringstream log(testsupport::ReadText(m_requestLog));
        std::vector<std::string> paths;
        std::string method, path;
        for (std::string line; std::getline(log, line);) {
            std::istringstream fields(line);
            if ((fields >> method >> path) && (method == "GET" || method == "HEAD" || method == "POST"))
                paths.push_back(path);
        }
        return paths;
    }

    std::unique_ptr<benchsupport::NginxServer> m_nginx;
    fs::path m_requestLog;
};

TEST_P(HandOverProgramTest, ASecondStartReachesStateTwoFetchingOnlyTheVersionFiles) {
    const std::vector<std::string> first = RunPlayer();
    EXPECT_THAT(first, testing::Contains(testing::HasSubstr(kDownloadedDemoTitle)));
    EXPECT_THAT(first, testing::Contains(testing::HasSubstr("reached handover")));
    const std::size_t firstRequests = RequestedPaths().size();
    const std::vector<std::string> firstPaths = RequestedPaths();
    EXPECT_THAT(firstPaths, testing::Contains("/ab_ad/Res/1.0.2.zip"));

    const std::vector<std::string> second = RunPlayer();
    EXPECT_THAT(second, testing::Contains(testing::HasSubstr(kDownloadedDemoTitle)));
    const std::vector<std::string> all = RequestedPaths();
    const std::set<std::string> secondPaths(all.begin() + static_cast<std::ptrdiff_t>(firstRequests), all.end());
    // The review-mode file, the version and notice files and the list of resource versions.
    const std::set<std::string> versionFiles = {"/ab_ad/AtuditMode.txt", "/ab_ad/Update.ini", "/ab_ad/Notice.ini",
                                                "/VersionList.txt"};
    for (const std::string& path : secondPaths) EXPECT_TRUE(versionFiles.contains(path)) << path << " was fetched";
    EXPECT_TRUE(secondPaths.contains("/ab_ad/Update.ini"));
}

INSTANTIATE_TEST_SUITE_P(Servers, HandOverProgramTest, testing::Values(Server::DevServer, Server::Nginx),
                         [](const testing::TestParamInfo<Server>& param) {
                             return param.param == Server::DevServer ? "DevServer" : "Nginx";
                         });

}  // namespace

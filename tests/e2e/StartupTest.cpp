// Whole start-ups from the first scene to state 1 against the dev server:
// the address lookup off and on, the network wait, the fatal lookup dialogs,
// the review-mode time limit and the state-0 gate.

#include <gtest/gtest.h>

#include "StartupRun.h"
#include "channel/BaseChannel_HybridPre.h"
#include "platform/Time.h"

namespace {
using S = EM_GameState;
constexpr const char* kAtuditModePath = "/ab_ad/AtuditMode.txt";
}  // namespace

TEST_F(StartupRun, ReachesStateOneWithTheSceneAddresses) {
    WriteServerFile("ab_ad/AtuditMode.txt", "1|Andaroid");
    auto& server = StartServer();
    Launch(Settings(false));

    ASSERT_TRUE(RunUntil([] { return InState(S::emState_CheckVer); }));
    EXPECT_EQ(server.RequestCount(devserver::kAddressServicePath), 0);
    EXPECT_EQ(server.RequestCount(kAtuditModePath), 1);
    EXPECT_EQ(TCFC::AtuditMode(), EM_AuditMode::Andaroid);
    EXPECT_TRUE(Core().AtuditModeFileOver());
    EXPECT_TRUE(Config_HybridPre::Inst().AtuditModeFileOver);
    EXPECT_EQ(CAppCore::UPDATEINIURL(), Host());

    // The changing query is escaped: nothing after "nocache=" but unreserved characters and escapes.
    const auto line = Record("##DownLoadAtuditModeFile strUrl = ");
    ASSERT_TRUE(line);
    const std::string prefix = "##DownLoadAtuditModeFile strUrl = http://" + Host() + "/ab_ad/AtuditMode.txt?nocache=";
    ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
    const std::string query = line->substr(prefix.size());
    EXPECT_FALSE(query.empty());
    EXPECT_EQ(query.find_first_of(" /:"), std::string::npos) << query;
    EXPECT_NE(query.find("%2F"), std::string::npos) << query;
}

TEST_F(StartupRun, ReachesStateOneWithAddressesFromTheAddressService) {
    platform::Application::SetIdentifier("com.marl.gest");  // ZEVNA: the host's SDK answers
    WriteServerFile("v/ab_ad/AtuditMode.txt", "0|IOS");
    auto& server = StartServer();
    const std::string version = Host() + "/v", notice = Host() + "/n";
    server.SetAddressAnswer("OK|" + version + "|" + notice);
    CAppCoreSettings settings = Settings(true);
    settings._OnlyPararm = "build7";
    Launch(settings);

    ASSERT_TRUE(RunUntil([] { return InState(S::emState_CheckVer); }));
    EXPECT_EQ(server.RequestCount(devserver::kAddressServicePath), 1);
    EXPECT_EQ(server.RefusedCount(), 0);  // the signature checked out
    EXPECT_EQ(server.RequestCount("/v/ab_ad/AtuditMode.txt"), 1);
    EXPECT_EQ(server.RequestCount(kAtuditModePath), 0);
    EXPECT_EQ(CAppCore::UPDATEINIURL(), version);
    EXPECT_EQ(CAppCore::NOTICEURL(), notice);
    EXPECT_EQ(TCFC::AtuditMode(), EM_AuditMode::IOS);
    EXPECT_TRUE(Record("CoGetURL:com.marl.gest.10000.build7"));
    for (const auto& record : Records()) {
        EXPECT_EQ(record.find(devserver::BuildSigningKey()), std::string::npos) << record;
    }
}

TEST_F(StartupRun, NoNetworkDialogAfterFiveSecondsAndItsRetry) {
    platform::Application::SetInternetReachability(platform::NetworkReachability::NotReachable);
    auto& server = StartServer();
    Launch(Settings(false));

    ASSERT_TRUE(RunUntil([] { return Dialog().has_value(); }));
    // Fifty waits of 0.1 s; each ends on the first frame past it.
    EXPECT_GE(platform::Time::RealtimeSinceStartup(), 5.0f);
    EXPECT_LT(platform::Time::RealtimeSinceStartup(), 5.0f + 50 * kFrameStep + 0.1f);
    const ui::DialogState dialog = *Dialog();
    EXPECT_EQ(dialog.title, Str(3));
    EXPECT_EQ(dialog.text, Str(21));
    ASSERT_EQ(dialog.buttons.size(), 1u);
    EXPECT_EQ(dialog.buttons[0], Str(4));

    Press(0);  // still no network: the dialog comes back after another wait
    EXPECT_FALSE(Dialog());
    ASSERT_TRUE(RunUntil([] { return Dialog().has_value(); }, 6.0));
    EXPECT_EQ(server.RequestCount(kAtuditModePath), 0);

    platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    Press(0);
    ASSERT_TRUE(RunUntil([] { return InState(S::emState_CheckVer); }));
    EXPECT_EQ(server.RequestCount(kAtuditModePath), 1);
}

TEST_F(StartupRun, NetworkBackDuringTheWaitEndsItAtTheNextTick) {
    platform::Application::SetInternetReachability(platform::NetworkReachability::NotReachable);
    auto& server = StartServer();
    Launch(Settings(false));
    ASSERT_FALSE(RunUntil([&] { return server.RequestCount(kAtuditModePath) > 0; }, 2.0));

    platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    const auto fetched = [] { return Config_HybridPre::Inst().AtuditModeFileOver; };
    ASSERT_TRUE(RunUntil(fetched, 0.5));
    EXPECT_FALSE(Dialog());
    ASSERT_TRUE(RunUntil([] { return InState(S::emState_CheckVer); }));
}

TEST_F(StartupRun, LookupRefusalAndFailureShowFatalDialogsThatQuit) {
    struct Row {
        const char* name;
        std::string answer;  // empty: the address service is down
        int text;
    };
    const Row rows[] = {
        {"refused", "ERR|unknown packet", 104},
        {"empty answer", "", 104},
        {"OK with two fields", "OK|127.0.0.1:1/v", 104},
        {"server down", {}, 103},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& server = StartServer(row.answer);
        CAppCoreSettings settings = Settings(true);
        if (row.text == 103) {
            server.Stop();  // nothing listens on its port any more
        }
        Launch(settings);

        ASSERT_TRUE(RunUntil([] { return Dialog().has_value(); }));
        const ui::DialogState dialog = *Dialog();
        EXPECT_EQ(dialog.title, Str(3));
        EXPECT_EQ(dialog.text, Str(row.text));
        ASSERT_EQ(dialog.buttons.size(), 1u);
        EXPECT_EQ(dialog.buttons[0], Str(22));
        EXPECT_FALSE(platform::Application::IsQuitRequested());

        Press(0);
        EXPECT_TRUE(platform::Application::IsQuitRequested());
        EXPECT_FALSE(Core().AtuditModeFileOver());
        EXPECT_TRUE(m_console.Has(platform::LogType::Log, "ForceQuit"));

        // The next row starts from scratch.
        platform::SceneManager::Reset();
        server.Stop();
        ResetState();
        platform::AndroidHost::Set(m_host);
    }
}

TEST_F(StartupRun, ReviewModeFileThatNeverArrivesOpensTheGateAtTenSeconds) {
    devserver::FaultRule hold;
    hold.pattern = kAtuditModePath;
    hold.delayMs = 600000;
    auto& server = StartServer("OK||", {hold});
    Launch(Settings(false));

    // The limit runs from the frame that sent the request (the server may
    // see it a few frames later on a busy machine).
    ASSERT_TRUE(RunUntil([&] { return Record("##DownLoadAtuditModeFile strUrl = ").has_value(); }));
    const float asked = platform::Time::RealtimeSinceStartup();
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount(kAtuditModePath) == 1; }));
    ASSERT_TRUE(RunUntil([] { return Core().AtuditModeFileOver(); }, 11.0));
    const float waited = platform::Time::RealtimeSinceStartup() - asked;
    EXPECT_GE(waited, 10.0f - 2 * kFrameStep);
    EXPECT_LE(waited, 10.0f + 2 * kFrameStep);
    EXPECT_EQ(TCFC::AtuditMode(), EM_AuditMode::Custom);
    EXPECT_TRUE(Record("▲▲▲AtuditMode.txt Error: "));
    ASSERT_TRUE(RunUntil([] { return InState(S::emState_CheckVer); }));
}

TEST_F(StartupRun, StateZeroWaitsForTheReviewModeGateWhenTheSplashEndsFirst) {
    // A channel outside the brand list plays the ordinary splash, which does
    // not wait for the review-mode file.
    devserver::FaultRule hold;
    hold.pattern = kAtuditModePath;
    hold.delayMs = 600000;
    auto& server = StartServer("OK||", {hold});
    CAppCoreSettings settings = Settings(false);
    settings._Channel = emPlatformType::ZEVSEA;
    Launch(settings);

    const auto logoLeft = [] {
        IInitState* logo = CAppCore::Inst() ? CAppCore::Inst()->GetInitState(S::emState_Logo) : nullptr;
        return logo && logo->IsLeave();
    };
    ASSERT_TRUE(RunUntil(logoLeft));
    EXPECT_EQ(server.RequestCount(kAtuditModePath), 1);
    EXPECT_LT(platform::Time::RealtimeSinceStartup(), 9.0f);
    EXPECT_FALSE(Core().AtuditModeFileOver());

    // State 0 stays current through every frame until the gate opens...
    ASSERT_TRUE(RunUntil([] { return Core().AtuditModeFileOver() || !InState(S::emState_Logo); }, 12.0));
    EXPECT_TRUE(InState(S::emState_Logo));
    // ...and the first frame after it enters state 1.
    RunUntil([] { return true; });
    EXPECT_TRUE(InState(S::emState_CheckVer));
}

TEST_F(StartupRun, UnusableStorageShowsTheFatalDialogAndNeverSteps) {
    // A file where the persistent folder should be: no folder can be made in it.
    const std::string blocked = m_tmp / "blocked";
    testsupport::WriteText(blocked, "x");
    platform::Application::SetPersistentDataPath(blocked);
    ResetCaches();
    StartServer();
    Launch(Settings(false));

    ASSERT_TRUE(RunUntil([] { return Dialog().has_value(); }, 1.0));
    EXPECT_EQ(Dialog()->text, Str(25));
    EXPECT_EQ(Dialog()->buttons.size(), 1u);
    EXPECT_FALSE(Core().InitSuc());
    EXPECT_EQ(Core().GetInitState(S::emState_Logo), nullptr);
    EXPECT_TRUE(m_console.Has(platform::LogType::Warning, "Application.persistentDataPath=" + blocked));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

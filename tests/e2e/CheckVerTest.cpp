// State 1 end to end: the built sample server folder on the dev server, the
// built client package shipping resources 1.0.0, a published build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "StartupRun.h"
#include "update/ALCommonUtility.h"
#include "update/SingleUWRDownloadUnit.h"

namespace fs = std::filesystem;

// Runs whole start-ups against a local server and checks where state 1 ends: at the hot start, in
// a dialog or on a title. A test damages or removes sample server files first, then starts the
// server, writes Update.ini where it wants one, launches, and lets RunUntil drive the player until
// a condition holds or the time is up. Request counts on the server and the local resource version
// then show what was really fetched and applied. Later tests let a start-up settle and call the
// state's members directly, or replace the state while its callbacks are still held elsewhere.
class CheckVerTest : public SampleStartupRun {
protected:
    // Leaves the start-up running on the carrier's network with `limit` as the size above which
    // state 1 asks first. It only launches, so the caller still has to run the player to an
    // outcome.
    void StartMobileDataUpdate(int limit) {
        StartServer();
        WriteUpdateIni(SampleUpdateIni() + "[UpdateResFileSizeTotalLimit]\n" + std::to_string(limit) + "\n");
        // Set before the launch, so that the carrier's network is already in place when state 1
        // weighs the update size against the limit.
        platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
        LaunchPublished();
    }

    // An unpublished build whose package is up to date.
    void LaunchUnpublished() {
        StartServer();
        WriteUpdateIni(SampleUpdateIni());
        CAppCoreSettings settings = Settings();
        settings._APPVERTION_ = "1.0.0";
        Launch(settings);
    }

    // The dialog on screen has one button and a close button, and closing it quits.
    void ExpectClosingQuits() {
        // Fatal, because the next lines dereference Dialog(). It ends only this helper, though,
        // and the calling test goes on.
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(Dialog()->buttons.size(), 1u);
        EXPECT_TRUE(Dialog()->closable);
        // A fatal failure inside PressClose returns only from PressClose. The wrapper turns it
        // into a return from here, so the quit checks are not made after a close that never
        // happened.
        ASSERT_NO_FATAL_FAILURE(PressClose());
        EXPECT_TRUE(platform::Application::IsQuitRequested());
        EXPECT_FALSE(DialogShown());
        EXPECT_FALSE(HotStart());
    }
};

TEST_F(CheckVerTest, FirstStartUnpacksUpdatesTwoZipStepsAndReachesHotStart) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    ExpectShippedClientReachesTheNewestRelease();
    // A fatal failure in the helper does not end this test by itself, and State() is of use only
    // after a start-up that got through.
    if (HasFatalFailure()) return;
    EXPECT_FALSE(State()->IsLeave());  // the game logic's hand-over has not come
    // Both steps, 1.0.1 and 1.0.2, come out of a single fetch of the version list; a second
    // request would mean that it is read again for each step.
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 1);
    for (const char* leftover : {"1.0.1.txt", "1.0.2.txt"}) EXPECT_FALSE(fs::exists(CResPath::GetLocalPath(leftover)));
}

TEST_F(CheckVerTest, FailedCheckOffersGoingOnOrQuitting) {
    // No Update.ini is written afterwards in this test, so the check has nothing to fetch and
    // fails.
    fs::remove(m_tmp.Path() / "server" / "ab_ad" / "Update.ini");
    StartServer();
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(5));
    // The first button goes on to the hot start in spite of the failed check. Quitting belongs to
    // the close button, which the next test presses.
    Press(0);
    EXPECT_TRUE(HotStart());
    EXPECT_FALSE(platform::Application::IsQuitRequested());
}

TEST_F(CheckVerTest, ClosingTheFailedCheckDialogQuits) {
    fs::remove(m_tmp.Path() / "server" / "ab_ad" / "Update.ini");
    StartServer();
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->text, Str(5));
    ExpectClosingQuits();
}

// 1.0.1 and 1.0.2 together, as the built version list gives them: 1.0.2
// carries the game logic's main module, whose size follows the build.
int SampleUpdateTotal() {
    // Reads the list in the build folder, not the test's own server folder, because the sum is
    // taken before a fixture exists. A list that cannot be opened gives 0.
    std::ifstream list(fs::path(PREFLIGHT_SAMPLE_BUILD_DIR) / "server" / "VersionList.txt");
    int total = 0;
    for (std::string line; std::getline(list, line);) {
        const std::size_t bar = line.find('|');
        // The size is the number right after the first bar: lines "a|100" and "b|250" add up to
        // 350. stoi stops at the first character that is not a digit, so text after the number
        // does no harm, but it throws if no number follows the bar. Lines without a bar are
        // skipped.
        if (bar != std::string::npos) total += std::stoi(line.substr(bar + 1));
    }
    return total;
}
// Filled during static initialisation, before main runs the tests. The exact total is the largest
// update that starts unasked, and one byte less as the limit brings up the question.
const int kUpdateTotal = SampleUpdateTotal();

TEST_F(CheckVerTest, MobileDataAtTheSizeLimitStartsWithoutAsking) {
    StartMobileDataUpdate(kUpdateTotal);
    // Waiting for either outcome lets a dialog that should not be there fail the test at once
    // instead of using up the whole time.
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
    // The shipped resources are in place, but no update step may be applied while the question is
    // open.
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    Press(0);
    ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
}

TEST_F(CheckVerTest, ClosingTheMobileDataPromptQuitsWithoutDownloading) {
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(15));
    ExpectClosingQuits();
    // The condition is never true, so this just runs the player for one second. A download started
    // by mistake gets time to reach the server before the count is read.
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1.zip"), 0);
}

TEST_F(CheckVerTest, NewerPackageMarkedNullInAnyCaseCanOnlyBeUpdatedOutsideTheGame) {
    StartServer();
    // The second field holds NULL where other offers in these tests carry a download address.
    // Upper case here and lower case in the close-button test below cover both spellings.
    WriteUpdateIni(UpdateIniWithApk("2.0.0-NULL-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(8));
    EXPECT_NE(Dialog()->text.find("2.0.0"), std::string::npos) << Dialog()->text;
    // Without an address the button reads Str(37); an offer that can be downloaded shows Str(35)
    // instead.
    EXPECT_EQ(Dialog()->buttons.front(), Str(37));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}

TEST_F(CheckVerTest, DamagedStepShowsUpdateFailedAndKeepsTheEarlierStep) {
    const fs::path archive = m_tmp.Path() / "server" / "ab_ad" / "Res" / "1.0.2.zip";
    // Half of the archive is still served, so the request itself succeeds and the step fails on
    // what arrives. A zip keeps its directory at the end, which the cut removes.
    fs::resize_file(archive, fs::file_size(archive) / 2);
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(105));
    // Steps are applied in order and the version moves on after each one, so the failure of 1.0.2
    // leaves 1.0.1 in force rather than going back to 1.0.0.
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}

TEST_F(CheckVerTest, ClosingTheUpdateFailedDialogQuits) {
    const fs::path archive = m_tmp.Path() / "server" / "ab_ad" / "Res" / "1.0.2.zip";
    fs::resize_file(archive, fs::file_size(archive) / 2);
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->text, Str(105));
    ExpectClosingQuits();
    // Quitting through the close button keeps the finished step too, just as the dialog's own
    // button does.
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
}

TEST_F(CheckVerTest, UnpublishedBuildGoesFromTheCheckStraightToTheHotStart) {
    LaunchUnpublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_TRUE(HotStart());
    EXPECT_FALSE(fs::exists(CResPath::GetLocalPath("config")));  // nothing unpacked or updated
    // The version list belongs to the resource update, which this unpublished build does not enter
    // at all.
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 0);
}

TEST_F(CheckVerTest, EmptyVersionListShowsItsDialogAndQuits) {
    // An empty list is still fetched successfully, so this reaches the dialog for its content. A
    // list that is absent from the server takes another path, which shows only a title.
    WriteServerFile("VersionList.txt", "");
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
    // Host() names the running server, so the record can be put together only after StartServer.
    WriteUpdateIni(UpdateIniWithApk("2.0.0-http://" + Host() +
                                    "/Preflight.apk-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(8));
    EXPECT_EQ(Dialog()->buttons.front(), Str(35));
    Press(0);
    // Accepting the offer opens the second dialog within the same press, so the player is not run
    // in between. On the carrier's network the download needs this further consent.
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->text, Str(100));
    // Fatal, so that button 1, the refusal, is known to exist before it is pressed.
    ASSERT_EQ(Dialog()->buttons.size(), 2u);
    Press(1);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

TEST_F(CheckVerTest, ClosingThePackageOfferQuitsWithoutDownloading) {
    StartServer();
    WriteUpdateIni(UpdateIniWithApk("2.0.0-http://" + Host() +
                                    "/Preflight.apk-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(8));
    EXPECT_EQ(Dialog()->buttons.front(), Str(35));
    ExpectClosingQuits();
    RunUntil([] { return false; }, 1.0);
    // The path is the one in the offered address, so a count of zero shows that the package was
    // never asked for.
    EXPECT_EQ(m_server->RequestCount("/Preflight.apk"), 0);
}

// A dialog that offers no refusal has nothing to close: its one button is the answer.
TEST_F(CheckVerTest, DialogsWithoutARefusalShowNoCloseButton) {
    StartServer();
    WriteUpdateIni(UpdateIniWithApk("2.0.0-null-Preflight.apk-2.0.0-48M-00000000000000000000000000000000-Android"));
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->buttons.front(), Str(37));
    EXPECT_FALSE(Dialog()->closable);
    // Checks the screen as well as the dialog's own flag: no close button may be there to press.
    EXPECT_EQ(ui::TextScreen::CloseButton(), nullptr);
}

TEST_F(CheckVerTest, OnWifiTheSizeQuestionIsNeverAsked) {
    StartServer();
    // With a limit of 1 the sample update would bring up the question on the carrier's network, so
    // reaching 1.0.2 without a dialog is due to the kind of network alone.
    WriteUpdateIni(SampleUpdateIni() + "[UpdateResFileSizeTotalLimit]\n1\n");
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.2"));
}

// Only reports between -5 and -1 mean short storage; the bounds themselves
// are shown as fractions and the state goes on waiting for the next report.
TEST_F(CheckVerTest, UnpackReportsOfShortStorageEndTheStartBoundsCountAsFractions) {
    // This start-up unpacks nothing, so the reports passed in by hand below are the only ones the
    // state gets.
    LaunchUnpublished();
    ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
    for (const float report : {-1.f, -5.f}) {
        SCOPED_TRACE(report);
        State()->OnUnCompressionAssetProgress(report);
        EXPECT_FALSE(DialogShown());
        // The report is treated as a fraction and shown in percent: -1 gives "-100" and -5 gives
        // "-500" in place of {0}.
        EXPECT_EQ(ui::TextScreen::Capture().title,
                  strutil::ReplaceAll(Str(20), "{0}", std::to_string(static_cast<int>(report * 100.f))));
    }
    // -3 lies strictly between the bounds, so it counts as short storage and opens the dialog
    // within the call.
    State()->OnUnCompressionAssetProgress(-3.f);
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(26));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

TEST_F(CheckVerTest, VersionListThatCannotBeFetchedLeavesItsTitleAndNoDialog) {
    fs::remove(m_tmp.Path() / "server" / "VersionList.txt");
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return ui::TextScreen::Capture().title == Str(13) || DialogShown(); }, 120.0))
        << Where();
    EXPECT_FALSE(DialogShown());
    // Expected to run out of time: for five more seconds neither a hot start nor a dialog may
    // follow the title.
    EXPECT_FALSE(RunUntil([] { return HotStart() || DialogShown(); }, 5.0));  // it stays there
    EXPECT_EQ(ui::TextScreen::Capture().title, Str(13));
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_FALSE(platform::Application::IsQuitRequested());
}

TEST_F(CheckVerTest, WithoutAResourceRecordThePublishedBuildGoesStraightToTheHotStart) {
    StartServer();
    const std::string text = SampleUpdateIni();
    const std::size_t start = text.find("[ResVer]");
    // Joins the text before [ResVer] to the text from [UpdateRule] on, so whatever stands between
    // the two headings goes as well. This relies on [ResVer] coming first; without an [UpdateRule]
    // heading substr would throw.
    WriteUpdateIni(text.substr(0, start) + text.substr(text.find("[UpdateRule]")));
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_TRUE(HotStart());
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");  // the shipped archive only
}

TEST_F(CheckVerTest, NoNetworkAtEntryOffersOnlyQuitting) {
    LaunchUnpublished();
    ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
    platform::Application::SetInternetReachability(platform::NetworkReachability::NotReachable);
    // The start-up above needed the network, so the loss is staged afterwards and the state is
    // entered a second time. The dialog must be there when the call returns.
    State()->EnterState();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(21));
    ASSERT_EQ(Dialog()->buttons.size(), 1u);
    EXPECT_EQ(Dialog()->buttons.front(), Str(22));
    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

// ---- the members the game logic may call ----------------------------------------------

TEST_F(CheckVerTest, GameLogicAnswersTheSizeQuestionWithTheNetworkAnswers) {
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    ASSERT_EQ(Dialog()->title, Str(15));
    // Gives the answer straight to the state, without pressing the dialog's button, and the update
    // must run to its end just the same.
    State()->_DGUpdateResNetwork_Yes(std::nullopt);
    ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    EXPECT_FALSE(platform::Application::IsQuitRequested());

    // The refusal quits even now, with the update finished and the question long answered.
    State()->_DGUpdateResNetwork_No(std::nullopt);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

TEST_F(CheckVerTest, AWholeUpdateCompletedTakesTheRemoteVersionOrShowsItsError) {
    // The size question holds the real download back, so the completions reported by hand below
    // are the only ones.
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    // A text that is not empty counts as failure: it becomes the title, and both the version and
    // the state stay as they were.
    State()->OnUpdateRes_Completed("the server went away", {});
    EXPECT_EQ(ui::TextScreen::Capture().title, "the server went away");
    EXPECT_TRUE(Record("##OnUpdateRes_Completed _szError = the server went away"));
    EXPECT_FALSE(HotStart());
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");

    // An empty text means success. The version jumps to the remote one, although no step was
    // downloaded here, so it comes from the check and not from the files.
    State()->OnUpdateRes_Completed("", {});
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    EXPECT_TRUE(m_console.Has(platform::LogType::Log, "EventName:EndDownLoad"));
    EXPECT_TRUE(HotStart());
    EXPECT_EQ(ui::TextScreen::Capture().title, Str(29));
}

TEST_F(CheckVerTest, TryToUpdateILDllIsTheResourceUpdateOfAPublishedBuild) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(HotStart());
    State()->TryToUpdateILDll();
    EXPECT_EQ(ui::TextScreen::Capture().title, Str(11));  // the version list is asked for again
    // The server counts from its start: the first request came from the start-up, the second from
    // this call.
    ASSERT_TRUE(RunUntil([this] { return m_server->RequestCount("/VersionList.txt") == 2; }, 60.0));
    // HotStart() was already true before the call, so it could not show that the second pass has
    // ended. The title can, because it changed to Str(11) in between.
    ASSERT_TRUE(RunUntil([] { return ui::TextScreen::Capture().title == Str(29); }, 60.0)) << Where();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
}

TEST_F(CheckVerTest, IsDataNetworkOnlyOnTheCarriersNetwork) {
    using platform::NetworkReachability;
    const std::pair<NetworkReachability, bool> rows[] = {
        {NetworkReachability::ReachableViaCarrierDataNetwork, true},
        {NetworkReachability::ReachableViaLocalAreaNetwork, false},
        {NetworkReachability::NotReachable, false},
    };
    for (const auto& [reachability, expected] : rows) {
        // Adds the network kind to a failure message, since the rows share one assertion.
        SCOPED_TRACE(static_cast<int>(reachability));
        platform::Application::SetInternetReachability(reachability);
        EXPECT_EQ(CInitState_CheckVer::IsDataNetwork(), expected);
    }
}

// The package of the offer is 2.5 MB; the speed is the package bytes gained
// between samples a second apart.
TEST_F(CheckVerTest, DownloadSpeedIsSampledOnceASecondFromThePackageSize) {
    StartServer();
    WriteUpdateIni(UpdateIniWithApk("2.0.0-http://" + Host() +
                                    "/Preflight.apk-Preflight.apk-2.0.0-2.5M-00000000000000000000000000000000-Android"));
    LaunchPublished();
    // The open offer keeps the state waiting, so the progress values below are the only ones it
    // sees.
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    CInitState_CheckVer& state = *State();
    // Moves the clock first and then runs one frame, so that the player takes up the new time
    // before the speed is asked for.
    const auto advance = [this](double seconds) {
        m_clock->Advance(seconds);
        m_player.RunFrame();
    };
    // 2.5 MB in bytes: 2.5 * 1024 * 1024.
    const std::int64_t package = 2621440;
    // How long the start-up took depends on the server; a second on makes the
    // first call a sample whatever it was. The steps past a second keep clear
    // of float rounding at exactly one second.
    advance(1.0);
    EXPECT_EQ(state.GetDownloadSpeed(0.f), "");  // the first sample: nothing gained yet
    advance(0.5);
    EXPECT_EQ(state.GetDownloadSpeed(0.5f), "");  // within the second: the last sample's speed
    advance(0.55);
    // 1.05 seconds after the first sample a new one is due: progress went from 0 to 0.5, a gain of
    // 1310720 bytes.
    EXPECT_EQ(state.GetDownloadSpeed(0.5f), ALCommonUtility::ShowLength(package / 2, true));
    advance(0.2);
    // Only 0.2 seconds on, so the last speed is repeated and the 0.9 is not kept as a base for the
    // next sample.
    EXPECT_EQ(state.GetDownloadSpeed(0.9f), ALCommonUtility::ShowLength(package / 2, true));
    advance(1.05);
    // 1.25 seconds after the last sample, the gain is measured from 0.5 and not from 0.9: 0.75 -
    // 0.5 is a quarter of the package, 655360 bytes.
    EXPECT_EQ(state.GetDownloadSpeed(0.75f), ALCommonUtility::ShowLength(package / 4, true));
}

// ---- lifetimes --------------------------------------------------------------------------

// The game logic may replace state 1 while a dialog or an update step still
// holds the old state's callbacks; they must not reach it.
TEST_F(CheckVerTest, CallbacksOfAReplacedStateAreDropped) {
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    // The new state takes the old one's place while the dialog is still on screen with the old
    // callbacks. Closing that dialog would otherwise quit, as an earlier test shows.
    Core().SetIInitState(EM_GameState::emState_CheckVer, std::make_shared<CInitState_CheckVer>());
    ASSERT_NO_FATAL_FAILURE(PressClose());
    EXPECT_FALSE(platform::Application::IsQuitRequested());
}

// The package-download error dialog offers to repeat the unit that gave up:
// Retry starts it again and it completes; a unit the download front dropped
// while the dialog waited is not called.
class PackageErrorDialogTest : public CheckVerTest {
protected:
    // Opens the error dialog for a unit that stays the caller's, so the caller decides whether it
    // outlives the dialog. The hot start is awaited first, so the start-up's own dialogs and
    // downloads are out of the way.
    void ShowErrorFor(SingleUWRDownloadUnit& unit) {
        StartServer();
        WriteServerFile("Preflight.apk", "package bytes");
        WriteUpdateIni(SampleUpdateIni());
        LaunchPublished();
        ASSERT_TRUE(RunUntil(HotStart, 120.0)) << Where();
        // Address and target are set before the error is reported, because Retry starts the unit
        // again with what it holds.
        unit.m_szRemoteUrl = "http://" + Host() + "/Preflight.apk";
        unit.m_szLocalPath = (m_tmp.Path() / "Preflight.apk").string();
        State()->OnUpdateApp_Error(unit);
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(Dialog()->text, Str(106));
    }
};

TEST_F(PackageErrorDialogTest, RetryRepeatsTheUnitAndItCompletes) {
    SingleUWRDownloadUnit unit;
    ASSERT_NO_FATAL_FAILURE(ShowErrorFor(unit));
    Press(0);
    EXPECT_FALSE(platform::Application::IsQuitRequested());
    ASSERT_TRUE(RunUntil([&] {
        // The test made this unit itself, so it also has to drive it: each look at the condition
        // moves the download on.
        unit.Update();
        return unit.IsCompleted();
    }, 20.0));
    EXPECT_EQ(testsupport::ReadText(unit.m_szLocalPath), "package bytes");
}

TEST_F(PackageErrorDialogTest, RetryOfADroppedUnitDoesNothing) {
    // Held by pointer so that the test can end the unit's life while the dialog is still open.
    auto unit = std::make_unique<SingleUWRDownloadUnit>();
    ASSERT_NO_FATAL_FAILURE(ShowErrorFor(*unit));
    unit.reset();
    Press(0);  // a use after free before the unit's token was kept
    EXPECT_FALSE(platform::Application::IsQuitRequested());
    EXPECT_EQ(m_server->RequestCount("/Preflight.apk"), 0);
}

TEST_F(CheckVerTest, AnUpdateStepOfAReplacedStateIsNotApplied) {
    StartMobileDataUpdate(kUpdateTotal - 1);
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    State()->_DGUpdateResNetwork_Yes(std::nullopt);
    Core().SetIInitState(EM_GameState::emState_CheckVer, std::make_shared<CInitState_CheckVer>());
    // Waits until the archive has really been asked for. Without this, the unchanged version below
    // could simply mean that no step was ever under way.
    ASSERT_TRUE(RunUntil([this] { return m_server->RequestCount("/ab_ad/Res/1.0.1.zip") > 0; }, 60.0));
    // Gives the running step time to finish; its result must then be dropped, leaving 1.0.0 and no
    // hot start.
    RunUntil([] { return false; }, 10.0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_FALSE(HotStart());
}

// The application core: the application-id table, the build settings by
// name, the per-frame step and the game logic's switches.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DevServer.h"
#include "channel/BaseChannel_HybridPre.h"
#include "platform/MoviePlayer.h"
#include "platform/Screen.h"
#include "startup/AppIdTable.h"
#include "startup/CInitState_CheckVer.h"
#include "startup/CoreFixture.h"
#include "update/ABUpdateManager.h"
#include "bundle/ABCreateObject.h"
#include "bundle/ABLoadMgr.h"
#include "bundle/ABLoadResource.h"

namespace {

using P = emPlatformType;
using L = EM_Language;
using S = EM_GameState;

// Text counted in the records to tell how often the core reported its channel set-up: twice for an
// id in the table, three times for one that matches nothing.
constexpr const char* kChannelLine = "CAppCore InitChannelAll";

// A state that counts the calls the core makes and may leave as soon as it is entered.
struct FakeState : IInitState {
    explicit FakeState(bool leaveOnEnter = false) : m_bLeaveOnEnter(leaveOnEnter) {}
    void EnterState() override {
        IInitState::EnterState();
        ++enters;
        // Calls the base version, not the override below, so leaving on entry does not raise
        // `leaves`. That counter holds only the leaves asked for from outside.
        if (m_bLeaveOnEnter) IInitState::LeaveState();
    }
    void LeaveState() override {
        IInitState::LeaveState();
        ++leaves;
    }
    // Only counts: a fake never leaves on its own during an update, so a test decides when the
    // core may go on.
    void Update() override { ++updates; }

    int enters = 0, leaves = 0, updates = 0;
    bool m_bLeaveOnEnter;
};

}  // namespace

// Each row sets the identifier, builds a core from the same scene values and takes it down again,
// so what the table does to the three settings shows on its own. For "com.quill.gest.kr" the
// scene's GM, ZEVME and Thai become ZEVXM, ZEVXM_KR and Korean. The ids with a capital ZH or a
// trailing blank match nothing: the comparison is exact.
TEST_F(CoreFixture, ApplicationIdSetsChannelPayChannelAndLanguage) {
    struct Row {
        std::string id;
        P channel, pay;
        L language;
        int channelLines;
    };
    // The scene's values, which ids outside the table keep.
    const CAppCoreSettings scene = [] {
        // GM and Thai appear in no row that the table changes, so a row still showing them proves
        // that its settings were left alone.
        CAppCoreSettings s;
        s._Channel = P::emPlatformType_GM;
        s._Channel_Pay = P::ZEVME;
        s._LANGUAGE_ = L::Thai;
        return s;
    }();
    const Row rows[] = {
        {"com.marl.gest", P::ZEVNA, P::ZEVNA, L::English, 2},
        {"com.marl.gest.zh", P::ZEVXM, P::ZEVXM, L::English, 2},
        {"com.marl.gest.one", P::ZEVXM, P::ZEVXM, L::Korean, 2},
        {"com.quill.gest.na", P::ZEVNA, P::ZEVNA, L::English, 2},
        {"com.quill.gest.kr", P::ZEVXM, P::ZEVXM_KR, L::Korean, 2},
        {"com.ondrel.qg", P::ZEVNA_I, P::ZEVNA_I, L::English, 2},
        {"com.ondrel.qg.zh", P::ZEVXM_I, P::ZEVXM_I, L::English, 2},
        {"com.ondrel.qg.kr", P::ZEVXM_I, P::ZEVXM_KR_I, L::Korean, 2},
        {"com.vizure.quill.sea", P::ZEVNA, P::ZEVSEA, L::English, 2},
        {"com.vizure.quill.eur", P::ZEVNA, P::ZEVEUR, L::English, 2},
        {"com.vizure.quill.mena", P::ZEVNA, P::ZEVME, L::English, 2},
        {"com.vizure.quill.jp", P::ZEVNA, P::ZEVNA, L::English, 2},
        {"com.vizure.gest.sea", P::ZEVNA_I, P::ZEVSEA_I, L::English, 2},
        {"com.vizure.gest.eur", P::ZEVNA_I, P::ZEVEUR_I, L::English, 2},
        {"com.vizure.gest.mena", P::ZEVNA_I, P::ZEVME_I, L::English, 2},
        {"com.vizure.gest.jp", P::ZEVNA_I, P::ZEVNA_I, L::English, 2},
        {"com.quill.tk.zenn", P::ZUVEZ, P::ZUVEZ, L::Traditional, 2},
        // Listed, keeps the scene's values, no extra line.
        {"com.vemmo.plo", P::emPlatformType_GM, P::ZEVME, L::Thai, 2},
        // No match: the scene's values and the line once more.
        {"", P::emPlatformType_GM, P::ZEVME, L::Thai, 3},
        {"com.marl.gest.ZH", P::emPlatformType_GM, P::ZEVME, L::Thai, 3},
        {"com.marl.gest ", P::emPlatformType_GM, P::ZEVME, L::Thai, 3},
    };
    // 17 ids that change the settings plus the one that is listed but keeps them; the last three
    // rows are not in the table. A new table entry needs a row above and a new count here.
    EXPECT_EQ(AppIdChannelTable().size(), 18u);
    for (const Row& row : rows) {
        SCOPED_TRACE("id '" + row.id + "'");
        platform::Application::SetIdentifier(row.id);
        // Emptied for each id, so the count below sees only the lines of this round's core.
        m_records.clear();
        // Put back to the system setting first, so the NeverSleep expected below can come only
        // from the new core.
        platform::Screen::SetSleepTimeout(platform::SleepTimeout::SystemSetting);
        CAppCore* core = MakeCore(scene);
        EXPECT_EQ(platform::Screen::sleepTimeout(), platform::SleepTimeout::NeverSleep);
        EXPECT_EQ(core->_Channel, row.channel);
        EXPECT_EQ(core->_Channel_Pay, row.pay);
        EXPECT_EQ(core->_LANGUAGE_, row.language);
        EXPECT_TRUE(core->bInitChannelAll());
        EXPECT_EQ(CountRecords(kChannelLine), row.channelLines);
        // The update manager is attached to the core's own object at creation.
        ASSERT_NE(ABUpdateManager::Inst(), nullptr);
        EXPECT_EQ(ABUpdateManager::Inst()->GetGameObject(), core->GetGameObject());
        // So are the bundle loader and the two components it brings.
        ASSERT_NE(ABLoadResource::Inst(), nullptr);
        EXPECT_EQ(ABLoadResource::Inst()->GetGameObject(), core->GetGameObject());
        EXPECT_EQ(core->GetComponent<ABLoadMgr>(), ABLoadMgr::Inst());
        EXPECT_EQ(core->GetComponent<ABCreateObject>(), ABCreateObject::Inst());
        EXPECT_NE(ABLoadMgr::Inst(), nullptr);
        EXPECT_NE(ABCreateObject::Inst(), nullptr);
        // Destroy only marks the object and DestroyMarked frees it. The core and the components on
        // its object must have cleared their singletons by then, or the next round would meet the
        // instances of this one.
        platform::Object::Destroy(core->GetGameObject());
        platform::Object::DestroyMarked();
        EXPECT_EQ(CAppCore::Inst(), nullptr);
        EXPECT_EQ(ABUpdateManager::Inst(), nullptr);
        EXPECT_EQ(ABLoadResource::Inst(), nullptr);
        EXPECT_EQ(ABLoadMgr::Inst(), nullptr);
        EXPECT_EQ(ABCreateObject::Inst(), nullptr);
    }
}

TEST_F(CoreFixture, ChannelLineNamesTheEnumerationMembers) {
    platform::Application::SetIdentifier("com.quill.gest.kr");
    MakeCore();
    const std::string last = m_records.back();
    // The blank after the name is part of the search: without it "_Channel=ZEVXM" would also be
    // found in "_Channel=ZEVXM_I".
    EXPECT_NE(last.find("_Channel=ZEVXM "), std::string::npos) << last;
    EXPECT_NE(last.find("_Channel_Pay=ZEVXM_KR "), std::string::npos) << last;
    EXPECT_NE(last.find("_LANGUAGE_=Korean"), std::string::npos) << last;
}

// Naming and parsing are checked as inverses on the same rows. A value without a member, such as
// 42, is named by its number and parsed back from it. A web channel's name carries its number,
// with 30 accepted and 31 refused, and the lower-case "zevna" shows that case counts.
TEST(emPlatformTypeNames, NamesAndParsesMembersAndWebChannels) {
    const std::pair<emPlatformType, std::string> rows[] = {
        {P::GF, "GF"},
        {P::ZEVXM_KR_I, "ZEVXM_KR_I"},
        {P::ZEVXM_WEBGL, "ZEVXM_WEBGL"},
        {ZEVXM_WEBGL_N(30), "ZEVXM_WEBGL_30"},
        {P::ZEVXM_WEBGL_END, "ZEVXM_WEBGL_END"},
        {P::emPlatformType_GM, "emPlatformType_GM"},
        {static_cast<P>(42), "42"},
    };
    for (const auto& [value, name] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(emPlatformTypeName(value), name);
        EXPECT_EQ(ParseemPlatformType(name), value);
    }
    EXPECT_EQ(ParseemPlatformType("ZEVXM_WEBGL_31"), std::nullopt);
    EXPECT_EQ(ParseemPlatformType("zevna"), std::nullopt);
}

// Each row sets one field by name on fresh settings. `ok` is the expected return value and `holds`
// looks at the field afterwards; after a refusal it must still have its default, so "2x" returns
// false and leaves _FONTSIZEOFFSET_ at 0 rather than 2. Language and channel take a member's name
// or its number: "2" gives English. The last row is refused because its name differs from the
// field's spelling, _APPVERTION_.
TEST(CAppCoreSettingsByName, SetsEachKindAndRefusesWhatDoesNotParse) {
    struct Row {
        std::string name, value;
        bool ok;
        std::function<bool(const CAppCoreSettings&)> holds;
    };
    const Row rows[] = {
        {"_UPDATEINIURL_", "127.0.0.1:8080/res", true, [](auto& s) { return s._UPDATEINIURL_ == "127.0.0.1:8080/res"; }},
        {"_OnlyPararm", "", true, [](auto& s) { return s._OnlyPararm.empty(); }},
        {"_PUBLISH_", "true", true, [](auto& s) { return s._PUBLISH_; }},
        {"_URLFROMWEB_", "1", true, [](auto& s) { return s._URLFROMWEB_; }},
        {"_URLFROMWEB_", "yes", false, [](auto& s) { return !s._URLFROMWEB_; }},
        {"_LANGUAGE_", "Korean", true, [](auto& s) { return s._LANGUAGE_ == L::Korean; }},
        {"_LANGUAGE_", "2", true, [](auto& s) { return s._LANGUAGE_ == L::English; }},
        {"_FONTSIZEOFFSET_", "-2", true, [](auto& s) { return s._FONTSIZEOFFSET_ == -2; }},
        {"_FONTSIZEOFFSET_", "2x", false, [](auto& s) { return s._FONTSIZEOFFSET_ == 0; }},
        {"_Area_", "trask", true, [](auto& s) { return s._Area_ == EMIssuArea::trask; }},
        {"_Area_", "7", false, [](auto& s) { return s._Area_ == EMIssuArea::Null; }},
        {"_Channel", "ZEVNA_I", true, [](auto& s) { return s._Channel == P::ZEVNA_I; }},
        {"_Channel_Pay", "10008", true, [](auto& s) { return s._Channel_Pay == P::ZEVEUR; }},
        {"_APPVERSION_", "1.0", false, [](auto& s) { return s._APPVERTION_ == "0.00.00.00"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + "=" + row.value);
        CAppCoreSettings settings;
        EXPECT_EQ(SetCAppCoreSetting(settings, row.name, row.value), row.ok);
        EXPECT_TRUE(row.holds(settings));
    }
}

// Without a core the static getters fall back to nothing, false or GF, but UPDATEINIURL raises, as
// it has no fallback. Once a core is made, the same getters, TCFC and the start-up seam all report
// that core's settings.
TEST_F(CoreFixture, StaticReadsWithoutACore) {
    EXPECT_EQ(CAppCore::APPVERSION(), std::nullopt);
    EXPECT_FALSE(CAppCore::IsInDemo());
    EXPECT_EQ(CAppCore::Channel(), P::GF);
    EXPECT_THROW(CAppCore::UPDATEINIURL(), CheckException);

    CAppCoreSettings settings;
    settings._APPVERTION_ = "1.02.03.04";
    settings._Channel_Pay = P::ZEVSEA;
    settings._Area_ = EMIssuArea::vo;
    MakeCore(settings);
    EXPECT_EQ(CAppCore::APPVERSION(), "1.02.03.04");
    EXPECT_EQ(CAppCore::ChannelPay(), P::ZEVSEA);
    EXPECT_EQ(TCFC::_EmIssuArea(), EMIssuArea::vo);
    EXPECT_EQ(StartupSeams::AppCore()->channelPay, P::ZEVSEA);
}

// A started core; its network never comes, so the start-up waits in state 0.
class CoreStepTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Restart();
    }

    // Replaces the core. The old object is freed before the new one is made, so two cores never
    // exist together, and one frame then runs the new core's Start. SetUp calls it with default
    // settings; a test calls it again when it needs other settings or an untouched state table.
    void Restart(const CAppCoreSettings& settings = {}) {
        if (m_core) {
            platform::Object::Destroy(m_core->GetGameObject());
            platform::Object::DestroyMarked();
        }
        m_core = MakeCore(settings);
        Frames(1);  // Start: storage, folders, state table, state 0 entered
        ASSERT_TRUE(m_core->InitSuc());
    }

    // Puts a fake into a slot and returns a shared pointer, so the test can read the counters
    // while the core drives the state. Installing does not enter the state: a fake placed in the
    // current slot has to be entered by hand if the test needs that.
    std::shared_ptr<FakeState> Install(S slot, bool leaveOnEnter) {
        auto state = std::make_shared<FakeState>(leaveOnEnter);
        m_core->SetIInitState(slot, state);
        return state;
    }

    // Fakes in every slot; those before `target` leave as soon as they are
    // entered, so with the gate open `target` is current after as many frames.
    std::array<std::shared_ptr<FakeState>, CAppCore::kStateSlots> Reach(S target) {
        std::array<std::shared_ptr<FakeState>, CAppCore::kStateSlots> fakes;
        for (int slot = 0; slot < CAppCore::kStateSlots; ++slot) {
            // For the target Demo, slots 0 and 1 leave on entry while slots 2 and up stay, so the
            // walk stops at Demo.
            fakes[slot] = Install(static_cast<S>(slot), slot < static_cast<int>(target));
        }
        fakes[0]->EnterState();  // stands in for the entered state 0
        // Opens the review-mode gate. Without this the core would remain in state 0 however many
        // frames follow. The walk then takes one frame per state: two for Demo, none for Logo.
        m_core->dgDownLoadAtuditModeFileOver(std::nullopt);
        Frames(static_cast<int>(target));
        EXPECT_EQ(m_core->CurState(), target);
        return fakes;
    }

    CAppCore* m_core = nullptr;
};

// SetUp already ran Start without a network. Reading the configuration therefore failed and was
// logged once, yet the folders exist, the state table is filled and state 0 is current.
TEST_F(CoreStepTest, StartMakesTheFoldersAndGoesOnWhenTheConfigurationFails) {
    EXPECT_TRUE(XTFile::ExistDirectory(AppPath::AssetbundleLocal()));
    EXPECT_TRUE(XTFile::ExistDirectory(AppPath::LogPath()));
    EXPECT_TRUE(XTFile::ExistDirectory(AppPath::ConfigPath()));
    EXPECT_EQ(CountRecords("尝试在最前的地方 来读取Config  失败"), 1);
    EXPECT_EQ(m_core->CurState(), S::emState_Logo);
    EXPECT_TRUE(Config_HybridPre::Inst().MultiPlay);
    // Slot 1 must hold the real version-check state here, since this test installs no fakes.
    EXPECT_NE(dynamic_cast<CInitState_CheckVer*>(m_core->GetInitState(S::emState_CheckVer)), nullptr);
    EXPECT_EQ(platform::Time::TargetFrameRate(), 30);
    EXPECT_EQ(platform::Screen::sleepTimeout(), platform::SleepTimeout::NeverSleep);
}

TEST_F(CoreStepTest, LeftStateWaitsForTheReviewModeGateThenOneAdvancePerFrame) {
    // Logo and Login stay until told to leave, while CheckVer and Demo leave on entry. Once the
    // gate opens, the core therefore passes through the middle two and comes to rest in Login.
    auto logo = Install(S::emState_Logo, false);
    auto checkVer = Install(S::emState_CheckVer, true);
    auto demo = Install(S::emState_Demo, true);
    auto login = Install(S::emState_Login, false);
    logo->LeaveState();

    Frames(3);  // left, but the review-mode fetch is not over
    EXPECT_EQ(m_core->CurState(), S::emState_Logo);
    // A state that has been left is still updated on each frame for as long as it is the current
    // one.
    EXPECT_EQ(logo->updates, 3);

    m_core->dgDownLoadAtuditModeFileOver(std::nullopt);
    EXPECT_TRUE(Config_HybridPre::Inst().AtuditModeFileOver);
    // Login is listed twice on purpose. The third frame enters it and the fourth shows that the
    // core stays. Only that fourth frame updates it, because the frame that enters a state does
    // not update it as well, hence the single update expected at the end.
    const S expected[] = {S::emState_CheckVer, S::emState_Demo, S::emState_Login, S::emState_Login};
    for (const S state : expected) {
        Frames(1);
        EXPECT_EQ(m_core->CurState(), state);
    }
    EXPECT_EQ(logo->leaves, 1);  // the left state is not left again
    EXPECT_EQ(checkVer->enters, 1);
    EXPECT_EQ(demo->enters, 1);
    EXPECT_EQ(login->enters, 1);
    EXPECT_EQ(login->updates, 1);
}

TEST_F(CoreStepTest, LeftStateWithAnEmptyNextSlotStaysAndSaysSoOnce) {
    auto fakes = Reach(S::emState_Demo);
    m_core->SetIInitState(S::emState_Login, nullptr);
    fakes[2]->LeaveState();
    // Taken after the state is left, so only errors raised by the three frames count. Each of them
    // finds the next slot empty, but only one may report it.
    const int errors = m_console.Count(platform::LogType::Error);
    Frames(3);
    EXPECT_EQ(m_core->CurState(), S::emState_Demo);
    EXPECT_EQ(m_console.Count(platform::LogType::Error), errors + 1);
}

// Each row walks a restarted core to `from`, makes one switch call and runs no frame afterwards,
// so only the call's direct effect is seen. StartDemo in CheckVer just leaves that state and the
// advance is left to a later frame, whereas StartLogin leaves it and enters Login at once.
// ForceLoginStateWithOutEnter makes Login current and sets its step to Enter without calling
// EnterState, hence 0 enters with step Enter. In other states the calls change nothing.
TEST_F(CoreStepTest, SwitchesActOnlyInTheirState) {
    using Step = IInitState::EM_StateStep;
    struct Row {
        const char* name;
        S from;
        void (CAppCore::*call)();
        S to;
        int checkVerLeaves, demoLeaves, loginEnters;
        Step loginStep;  // the login slot's step starts at Leave
    };
    const Row rows[] = {
        {"StartDemo in CheckVer", S::emState_CheckVer, &CAppCore::StartDemo, S::emState_CheckVer, 1, 0, 0, Step::emStateStep_Leave},
        {"StartDemo in Demo", S::emState_Demo, &CAppCore::StartDemo, S::emState_Demo, 0, 0, 0, Step::emStateStep_Leave},
        {"StartLogin in CheckVer", S::emState_CheckVer, &CAppCore::StartLogin, S::emState_Login, 1, 0, 1, Step::emStateStep_Enter},
        {"StartLogin in Logo", S::emState_Logo, &CAppCore::StartLogin, S::emState_Logo, 0, 0, 0, Step::emStateStep_Leave},
        {"QuitDemo in Demo", S::emState_Demo, &CAppCore::QuitDemo, S::emState_Demo, 0, 1, 0, Step::emStateStep_Leave},
        {"QuitDemo in CheckVer", S::emState_CheckVer, &CAppCore::QuitDemo, S::emState_CheckVer, 0, 0, 0, Step::emStateStep_Leave},
        {"Force in Demo", S::emState_Demo, &CAppCore::ForceLoginStateWithOutEnter, S::emState_Login, 0, 0, 0, Step::emStateStep_Enter},
        {"Force in CheckVer", S::emState_CheckVer, &CAppCore::ForceLoginStateWithOutEnter, S::emState_CheckVer, 0, 0, 0, Step::emStateStep_Leave},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        auto fakes = Reach(row.from);
        // Gives the step a known start, so that Enter after the call can come only from the
        // switch.
        fakes[3]->m_emStateStep = Step::emStateStep_Leave;
        // Compared as differences below, so anything counted on the walk to `from` stays out of
        // the result.
        const int checkVerLeaves = fakes[1]->leaves, demoLeaves = fakes[2]->leaves;
        (m_core->*row.call)();
        EXPECT_EQ(m_core->CurState(), row.to);
        EXPECT_EQ(fakes[1]->leaves - checkVerLeaves, row.checkVerLeaves);
        EXPECT_EQ(fakes[2]->leaves - demoLeaves, row.demoLeaves);
        EXPECT_EQ(fakes[3]->enters, row.loginEnters);
        EXPECT_EQ(fakes[3]->m_emStateStep, row.loginStep);
        EXPECT_EQ(m_core->IsDemo(), row.to == S::emState_Demo);
    }
}

// LeaveState_Hybrid looks at the type of the current state. In state 0 it finds a fake and leaves
// it alone; in state 1 it finds the real CInitState_CheckVer and ends it. Only slot 0 is replaced
// for that reason.
TEST_F(CoreStepTest, LeaveStateHybridEndsOnlyTheVersionCheckState) {
    Install(S::emState_Logo, false)->EnterState();
    m_core->LeaveState_Hybrid();  // state 0 is no CInitState_CheckVer
    EXPECT_FALSE(m_core->GetInitState(S::emState_Logo)->IsLeave());

    // State 0 has to be left by hand, as the call above did not do it. With the gate open as well,
    // the next frame enters state 1.
    m_core->GetInitState(S::emState_Logo)->LeaveState();
    m_core->dgDownLoadAtuditModeFileOver(std::nullopt);
    Frames(1);
    ASSERT_EQ(m_core->CurState(), S::emState_CheckVer);
    EXPECT_EQ(CountRecords(CInitState_CheckVer::kEnterLog), 1);
    IInitState* checkVer = m_core->GetInitState(S::emState_CheckVer);
    EXPECT_FALSE(checkVer->IsLeave());
    m_core->LeaveState_Hybrid();
    EXPECT_TRUE(checkVer->IsLeave());
}

// emState_End lies past the last slot. The setter raises for it, while the getter answers with
// null, so a caller of the getter has to check the result.
TEST_F(CoreStepTest, SetIInitStateRefusesANumberWithoutASlot) {
    EXPECT_THROW(m_core->SetIInitState(S::emState_End, std::make_shared<FakeState>()), CheckException);
    EXPECT_EQ(m_core->GetInitState(S::emState_End), nullptr);
}

TEST_F(CoreFixture, PlayMovieCallsBackAfterFourEndsOfFrame) {
    CAppCore* core = MakeCore();
    // The play count is a running total that earlier tests may have raised, so only the difference
    // is compared.
    const int played = platform::Handheld::PlayCount();
    int finished = 0;
    core->PlayMovie([&] { ++finished; });
    EXPECT_EQ(platform::Handheld::PlayCount(), played + 1);
    EXPECT_EQ(platform::Handheld::LastMovie(), "kaichang.mp4");
    // Three frames are one end of frame short of the four. The next two go past the fourth, which
    // also shows that the callback runs once and not again on the fifth.
    Frames(3);
    EXPECT_EQ(finished, 0);
    Frames(2);
    EXPECT_EQ(finished, 1);
}

TEST_F(CoreFixture, ForceQuitQuits) {
    MakeCore()->ForceQuit(std::nullopt);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_TRUE(m_console.Has(platform::LogType::Log, "ForceQuit"));
}

// StartLogin has to check the login slot before it leaves the current state. If it left first, the
// exception would come with state 1 already ended; the zero leaves and the unchanged state rule
// that out.
TEST_F(CoreStepTest, SwitchIntoAnEmptyLoginSlotRaisesAndChangesNothing) {
    auto fakes = Reach(S::emState_CheckVer);
    m_core->SetIInitState(S::emState_Login, nullptr);
    EXPECT_THROW(m_core->StartLogin(), CheckException);
    EXPECT_EQ(m_core->CurState(), S::emState_CheckVer);
    EXPECT_EQ(fakes[1]->leaves, 0);
}

// State 1's version check is a routine of the channel component that runs on
// the core's object; it ends with the channel. Here every answer of the
// server stalls, so the check is still waiting when the channel goes and
// would reach its (freed) channel once its 10 seconds are up.
TEST_F(CoreStepTest, VersionCheckOfADestroyedChannelNeverResumes) {
    devserver::DevServerOptions options;
    options.root = m_tmp.Path();
    options.faults = {devserver::ParseFaultRule("*:stall-after=0")};
    // The server has to live through the frames below: if it were gone, requests could fail
    // instead of stalling, and the check might end before the channel does.
    devserver::DevServer server(std::move(options));
    const std::string client = std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/client/";
    // Set before Restart, because the new core already reads its configuration in its first frame.
    UseFolders(client + "Data", client + "StreamingAssets");
    CAppCoreSettings settings;
    settings._UPDATEINIURL_ = settings._WebServiceURL_ = "127.0.0.1:" + std::to_string(server.Start());
    Restart(settings);
    // Turned on only after Restart, so the core starts without a network as in the other tests and
    // the version check is the one that meets the stalling server.
    platform::Application::SetInternetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Install(S::emState_Logo, true)->EnterState();
    m_core->dgDownLoadAtuditModeFileOver(std::nullopt);
    Frames(1);  // state 1 entered: the check waits for "Update.ini"
    ASSERT_EQ(m_core->CurState(), S::emState_CheckVer);
    // Makes sure the check has really begun. Otherwise the test would pass with no routine waiting
    // at all.
    ASSERT_GE(CountRecords("##DownLoadVerFile strUrl = "), 1);
    BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    ASSERT_NE(channel, nullptr);

    // Only the channel component goes; the core and its object stay alive. The routine therefore
    // has to end with the channel and cannot rely on the object's own end.
    platform::Object::Destroy(channel);
    // The two frames add up to 12 seconds. The first alone, 6, is below the limit of 10, so the
    // check cannot time out before the channel is freed.
    Frames(2, 6.0);  // freed at the end of the first; the second is past the check's 10 seconds
    EXPECT_EQ(m_core->CurState(), S::emState_CheckVer);
}

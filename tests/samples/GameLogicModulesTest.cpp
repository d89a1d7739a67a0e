// The sample game logic as the build makes it: its code modules load with
// their names and versions and register their component types, and the
// entry object "LoadResSetIInitState" from the shipped bundles installs the
// game logic's states in the core and ends the version check, after which
// the states' screens move through the core's switches.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bundle/ABLoadPath.h"
#include "channel/CChannelGlobal_Split.h"
#include "hotload/HybridBuildSettings.h"
#include "hotload/IGameLogicContract.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/ResourceLoadManager.h"
#include "platform/AssetBundle.h"
#include "platform/HotRuntime.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/TextEncoding.h"
#include "startup/CAppCore.h"
#include "support/FileContents.h"
#include "support/StartupFixture.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"

namespace {

namespace fs = std::filesystem;
using platform::HotRuntime;
using S = EM_GameState;

// These paths are built from one another, so their order matters: objects at namespace scope in
// one file are initialised from top to bottom, and each path needs the one it extends to exist
// already.
const fs::path kSamples = PREFLIGHT_SAMPLE_BUILD_DIR;
const fs::path kModules = kSamples / "gamelogic";
const fs::path kPlugInA = kModules / "A/GameLogic.FirstPass.dll.bytes";
const fs::path kMainA = kModules / "A/GameLogic.dll.bytes";
const fs::path kMainB = kModules / "B/GameLogic.dll.bytes";

// Hands the runtime the module's bytes with the file path as a second argument. When the metadata
// a module needs has not been loaded, LoadAssembly throws CodeModuleError, so tests call
// LoadMetadata first.
std::shared_ptr<platform::CodeModule> Load(const fs::path& file) {
    return HotRuntime::LoadAssembly(testsupport::ReadBytes(file), file.string());
}

class GameLogicModulesTest : public testsupport::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        // The test works on a copy of Data in the temporary folder, while StreamingAssets is used
        // in place from the build output.
        fs::copy(fs::path(PREFLIGHT_SAMPLE_CONTENT_DIR) / "client/Data", m_tmp.Path() / "Data",
                 fs::copy_options::recursive);
        UseFolders(m_tmp / "Data", kSamples / "client/StreamingAssets");
        const auto names = HybridBuildSettings::AotAssemblyNames();
        // Declaring the images only makes their names known. The metadata is then forgotten, so
        // each test starts without it and has to call LoadMetadata before a game logic module will
        // load.
        HotRuntime::DeclareAotImages({names.begin(), names.end()});
        HotRuntime::ForgetMetadata();
    }
    void TearDown() override {
        StartupFixture::TearDown();  // the package goes first, then its bundles
        platform::AssetBundle::UnloadAllAssetBundles(true);
        // HotRuntime keeps this state outside the fixture, so it is reset here; otherwise the
        // declared images and loaded metadata would carry over into the next test in the process.
        HotRuntime::ForgetMetadata();
        HotRuntime::DeclareAotImages({});
    }

    // Feeds each declared image's own descriptor back to the runtime as bytes. A failed ASSERT_EQ
    // ends this helper at that name and leaves the names after it unloaded.
    static void LoadMetadata() {
        for (const std::string& name : HybridBuildSettings::AotAssemblyNames()) {
            const std::string descriptor = HotRuntime::ImageDescriptor(name);
            ASSERT_EQ(HotRuntime::LoadMetadataForAOTAssembly(
                          std::vector<std::uint8_t>(descriptor.begin(), descriptor.end()),
                          platform::HomologousImageMode::Consistent),
                      platform::LoadImageErrorCode::OK)
                << name;
        }
    }

    void Frame() {
        // The clock moves before the frame runs, so the frame sees the new time. Twenty frames
        // make one second of game time, however long they really take.
        m_clock->Advance(0.05);
        m_player.RunFrame();
    }
    // Frames until `done` holds; bundle loads finish on worker threads, so
    // this waits in real time (up to 10 seconds).
    bool RunUntil(const std::function<bool()>& done) {
        // The limit uses the real clock, not m_clock, because worker threads do not follow
        // simulated time. A condition that already holds runs no frame at all.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) Frame();
        // Asked once more so that a condition met by the last frame before the deadline still
        // counts. The condition may therefore be called again after it has held, and should have
        // no side effects.
        return done();
    }

    // A core whose version check is the current state, as when the hot
    // start's chain has called back.
    CAppCore* CoreInVersionCheck() {
        CAppCore* core = platform::GameObject::Create("CAppCore")->AddComponent<CAppCore>();
        Frame();  // Start: storage, folders, state table, state 0 entered
        // The logo state is told to leave and the audit mode answer is given as empty, both before
        // the next frame, after which the core must be in the version check.
        core->GetInitState(S::emState_Logo)->LeaveState();
        core->dgDownLoadAtuditModeFileOver(std::nullopt);
        Frame();
        // This is EXPECT and not ASSERT because the function returns a value, and a fatal
        // assertion can only be used in a function returning void.
        EXPECT_EQ(core->CurState(), S::emState_CheckVer);
        return core;
    }

    // The channel's version service holds what the sample server's version
    // and notice files say, as after the version check.
    static void ReadSampleVersionFiles() {
        // Both files are parsed into the one service of the channel singleton. The login screen
        // later shows the servers and notices read here, so this must run before that screen is
        // opened.
        VersionService* service = CChannelGlobal_Split::Inst()->Channel();
        ASSERT_NE(service, nullptr);
        for (const char* name : {"Update.ini", "Notice.ini"}) {
            const auto bytes = testsupport::ReadBytes(kSamples / "server/ab_ad" / name);
            ASSERT_TRUE(service->AnalyticVersion(encoding::DecodeByBom(bytes))) << service->LastParseError();
        }
    }

    // The entry object from the shipped bundles (the package in the sample
    // client's mode 3), instantiated once.
    void InstantiateEntry() {
        auto& manager = *Korrin::AssetLoad::AssetLoadManager::Instance();
        bool inited = false;
        manager.OnAssetLoadModuleInited([&inited] { inited = true; });
        // The package becomes ready through frames and worker threads, so frames must keep running
        // until the callback sets the flag. Only then is the prefab loaded, with a call that
        // returns it directly.
        ASSERT_TRUE(RunUntil([&] { return inited; })) << "the asset package never became ready";
        const std::string path = ABLoadPath::ToPackagePath(kGameLogicEntryAsset);
        EXPECT_EQ(path, "assets/loadressetiinitstate.prefab");
        const auto entry = Korrin::ResourceLoad::ResourceLoadManager::Instance().Load<platform::Prefab>(path);
        ASSERT_NE(entry, nullptr) << ::testing::PrintToString(m_console.Texts());
        // Instantiating the prefab is what starts the installation. The states are already in the
        // core when this helper returns, before another frame has run.
        ASSERT_NE(platform::Object::Instantiate(*entry), nullptr);
    }

    static ui::ScreenState Screen() { return ui::TextScreen::Capture(); }
    // Clicks the first visible button with this caption and returns at once, so the loop does not
    // go on to buttons that the click may have removed. A missing caption fails the test.
    static void Press(const std::string& caption) {
        for (ui::UIButton* button : ui::TextScreen::VisibleButtons()) {
            if (button->Caption() == caption) {
                EXPECT_TRUE(button->Click()) << caption;
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption;
    }
    // Counts the screen objects by name through their transforms. One means the previous screen
    // was removed when the next was built; two would mean it was left behind.
    static int ScreenObjects() {
        int count = 0;
        for (const auto* root : platform::Object::FindObjectsOfType<platform::Transform>())
            if (root->GetGameObject()->Name() == "GameLogicScreen") ++count;
        return count;
    }

    // The core at the game logic's demo, with plug-in A and main module B.
    CAppCore* ReachDemo() {
        // The metadata must come before the modules, and the core must be in the version check
        // before the entry object ends it. The last frame then makes the switch to the demo.
        LoadMetadata();
        Load(kPlugInA);
        Load(kMainB);
        CAppCore* core = CoreInVersionCheck();
        ReadSampleVersionFiles();
        InstantiateEntry();
        Frame();
        EXPECT_EQ(core->CurState(), S::emState_Demo);
        return core;
    }
};

TEST_F(GameLogicModulesTest, TheModulesLoadOnlyAfterTheirDescriptorsAndRegisterTheirTypes) {
    try {
        // Runs before LoadMetadata on purpose: the load must throw, and the message must name the
        // missing image.
        Load(kMainA);
        ADD_FAILURE() << "loaded without its descriptors";
    } catch (const platform::CodeModuleError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("needs the metadata of HybridPre"));
    }
    LoadMetadata();
    struct Case {
        fs::path file;
        const char* name;
        const char* version;
        std::vector<const char*> types;
    } cases[] = {
        {kPlugInA, "GameLogic.FirstPass", "A", {"FirstPassVersion"}},
        {kMainA, "GameLogic", "A", {"GameLogicStates", "GameLogicHandOver"}},
        {kMainB, "GameLogic", "B", {"GameLogicStates", "GameLogicHandOver"}},
    };
    // The last two cases share the name GameLogic. After B is loaded, FindModule must return B's
    // module and no longer A's, so the newest load under a name wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto module = Load(c.file);
        EXPECT_EQ(module->Name(), c.name);
        EXPECT_EQ(module->Version(), c.version);
        EXPECT_EQ(HotRuntime::FindModule(c.name), module);
        for (const char* type : c.types) EXPECT_NE(platform::ComponentTypes::Find(type), nullptr) << type;
    }
}

TEST_F(GameLogicModulesTest, TheEntryObjectInstallsTheStatesAndTheDemoShowsTheMainModulesVersion) {
    LoadMetadata();
    Load(kPlugInA);
    // The main module is B while the plug-in is A, so the texts below show which module each
    // version came from; with equal letters a mix-up would go unnoticed.
    Load(kMainB);
    CAppCore* core = CoreInVersionCheck();
    InstantiateEntry();
    for (const S slot : {S::emState_Demo, S::emState_Login, S::emState_Game})
        EXPECT_NE(core->GetInitState(slot), nullptr) << EM_GameStateName(slot);
    // The version check is only marked as finished at this point. The frame below lets the core
    // act on the mark and enter the demo.
    EXPECT_TRUE(core->GetInitState(S::emState_CheckVer)->IsLeave());
    EXPECT_TRUE(m_console.Has(platform::LogType::Log, "GameLogic.FirstPass A is loaded"));

    Frame();
    ASSERT_EQ(core->CurState(), S::emState_Demo);
    const ui::ScreenState screen = Screen();
    EXPECT_EQ(screen.title, "Game logic B \u2014 demo");
    EXPECT_EQ(screen.detail, "Main module GameLogic B, plug-in GameLogic.FirstPass A");
    EXPECT_THAT(screen.buttons, ::testing::ElementsAre("Login", "Quit demo"));
}

TEST_F(GameLogicModulesTest, TheScreensMoveThroughTheCoresSwitchesAndCleanUpBehindThem) {
    CAppCore* core = ReachDemo();
    // The login is entered through a frame here, unlike the demo's Login button, whose test finds
    // the state changed right after the click.
    Press("Quit demo");
    Frame();
    ASSERT_EQ(core->CurState(), S::emState_Login);
    ui::ScreenState screen = Screen();
    EXPECT_EQ(screen.title, "Game logic B \u2014 login");
    // The two servers and two notices come from the files that ReachDemo parsed into the channel's
    // service.
    EXPECT_EQ(screen.detail,
              "Servers: 1 Preflight One 127.0.0.1:9000, 2 Preflight Two 127.0.0.1:9100"
              " | Notices: Resources 1.0.2, Preflight test servers");
    EXPECT_THAT(screen.buttons, ::testing::ElementsAre("Enter game"));
    EXPECT_EQ(ScreenObjects(), 1);

    Press("Enter game");
    Frame();
    ASSERT_EQ(core->CurState(), S::emState_Game);
    screen = Screen();
    EXPECT_EQ(screen.title, "Game logic B \u2014 game");
    // Nothing was chosen on the login screen, so the game runs on the first server of the list.
    EXPECT_EQ(screen.detail, "Playing on Preflight One");
    EXPECT_THAT(screen.buttons, ::testing::ElementsAre("Quit game"));
    EXPECT_EQ(ScreenObjects(), 1);
}

TEST_F(GameLogicModulesTest, TheDemosLoginButtonShowsTheLoginWithoutItsEnterStep) {
    CAppCore* core = ReachDemo();
    Press("Login");
    // Checked before any frame runs: the click itself changes the state. The frame after it must
    // leave one login screen, not add a second.
    EXPECT_EQ(core->CurState(), S::emState_Login);
    Frame();
    const ui::ScreenState screen = Screen();
    EXPECT_EQ(screen.title, "Game logic B \u2014 login");
    EXPECT_THAT(screen.buttons, ::testing::ElementsAre("Enter game"));
    EXPECT_EQ(ScreenObjects(), 1);
}

}  // namespace

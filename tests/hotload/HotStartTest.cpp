// [HotInitManagerSplit] [KorrinSplit] [CInitState_CheckVer] the hot-start
// chain from the package's readiness to the game logic's entry object, the
// package bridge's scene loads, and the loaded code seeing the process's own
// core.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "HotloadFixture.h"
#include "bundle/ShaderHelper.h"
#include "hotload/HotInitManagerSplit.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/AssetUnloadManager.h"
#include "korrin/SceneLoadManager.h"
#include "platform/Console.h"
#include "platform/Scene.h"
#include "startup/CAppCore.h"
#include "startup/CInitState_CheckVer.h"

namespace hotloadtest {
namespace {

using platform::HotRuntime;

// Accepts a routine and drops it unrun. A chain started with this can complete only if it needs no
// later frames, which the tests using it rely on.
platform::Coroutine NoStart(platform::Routine, platform::LifetimeToken) { return {}; }

class HotStartTest : public HotloadTest {
protected:
    std::string Resources() const { return m_tmp / "data/Resources/"; }
    // The package ready in the built-in resources' mode, with a shader list,
    // every code file downloaded, and the entry object naming both modules'
    // component types.
    void EverythingReady() {
        // A line holds the shader's name and its path, separated by a bar. The lookup at the end
        // of the first test reads this pair back.
        testsupport::WriteText(Resources() + "CollectShaderFind.txt", "Korrin/Unlit|Res/Shaders/Unlit\n");
        WriteDescriptors(Downloaded());
        WriteModules(Downloaded(), "hotload_plugin_a", "hotload_main_b");
        WriteEntryObject();
    }
    void WriteEntryObject() const {
        // The entry object is an ordinary prefab whose component types come from the loaded
        // modules, so it can be built properly only after both are in.
        testsupport::WriteText(Resources() + std::string(kGameLogicEntryAsset) + ".prefab",
                               R"({"name": "LoadResSetIInitState", "components": [
                                   {"type": "FixturePlugin", "fields": {}}, {"type": "FixtureMain", "fields": {}}]})");
    }
    static bool EntryInstantiated() {
        // An instance carries the suffix "(Clone)", so this finds the instantiated object and not
        // the prefab itself.
        return platform::GameObject::Find(std::string(kGameLogicEntryAsset) + "(Clone)") != nullptr;
    }
};

TEST_F(HotStartTest, WithEverythingReadyTheChainRunsInsideHotInit) {
    EverythingReady();
    int calls = 0;
    HotInitManagerSplit manager([&calls] { ++calls; }, &NoStart);
    manager.HotInit();
    // No frame has been run since HotInit, so the callback must have come from inside that call,
    // and once.
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(Infos("StateChange = "), testing::ElementsAreArray(AllPasses()));
    // The second hot module is the main one. Version B shows that it came from the downloaded file
    // hotload_main_b.
    EXPECT_EQ(HotRuntime::FindModule(HybridBuildSettings::HotAssemblyNames()[1])->Version(), "B");
    // The package is tuned for the start-up and the shader registry is read.
    auto& loads = *Korrin::AssetLoad::AssetLoadManager::Instance();
    EXPECT_EQ(loads.minUnloadAssetCounter, 60);
    EXPECT_EQ(loads.unloadPaddingTime, 10.f);
    EXPECT_EQ(Korrin::AssetLoad::AssetUnloadManager::Instance()->maxUnloadPerFrame, 1.f);
    EXPECT_EQ(ShaderHelper::TrasnShaderToPath("Korrin/Unlit"), "Res/Shaders/Unlit");
}

TEST_F(HotStartTest, StateOneInstantiatesTheEntryObjectWhenTheChainIsOver) {
    EverythingReady();
    CInitState_CheckVer state;
    state.LeaveState();
    EXPECT_TRUE(state.HotStartBegun());
    EXPECT_TRUE(EntryInstantiated()) << "synchronously, inside LeaveState";
    EXPECT_TRUE(HasInfo("FixturePlugin awake, version A"));
    EXPECT_TRUE(HasInfo("FixtureMain awake, version B"));
    // Leaving the state again must not start a second chain, so the first step of the chain stays
    // logged once.
    state.LeaveState();
    EXPECT_EQ(Infos("StateChange = MetadataS").size(), 1u) << "one chain per start-up";
}

TEST_F(HotStartTest, StateOneWithoutAnEntryObjectWritesAnErrorAndGoesNoFurther) {
    EverythingReady();
    // Removes just the prefab. The code still loads, and the failure comes at the last step, where
    // the entry object is to be instantiated.
    std::filesystem::remove(Resources() + std::string(kGameLogicEntryAsset) + ".prefab");
    CInitState_CheckVer state;
    state.LeaveState();
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, "the game logic's entry object LoadResSetIInitState is missing"));
    EXPECT_FALSE(EntryInstantiated());
    // The start-up must not count this state as finished when there is no game logic to hand over
    // to.
    EXPECT_FALSE(state.IsLeave());
}

TEST_F(HotStartTest, AChainWhoseStateIsGoneCallsNothing) {
    EverythingReady();
    WriteDescriptors(Shipped());
    // With the downloaded files gone, the chain has to use the shipped ones and is not over when
    // LeaveState returns. That is what allows the state to be destroyed in the middle of it.
    std::filesystem::remove_all(Downloaded());
    WriteModules(Shipped(), "hotload_plugin_a", "hotload_main_a");
    auto state = std::make_unique<CInitState_CheckVer>();
    state->LeaveState();
    state.reset();
    // That something does not happen can be shown only by waiting. The loop runs frames for 300 ms
    // of real time, moving the test clock on by 0.02 per frame, so a chain still alive would have
    // its chance to report.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        m_clock->Advance(0.02);
        m_player.RunFrame();
    }
    EXPECT_FALSE(EntryInstantiated());
    EXPECT_THAT(Infos("LoadByteSuc"), testing::IsEmpty());
}

TEST_F(HotStartTest, TheSuccessCallbackAndTheRoutineStarterMustBeGiven) {
    struct Case {
        const char* name;
        std::function<void()> dgInitSuc;
        HotInitManagerSplit::RoutineStarter starter;
        const char* error;
    } cases[] = {
        {"no success callback", nullptr, &NoStart, "dgInitSuc is null"},
        {"no routine starter", [] {}, nullptr, "coroutineStartHander is null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand instead of with EXPECT_THROW because the message is compared too. Getting
        // past the constructor counts as a failure.
        try {
            HotInitManagerSplit manager(c.dgInitSuc, c.starter);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // The bridge checks its callback itself, independently of the manager's constructor.
    KorrinSplit bridge;
    EXPECT_THROW(bridge.OnAssetLoadModuleInited(nullptr), std::invalid_argument);
}

TEST_F(HotStartTest, LoadLevelLooksUpOnlyTheNameAfterTheLastSlash) {
    // The config lists the scene under its bare name, so both names tried below must be reduced to
    // "HotloadHud" to be found. The path here has no extension, while the scene is added to the
    // build with ".unity".
    testsupport::WriteText(
        Resources() + "Korrin/GameConfig.asset",
        R"({"type": "GameConfigSetting", "fields": {"ResourcesLoadModeRuntime": 0,
            "m_vSceneData": [{"name": "HotloadHud", "path": "Assets/Resources/Levels/HotloadHud"}]}})");
    int built = 0;
    platform::SceneManager::AddToBuild("Assets/Resources/Levels/HotloadHud.unity", [&built](platform::Scene&) {
        ++built;
        platform::GameObject::Create("HotloadHudRoot");
    });
    HotInitManagerSplit manager([] {}, &NoStart);
    for (const char* name : {"Levels/Deep/HotloadHud", "HotloadHud"}) {
        SCOPED_TRACE(name);
        // The load takes frames, so the test waits until the scene's build function has run once
        // more. The second round shows that a scene already open is loaded anew.
        const int before = built;
        manager.LoadLevel(name, nullptr);
        ASSERT_TRUE(RunUntil([&] { return built == before + 1; }));
        EXPECT_NE(platform::GameObject::Find("HotloadHudRoot"), nullptr);
        // Still one scene after the second load, so the new one replaced the old instead of
        // joining it.
        EXPECT_EQ(Korrin::AssetLoad::SceneLoadManager::Instance().scenes().size(), 1u) << "single mode";
    }
    manager.LoadLevel("Levels/Unknown", nullptr);
    // The message names the part after the slash, which confirms the shortening for unknown scenes
    // as well.
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, "the package knows no scene named Unknown"));
}

TEST_F(HotStartTest, LoadedCodeSeesTheProcesssOwnCore) {
    WriteDescriptors(Downloaded());
    WriteModules(Downloaded(), "hotload_plugin_a", "hotload_main_b");
    // The core must exist before the module asks for it. Comparing the two addresses at the end
    // shows that the module shares this process's instance and does not carry a static copy of its
    // own.
    CAppCore* core = platform::GameObject::Create("CAppCore")->AddComponent<CAppCore>();
    ASSERT_EQ(CAppCore::Inst(), core);
    HybridInitSplit split;
    split.Load([] {});
    const auto module = HotRuntime::FindModule(HybridBuildSettings::HotAssemblyNames()[1]);
    ASSERT_NE(module, nullptr);
    // The symbol comes back as a plain address, so its signature has to be stated here and must
    // match the fixture module's function. The null check comes before the call.
    auto coreSeen = reinterpret_cast<const void* (*)()>(module->Symbol("hotload_fixture_core"));
    ASSERT_NE(coreSeen, nullptr);
    EXPECT_EQ(coreSeen(), core);
}

}  // namespace
}  // namespace hotloadtest

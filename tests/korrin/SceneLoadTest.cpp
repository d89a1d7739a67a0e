// Scene loading through the asset package: level loaders, the manager's
// level operations and SceneLoadManager, in mode 2 (bundles in the package)
// and in Resources mode (the build list).

#include <gtest/gtest.h>

#include <chrono>
#include <unordered_set>
#include <string>
#include <vector>

#include "LoadConfigFixture.h"
#include "ReleaseTool.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/SceneLoadManager.h"
#include "platform/AssetBundle.h"
#include "platform/GameObject.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetBundleTarget;
using Korrin::AssetLoad::AssetLoadManager;
using Korrin::AssetLoad::LoadThreadMode;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::SceneLoadManager;
using platform::LoadSceneMode;
using platform::Scene;
using platform::SceneManager;

// What a level callback received.
struct Reply {
    bool called = false;
    std::int32_t id = 0;
    std::string scene;  // the scene's name; empty for none
    int handle = 0;

    AssetLoadManager::LevelCallback Callback() {
        return [this](std::int32_t level, Scene* loaded) {
            called = true;
            id = level;
            scene = loaded ? loaded->Name() : "";
            handle = loaded ? loaded->Handle() : 0;
        };
    }
};

// The project (bundle: project paths):
//   common.ab  Assets/Res/Common/shared.png
//   scenes.ab  Assets/Scenes/Login.unity (a texture of common.ab), Overlay.unity
//   other.ab   Assets/Other/Login.unity (another scene named Login)
class SceneLoadTest : public LoadConfigTest {
protected:
    void TearDown() override {
        LoadConfigTest::TearDown();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }

    AssetLoadManager& StartBundles() {
        const std::string assets = m_tmp / "project/Assets";
        testsupport::WriteText(assets + "/Res/Common/shared.png", Png());
        testsupport::WriteText(assets + "/Scenes/Login.unity", SceneJson("Login", "LoginRoot", true));
        testsupport::WriteText(assets + "/Scenes/Overlay.unity", SceneJson("Overlay", "OverlayRoot", false));
        testsupport::WriteText(assets + "/Other/Login.unity", SceneJson("Login", "OtherLoginRoot", false));
        testsupport::WriteText(m_tmp / "project/bundles.map",
                               "common.ab\tAssets/Res/Common/**\n"
                               "scenes.ab\tAssets/Scenes/*.unity\n"
                               "other.ab\tAssets/Other/*.unity\n");
        release::BuildBundles({assets, m_tmp / "project/bundles.map", StreamingKRN(), "scenes-1", m_tmp / "remote"});
        WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
        return *AssetLoadManager::Instance();
    }

    // Resources mode with the configuration's scenes in the build list, each
    // making one root object named after it.
    // (The build list lasts for the run: its names differ from the bundles' scenes.)
    AssetLoadManager& StartResources() {
        WriteConfig(ResourcesLoadMode::Resources,
                    {{"m_vSceneData",
                      {{{"name", "Title"}, {"path", "Assets/Scenes/Title"}},
                       {{"name", "Hud"}, {"path", "Assets/Resources/Levels/Hud"}}}}});
        AssetLoadManager& manager = *AssetLoadManager::Instance();
        for (const auto& scene : Korrin::AssetLoad::GameConfig::Instance().gameConfigSetting().m_vSceneData) {
            SceneManager::AddToBuild(scene.path + ".unity",
                                     [name = scene.name](Scene&) { platform::GameObject::Create(name + "Root"); });
        }
        return manager;
    }

    AssetBundleTarget& Target(const std::string& name) {
        return *AssetBundleTarget::AssetBundleTargets().at(StreamingKRN() + "/" + name);
    }
    // Frames for a while, so that pending bundle loads have finished.
    void WaitForWorkers() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) Frames(1, 0.0);
    }
    static bool Loaded(const std::string& rootName) {
        platform::GameObject* root = platform::GameObject::Find(rootName);
        return root && !root->IsDestroyed();
    }

private:
    static std::string SceneJson(const std::string& name, const std::string& root, bool texture) {
        nlohmann::json object = {{"name", root}};
        if (texture) {
            const nlohmann::json reference = {{"$asset", "assets/res/common/shared.png"}, {"type", "Texture2D"}};
            nlohmann::json component = {{"type", "UITexture"}};
            component["fields"]["mainTexture"] = reference;
            object["components"] = nlohmann::json::array({component});
        }
        return nlohmann::json{{"name", name}, {"roots", nlohmann::json::array({object})}}.dump();
    }

};

// The scene's bundle and its dependency load first, then the scene by name;
// the id handed back is the one the callback gets. Unloading drops the
// scene and the bundle references, and the unload cycle then the bundles. Scene paths come with or without the
// scene-file extension (the configuration's scene list leaves it out).
TEST_F(SceneLoadTest, ASceneLoadsAndUnloadsThroughItsBundle) {
    AssetLoadManager& manager = StartBundles();
    const struct {
        const char* path;
        LoadThreadMode mode;
    } cases[] = {{"Assets/Scenes/Login", LoadThreadMode::Asynchronous},
                 {"Assets/Scenes/Login.unity", LoadThreadMode::Synchronous}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Reply loaded, unloaded;
        const std::int32_t id = manager.LoadLevel(c.path, c.mode, LoadSceneMode::Additive, loaded.Callback());
        ASSERT_TRUE(RunUntil([&] { return loaded.called; }));
        EXPECT_EQ(loaded.id, id);
        EXPECT_EQ(loaded.scene, "Login");
        EXPECT_TRUE(Loaded("LoginRoot"));
        EXPECT_TRUE(Target("scenes.ab").assetBundle);
        EXPECT_TRUE(Target("common.ab").assetBundle);
        EXPECT_EQ(Target("scenes.ab").referenceCount, 1);

        ASSERT_TRUE(manager.UnloadLevel(id, unloaded.Callback(), platform::UnloadSceneOptions::None));
        EXPECT_FALSE(manager.levelLoaderHashDict().contains(id));
        ASSERT_TRUE(RunUntil([&] { return unloaded.called; }));
        EXPECT_EQ(unloaded.id, id);
        EXPECT_EQ(unloaded.scene, "Login");
        EXPECT_EQ(SceneManager::GetSceneByHandle(loaded.handle), nullptr);
        Frames(1);
        EXPECT_FALSE(Loaded("LoginRoot"));
        // Nothing holds the bundles now: the unload cycle takes them.
        EXPECT_EQ(Target("scenes.ab").referenceCount, 0);
        EXPECT_LE(Target("common.ab").referenceCount, 0);
        manager.TickUnloadedLoaders();
        EXPECT_TRUE(manager.levelLoaders().empty());
        // After its padding delay the unload cycle releases both bundles
        // (on the main thread, one a frame).
        for (int i = 0; i < 100 && (Target("scenes.ab").assetBundle || Target("common.ab").assetBundle); ++i)
            Frames(1, 1.0);
        EXPECT_FALSE(Target("scenes.ab").assetBundle);
        EXPECT_FALSE(Target("common.ab").assetBundle);
    }
    EXPECT_FALSE(manager.UnloadLevel(12345, nullptr, platform::UnloadSceneOptions::None));
    EXPECT_FALSE(manager.UnloadLevelAssets(12345));
}

// Pinning the level and dropping its assets hands its bundles to the unload
// manager (nobody else counts on them), which releases them one a frame,
// while the scene stays loaded.
TEST_F(SceneLoadTest, UnloadingALevelsAssetsReleasesItsBundlesAndKeepsTheScene) {
    AssetLoadManager& manager = StartBundles();
    Reply loaded;
    const std::int32_t id = manager.LoadLevel("Assets/Scenes/Login", LoadThreadMode::Synchronous,
                                              LoadSceneMode::Additive, loaded.Callback());
    ASSERT_TRUE(RunUntil([&] { return loaded.called; }));
    ASSERT_TRUE(manager.UnloadLevelAssets(id));
    Frames(2);  // the bundle and its dependency, one a frame
    EXPECT_FALSE(Target("scenes.ab").assetBundle);
    EXPECT_FALSE(Target("common.ab").assetBundle);
    EXPECT_TRUE(manager.levelLoaderHashDict().contains(id));
    Frames(1);
    EXPECT_TRUE(Loaded("LoginRoot"));
    Reply unloaded;
    ASSERT_TRUE(manager.UnloadLevel(id, unloaded.Callback(), platform::UnloadSceneOptions::None));
    ASSERT_TRUE(RunUntil([&] { return unloaded.called; }));
    EXPECT_FALSE(Loaded("LoginRoot"));
}

// Two additive loads of one path: two ids, completed in order by the
// engine's two scene-loaded events.
TEST_F(SceneLoadTest, TwoAdditiveLoadsOfOnePathCompleteInOrder) {
    AssetLoadManager& manager = StartBundles();
    std::vector<std::int32_t> order;
    const auto record = [&](std::int32_t id, Scene*) { order.push_back(id); };
    const std::int32_t first = manager.LoadLevel("Assets/Scenes/Overlay", LoadThreadMode::Asynchronous,
                                                 LoadSceneMode::Additive, record);
    const std::int32_t second = manager.LoadLevel("Assets/Scenes/Overlay", LoadThreadMode::Asynchronous,
                                                  LoadSceneMode::Additive, record);
    EXPECT_NE(first, second);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::int32_t>{first, second}));
    EXPECT_EQ(Target("scenes.ab").referenceCount, 2);
}

// A single-mode load unloads the scenes loaded through SceneLoadManager
// (through UnloadLevel) before it starts; additive loads keep them.
TEST_F(SceneLoadTest, ASingleLoadUnloadsThePreviousScenesFirst) {
    AssetLoadManager& manager = StartBundles();
    SceneLoadManager& scenes = SceneLoadManager::Instance();
    Reply login, overlay, again;
    const std::int32_t loginId =
        scenes.LoadScene("Assets/Scenes/Login", LoadThreadMode::Asynchronous, LoadSceneMode::Additive, login.Callback());
    const std::int32_t overlayId = scenes.LoadScene("Assets/Scenes/Overlay", LoadThreadMode::Asynchronous,
                                                    LoadSceneMode::Additive, overlay.Callback());
    ASSERT_TRUE(RunUntil([&] { return login.called && overlay.called; }));
    EXPECT_TRUE(Loaded("LoginRoot"));
    EXPECT_TRUE(Loaded("OverlayRoot"));

    const std::int32_t singleId =
        scenes.LoadScene("Assets/Scenes/Login", LoadThreadMode::Asynchronous, LoadSceneMode::Single, again.Callback());
    EXPECT_FALSE(manager.levelLoaderHashDict().contains(loginId));
    EXPECT_FALSE(manager.levelLoaderHashDict().contains(overlayId));
    EXPECT_EQ(scenes.scenes(), std::unordered_set<std::int32_t>{singleId});
    ASSERT_TRUE(RunUntil([&] { return again.called; }));
    Frames(1);
    EXPECT_EQ(SceneManager::GetSceneByHandle(login.handle), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByHandle(overlay.handle), nullptr);
    EXPECT_FALSE(Loaded("OverlayRoot"));
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().Handle(), again.handle);

    Reply unloaded;
    scenes.UnloadScene(singleId, unloaded.Callback());
    ASSERT_TRUE(RunUntil([&] { return unloaded.called; }));
    EXPECT_TRUE(scenes.scenes().empty());
}

// Unloaded while its bundle still loads: the listener runs at once with no
// scene, the bundle reference goes, and the scene never loads.
TEST_F(SceneLoadTest, UnloadingBeforeTheEngineLoadStartedAnswersAtOnce) {
    AssetLoadManager& manager = StartBundles();
    Reply loaded, unloaded;
    const std::int32_t id = manager.LoadLevel("Assets/Scenes/Login", LoadThreadMode::Asynchronous,
                                              LoadSceneMode::Additive, loaded.Callback());
    ASSERT_FALSE(manager.levelLoaderHashDict().at(id)->loadLevelStarted);
    ASSERT_TRUE(manager.UnloadLevel(id, unloaded.Callback(), platform::UnloadSceneOptions::None));
    EXPECT_TRUE(unloaded.called);
    EXPECT_EQ(unloaded.id, id);
    EXPECT_EQ(unloaded.scene, "");
    EXPECT_EQ(Target("scenes.ab").referenceCount, 0);
    WaitForWorkers();
    EXPECT_FALSE(loaded.called);
    EXPECT_FALSE(Loaded("LoginRoot"));
}

// Another scene of the same name from another path gives up the first
// path's scene bundle at once, so the engine finds the new one by name.
TEST_F(SceneLoadTest, ASceneOfTheSameNameFromAnotherPathReleasesTheFirstBundle) {
    AssetLoadManager& manager = StartBundles();
    Reply first, second;
    manager.LoadLevel("Assets/Scenes/Login", LoadThreadMode::Synchronous, LoadSceneMode::Additive, first.Callback());
    ASSERT_TRUE(RunUntil([&] { return first.called; }));
    manager.LoadLevel("Assets/Other/Login", LoadThreadMode::Synchronous, LoadSceneMode::Additive, second.Callback());
    EXPECT_FALSE(Target("scenes.ab").assetBundle);
    ASSERT_TRUE(RunUntil([&] { return second.called; }));
    EXPECT_TRUE(Target("other.ab").assetBundle);
    EXPECT_TRUE(Loaded("OtherLoginRoot"));
}

// Resources mode loads from the build list by index; a path finds its
// scene by the whole path, a partial path or the scene name alone.
TEST_F(SceneLoadTest, ResourcesModeLoadsFromTheBuildListByIndex) {
    AssetLoadManager& manager = StartResources();
    const struct {
        const char* path;
        const char* fullPath;
        const char* root;
    } cases[] = {
        {"Assets/Scenes/Title", "Assets/Scenes/Title.unity", "TitleRoot"},
        {"Scenes/Title", "Assets/Scenes/Title.unity", "TitleRoot"},
        {"Title", "Assets/Scenes/Title.unity", "TitleRoot"},
        {"Levels/Hud", "Assets/Resources/Levels/Hud.unity", "HudRoot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Reply loaded, unloaded;
        const std::int32_t id =
            manager.LoadLevel(c.path, LoadThreadMode::Asynchronous, LoadSceneMode::Additive, loaded.Callback());
        EXPECT_EQ(manager.levelLoaderHashDict().at(id)->levelFullLoadPath, c.fullPath);
        ASSERT_TRUE(RunUntil([&] { return loaded.called; }));
        EXPECT_EQ(loaded.id, id);
        const Scene* scene = SceneManager::GetSceneByHandle(loaded.handle);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->BuildIndex(), SceneManager::GetBuildIndexByScenePath(c.fullPath));
        EXPECT_TRUE(Loaded(c.root));
        manager.UnloadLevel(id, unloaded.Callback(), platform::UnloadSceneOptions::None);
        ASSERT_TRUE(RunUntil([&] { return unloaded.called; }));
        // Resources mode sweeps the level table at once.
        EXPECT_FALSE(manager.levelLoaders().contains(c.path));
    }
    // A path the build list lacks starts nothing and never answers.
    Reply nowhere;
    manager.LoadLevel("Nowhere", LoadThreadMode::Synchronous, LoadSceneMode::Additive, nowhere.Callback());
    Frames(3);
    EXPECT_FALSE(nowhere.called);
}

// Unloaded while the engine is loading it: the unload waits for the load,
// with a note on the console.
TEST_F(SceneLoadTest, UnloadingASceneStillLoadingWaitsForTheLoad) {
    AssetLoadManager& manager = StartResources();
    Reply loaded, unloaded;
    const std::int32_t id =
        manager.LoadLevel("Title", LoadThreadMode::Asynchronous, LoadSceneMode::Additive, loaded.Callback());
    ASSERT_TRUE(manager.UnloadLevel(id, unloaded.Callback(), platform::UnloadSceneOptions::None));
    EXPECT_TRUE(m_log.Has(platform::LogType::Log, "UnloadScene : scene is in loading, unload will call after scene "
                                                  "loaded. Frame : "));
    EXPECT_FALSE(unloaded.called);
    ASSERT_TRUE(RunUntil([&] { return unloaded.called; }));
    EXPECT_TRUE(loaded.called);
    EXPECT_EQ(unloaded.handle, loaded.handle);
    EXPECT_EQ(SceneManager::GetSceneByHandle(loaded.handle), nullptr);
}

// The sample project's shipped bundles: its login scene singly, then its
// overlay additively over it.
TEST_F(SceneLoadTest, TheSampleLoadsItsLoginSceneThenTheOverlayAdditively) {
    platform::Application::SetStreamingAssetsPath(std::string(PREFLIGHT_SAMPLE_BUILD_DIR) + "/client/StreamingAssets");
    testsupport::ResetPathCaches();
    WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
    SceneLoadManager& scenes = SceneLoadManager::Instance();
    Reply login, overlay;
    scenes.LoadScene("Assets/Scenes/Login", LoadThreadMode::Asynchronous, LoadSceneMode::Single, login.Callback());
    ASSERT_TRUE(RunUntil([&] { return login.called; }));
    scenes.LoadScene("Assets/Scenes/Overlay", LoadThreadMode::Asynchronous, LoadSceneMode::Additive,
                     overlay.Callback());
    ASSERT_TRUE(RunUntil([&] { return overlay.called; }));
    EXPECT_EQ(login.scene, "Login");
    EXPECT_EQ(overlay.scene, "Overlay");
    EXPECT_TRUE(Loaded("LoginRoot"));
    EXPECT_TRUE(Loaded("OverlayRoot"));
    EXPECT_EQ(SceneManager::GetActiveScene().Handle(), login.handle) << "an additive load keeps the active scene";
    EXPECT_EQ(scenes.scenes().size(), 2u);
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
}

}  // namespace
}  // namespace korrintest

// A soak of the asset package on the sample project's shipped bundles: for
// 600 frames of 1/30 s on the manual clock, a seeded random mix of asset
// loads (synchronous, by callback, awaitable, load-all) held or dropped,
// spawns and despawns from named pools, additive scene loads and unloads, and
// unloads by path and by object. After every frame nothing the test still
// holds may be destroyed; at the end, with everything dropped, every bundle
// and every asset the soak loaded goes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LoadConfigFixture.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/AssetUnloadManager.h"
#include "korrin/PrefabLoadManager.h"
#include "korrin/ResourceLoadManager.h"
#include "korrin/SceneLoadManager.h"
#include "platform/AssetBundle.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/TextAsset.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetLoadManager;
using Korrin::AssetLoad::LoadThreadMode;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::SceneLoadManager;
using Korrin::ObjectPool::PrefabLoadManager;
using Korrin::ResourceLoad::ResourceLoadManager;
using Korrin::ResourceLoad::ResourceRequest;
using platform::Asset;
using platform::GameObject;
using platform::LoadSceneMode;
using platform::Scene;

struct Source {
    const char* path;
    const char* type;
};
// Assets of the sample project, each with the type it is requested as.
constexpr Source kAssets[] = {
    {"Assets/Res/Tables/Item.txt", "TextAsset"},
    {"Assets/Res/Tables/Skill.txt", "TextAsset"},
    {"Assets/Res/UI/Common/common.spriteatlas", "SpriteAtlas"},
    {"Assets/Res/UI/Common/common.png", "Texture2D"},
    {"Assets/Res/UI/Textures/banner.png", "Texture2D"},
    {"Assets/Res/Data/StartConfig.asset", "Object"},
};
constexpr const char* kTables = "Assets/Res/Tables";
constexpr const char* kTemplates[] = {"Assets/Res/UI/Login/LoginPanel.prefab", "Assets/Res/UI/Main/MainPanel.prefab"};
constexpr const char* kPools[] = {"", "A", "B"};
// Loaded additively over the login scene, which stays for the whole mix.
constexpr const char* kScenes[] = {"Assets/Scenes/Main", "Assets/Scenes/Overlay"};

constexpr int kFrames = 600;
constexpr double kFrame = 1.0 / 30.0;

class AssetPackageSoakTest : public LoadConfigTest {
protected:
    void TearDown() override {
        LoadConfigTest::TearDown();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }

    // The package in mode 2 on the sample's shipped bundles, its unload
    // delays short.
    AssetLoadManager& Start() {
        platform::Application::SetStreamingAssetsPath(std::string(PREFLIGHT_SAMPLE_BUILD_DIR) +
                                                      "/client/StreamingAssets");
        testsupport::ResetPathCaches();
        WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
        AssetLoadManager& manager = *AssetLoadManager::Instance();
        manager.unloadPaddingTime = 0.5f;
        manager.minUnloadAssetCounter = 0;
        return manager;
    }

    // --- What the test holds ---
    struct Held {
        std::string path;  // the load path it came from
        std::shared_ptr<Asset> asset;
        std::string text;  // a text asset's text when taken
    };
    struct Spawned {
        std::string pool;
        std::weak_ptr<GameObject> instance;
    };
    struct SpawnWait {
        std::string pool;
        std::string templatePath;
        bool answered = false;
        bool maySkip = false;
    };
    struct KeptScene {
        bool loaded = false;
        std::vector<std::weak_ptr<GameObject>> roots;
    };

    int Pick(std::size_t count) {
        return std::uniform_int_distribution<int>(0, static_cast<int>(count) - 1)(m_rng);
    }
    bool Coin(double yes = 0.5) { return std::bernoulli_distribution(yes)(m_rng); }
    static const platform::AssetType* Type(const char* name) { return platform::AssetType::Find(name); }

    void Hold(const std::string& path, const std::shared_ptr<Asset>& asset) {
        ASSERT_TRUE(asset) << path;
        ASSERT_FALSE(asset->IsDestroyed()) << path;
        const auto text = std::dynamic_pointer_cast<platform::TextAsset>(asset);
        m_held.push_back({path, asset, text ? text->text() : std::string()});
    }
    void MaybeHold(const std::string& path, const std::shared_ptr<Asset>& asset) {
        if (Coin(0.6)) Hold(path, asset);
    }

    // --- The actions ---
    void LoadSync() {
        const Source& source = kAssets[Pick(std::size(kAssets))];
        MaybeHold(source.path, ResourceLoadManager::Instance().Load(source.path, Type(source.type)));
    }
    void LoadByCallback() {
        const Source& source = kAssets[Pick(std::size(kAssets))];
        ++m_pendingCallbacks;
        const std::string path = source.path;
        ResourceLoadManager::Instance().LoadAsync(path, Type(source.type), [this, path](const std::shared_ptr<Asset>& asset) {
            --m_pendingCallbacks;
            MaybeHold(path, asset);
        });
    }
    void LoadAwaitable() {
        const Source& source = kAssets[Pick(std::size(kAssets))];
        m_requests.emplace_back(source.path, ResourceLoadManager::Instance().LoadAsync(source.path, Type(source.type)));
    }
    void TakeDoneRequests() {
        std::erase_if(m_requests, [this](const auto& request) {
            if (!request.second->isDone()) return false;
            MaybeHold(request.first, request.second->asset());
            return true;
        });
    }
    void LoadAll() {
        const auto tables = ResourceLoadManager::Instance().LoadAll(kTables, Type("TextAsset"));
        ASSERT_TRUE(tables);
        ASSERT_EQ(tables->items.size(), 2u);
        if (Coin()) {
            for (const auto& table : tables->items) Hold(kTables, table);
        }
    }
    void Drop() {
        if (!m_held.empty()) m_held.erase(m_held.begin() + Pick(m_held.size()));
    }
    // Game code unloads what it is done with: its holds of the path go
    // first, and so do its requests not yet read (one answered from the
    // cache holds its asset only weakly).
    void UnloadByPath() {
        const std::string path = Coin(0.2) ? kTables : kAssets[Pick(std::size(kAssets))].path;
        std::erase_if(m_held, [&path](const Held& held) { return held.path == path; });
        DropRequests([&path](const auto& request) { return request.first == path; });
        ResourceLoadManager::Instance().UnloadAsset(path, &platform::AssetType::Object(), true);
    }
    void UnloadByObject() {
        if (m_held.empty()) return;
        const std::shared_ptr<Asset> target = m_held[static_cast<std::size_t>(Pick(m_held.size()))].asset;
        std::erase_if(m_held, [&target](const Held& held) { return held.asset == target; });
        DropRequests([&target](const auto& request) { return request.second->asset() == target; });
        ResourceLoadManager::Instance().UnloadAsset(target);
    }
    // A dropped request's load still runs, and once done its asset sits in
    // the cache until the next unload of its path; the soak waits for such
    // loads before the final unload, as game code that empties the cache
    // would.
    template <typename Which>
    void DropRequests(Which which) {
        for (const auto& request : m_requests) {
            if (which(request)) m_unreadRequests.push_back(request.second);
        }
        std::erase_if(m_requests, which);
    }
    void Spawn() {
        const std::string pool = kPools[Pick(std::size(kPools))];
        const char* path = kTemplates[Pick(std::size(kTemplates))];
        GameObject* instance = PrefabLoadManager::Instance().Spawn(path, pool, Coin(0.8));
        ASSERT_TRUE(instance) << path;
        m_spawned.push_back({pool, platform::WeakRef(instance)});
    }
    // An asynchronous spawn answers once its template is there, unless its
    // pool or its template went meanwhile; then it may never answer.
    void SpawnAsync() {
        const std::string pool = kPools[Pick(std::size(kPools))];
        const auto wait = std::make_shared<SpawnWait>(SpawnWait{pool, kTemplates[Pick(std::size(kTemplates))]});
        m_spawnWaits.push_back(wait);
        PrefabLoadManager::Instance().SpawnAsync(
            wait->templatePath,
            [this, wait](GameObject* instance) {
                wait->answered = true;
                ASSERT_TRUE(instance);
                m_spawned.push_back({wait->pool, platform::WeakRef(instance)});
            },
            pool);
    }
    // A spawn that may never answer still loads its template, which then
    // sits in the cache; a request for the same template joins that load,
    // so the soak can wait for it.
    void MaySkipSpawns(const std::string* pool) {
        for (const auto& wait : m_spawnWaits) {
            if (wait->answered || wait->maySkip || (pool && wait->pool != *pool)) continue;
            wait->maySkip = true;
            m_unreadRequests.push_back(ResourceLoadManager::Instance().LoadAsync(
                wait->templatePath, &platform::AssetType::Of<platform::Prefab>()));
        }
    }
    // Takes an instance back, to the pool it was asked from or another one.
    void Despawn() {
        if (m_spawned.empty()) return;
        const auto it = m_spawned.begin() + Pick(m_spawned.size());
        const std::string pool = Coin(0.8) ? it->pool : kPools[Pick(std::size(kPools))];
        EXPECT_TRUE(PrefabLoadManager::Instance().Despawn(it->instance.lock().get(), pool));
        m_spawned.erase(it);
    }
    void DestroySpawned() {
        if (m_spawned.empty()) return;
        const auto it = m_spawned.begin() + Pick(m_spawned.size());
        const bool unloadTemplate = Coin();
        EXPECT_TRUE(PrefabLoadManager::Instance().DestroySpawned(it->instance.lock().get(), it->pool, {},
                                                                 unloadTemplate));
        if (unloadTemplate) MaySkipSpawns(nullptr);
        m_spawned.erase(it);
    }
    // A whole pool goes, with its instances and (when no other pool holds
    // them) its templates.
    void DestroyPool() {
        const std::string pool = kPools[Pick(std::size(kPools))];
        std::erase_if(m_spawned, [&pool](const Spawned& spawned) { return spawned.pool == pool; });
        MaySkipSpawns(&pool);
        PrefabLoadManager::Instance().DestroyPool(pool.empty() ? PrefabLoadManager::DefaultGameObjectPoolName : pool,
                                                  true);
    }
    void LoadScene() {
        if (m_scenes.size() >= 4) return;
        const auto mode = Coin() ? LoadThreadMode::Synchronous : LoadThreadMode::Asynchronous;
        const std::int32_t id = SceneLoadManager::Instance().LoadScene(
            kScenes[Pick(std::size(kScenes))], mode, LoadSceneMode::Additive,
            [this](std::int32_t level, Scene* scene) { OnSceneLoaded(level, scene); });
        m_scenes[id];
    }
    void OnSceneLoaded(std::int32_t id, Scene* scene) {
        if (m_unloadedScenes.contains(id)) return;
        ASSERT_TRUE(scene);
        KeptScene& kept = m_scenes[id];
        kept.loaded = true;
        for (GameObject* root : scene->GetRootGameObjects()) kept.roots.push_back(platform::WeakRef(root));
        EXPECT_FALSE(kept.roots.empty());
    }
    void UnloadScene() {
        std::vector<std::int32_t> ids;
        for (const auto& [id, kept] : m_scenes) {
            if (id != m_loginId) ids.push_back(id);
        }
        if (ids.empty()) return;
        const std::int32_t id = ids[static_cast<std::size_t>(Pick(ids.size()))];
        m_scenes.erase(id);
        m_unloadedScenes.insert(id);
        ++m_pendingSceneUnloads;
        SceneLoadManager::Instance().UnloadScene(id, [this](std::int32_t, Scene*) { --m_pendingSceneUnloads; });
    }

    // One action, by weight. A quiet stretch only lets go, so that the
    // unload cycle takes bundles away and later loads bring them back.
    void Act(bool quiet) {
        enum Action { kSync, kCallback, kAwaitable, kAll, kDrop, kByPath, kByObject, kSpawn, kSpawnAsync,
                      kDespawn, kDestroy, kDestroyPool, kSceneLoad, kSceneUnload };
        static const std::vector<double> busy{2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 1, 0.2, 1, 1};
        static const std::vector<double> calm{0, 0, 0, 0, 3, 1, 1, 0, 0, 2, 1, 0.5, 0, 1};
        const auto& weights = quiet ? calm : busy;
        switch (std::discrete_distribution<int>(weights.begin(), weights.end())(m_rng)) {
            case kSync: LoadSync(); break;
            case kCallback: LoadByCallback(); break;
            case kAwaitable: LoadAwaitable(); break;
            case kAll: LoadAll(); break;
            case kDrop: Drop(); break;
            case kByPath: UnloadByPath(); break;
            case kByObject: UnloadByObject(); break;
            case kSpawn: Spawn(); break;
            case kSpawnAsync: SpawnAsync(); break;
            case kDespawn: Despawn(); break;
            case kDestroy: DestroySpawned(); break;
            case kDestroyPool: DestroyPool(); break;
            case kSceneLoad: LoadScene(); break;
            default: UnloadScene(); break;
        }
    }

    // Whether everything the test holds is alive; the first fault is reported.
    bool AllHeldAlive(int frame) {
        for (const Held& held : m_held) {
            const auto text = std::dynamic_pointer_cast<platform::TextAsset>(held.asset);
            if (held.asset->IsDestroyed() || (text && text->text() != held.text)) {
                ADD_FAILURE() << "frame " << frame << ": held asset of " << held.path << " was destroyed";
                return false;
            }
        }
        for (const Spawned& spawned : m_spawned) {
            const auto instance = spawned.instance.lock();
            if (!instance || instance->IsDestroyed()) {
                ADD_FAILURE() << "frame " << frame << ": an instance spawned from pool '" << spawned.pool
                              << "' was destroyed";
                return false;
            }
        }
        for (const auto& [id, kept] : m_scenes) {
            for (const auto& root : kept.roots) {
                const auto object = root.lock();
                if (!object || object->IsDestroyed()) {
                    ADD_FAILURE() << "frame " << frame << ": an object of the kept scene " << id << " was destroyed";
                    return false;
                }
            }
        }
        return true;
    }
    bool Settled() const {
        if (m_pendingCallbacks != 0 || m_pendingSceneUnloads != 0 || !m_requests.empty()) return false;
        for (const auto& request : m_unreadRequests) {
            if (!request->isDone()) return false;
        }
        for (const auto& wait : m_spawnWaits) {
            if (!wait->answered && !wait->maySkip) return false;
        }
        for (const auto& [id, kept] : m_scenes) {
            if (!kept.loaded) return false;
        }
        return true;
    }
    static std::string LoadedBundles() {
        std::string names;
        for (const auto& bundle : platform::AssetBundle::GetAllLoadedAssetBundles()) names += bundle->Path() + " ";
        return names;
    }

    std::mt19937 m_rng{20261225u};
    std::vector<Held> m_held;
    std::vector<std::pair<std::string, std::shared_ptr<ResourceRequest>>> m_requests;
    std::vector<std::shared_ptr<ResourceRequest>> m_unreadRequests;
    std::vector<Spawned> m_spawned;
    std::vector<std::shared_ptr<SpawnWait>> m_spawnWaits;
    std::map<std::int32_t, KeptScene> m_scenes;
    std::set<std::int32_t> m_unloadedScenes;
    std::int32_t m_loginId = 0;
    int m_pendingCallbacks = 0;
    int m_pendingSceneUnloads = 0;
};

TEST_F(AssetPackageSoakTest, ARandomMixNeverDestroysWhatIsHeldAndReleasesEverythingAtTheEnd) {
    Start();
    Frames(1, kFrame);
    const std::size_t registeredAtStart = Asset::RegisteredCount();
    const std::size_t bundlesAtStart = platform::AssetBundle::GetAllLoadedAssetBundles().size();

    // The base scene, singly; every spawn lands in it.
    m_loginId = SceneLoadManager::Instance().LoadScene(
        "Assets/Scenes/Login", LoadThreadMode::Asynchronous, LoadSceneMode::Single,
        [this](std::int32_t level, Scene* scene) { OnSceneLoaded(level, scene); });
    m_scenes[m_loginId];
    ASSERT_TRUE(RunUntil([this] { return m_scenes.at(m_loginId).loaded; }));

    const auto soakStart = std::chrono::steady_clock::now();
    std::size_t bundles = 0;
    int unloads = 0, reloads = 0;  // frames on which bundles went, and came back after going
    for (int frame = 0; frame < kFrames; ++frame) {
        const bool quiet = frame % 150 >= 100;
        const int actions = 1 + Pick(3);
        for (int i = 0; i < actions; ++i) {
            Act(quiet);
            if (HasFatalFailure()) return;
        }
        Frames(1, kFrame);
        TakeDoneRequests();
        ASSERT_TRUE(AllHeldAlive(frame));
        const std::size_t now = platform::AssetBundle::GetAllLoadedAssetBundles().size();
        if (now < bundles) ++unloads;
        if (now > bundles && unloads > 0) ++reloads;
        bundles = now;
    }
    EXPECT_GT(unloads, 0);
    EXPECT_GT(reloads, 0);
    // The loads still out complete on the workers, in real time.
    ASSERT_TRUE(RunUntil([this] {
        TakeDoneRequests();
        return Settled();
    }));
    ASSERT_TRUE(AllHeldAlive(kFrames));
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - soakStart, std::chrono::seconds(30));

    // Everything goes: holds, pools and their instances, scenes, loads.
    m_held.clear();
    m_unreadRequests.clear();
    m_spawned.clear();
    PrefabLoadManager::Instance().DestroyAllPools(true);
    SceneLoadManager::Instance().UnloadAllScenes();
    m_scenes.clear();
    ResourceLoadManager::Instance().UnloadAllAssets();
    const auto released = [&] {
        return platform::AssetBundle::GetAllLoadedAssetBundles().size() <= bundlesAtStart &&
               Asset::RegisteredCount() <= registeredAtStart;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int frames = 0;
    while (!released() && frames < 900 && std::chrono::steady_clock::now() < end) {
        Frames(1, kFrame);
        ++frames;
    }
    EXPECT_EQ(platform::AssetBundle::GetAllLoadedAssetBundles().size(), bundlesAtStart) << LoadedBundles();
    EXPECT_EQ(Asset::RegisteredCount(), registeredAtStart);
    EXPECT_TRUE(AssetLoadManager::Instance()->assetBundleRequests().empty());
    EXPECT_EQ(Korrin::AssetLoad::AssetUnloadManager::Instance()->unloadingAssetBundles().Count(), 0);
}

}  // namespace
}  // namespace korrintest

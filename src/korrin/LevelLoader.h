#pragma once
// LevelLoader: one scene load by project path, as an asset loader. In a
// bundle mode it waits for the scene's bundle (with its dependencies), then
// asks the engine for the scene by name; in Resources mode it asks for the
// scene's index in the build list. It is done ("Loaded") at the engine's
// scene-loaded event for its path; the engine's scene-unloaded event calls
// its unload listeners.
//
//   created (waits for its path) --bundle done--> engine load started
//   --scene-loaded event--> Loaded (completion callbacks)
//   --UnloadScene--> engine unload --scene-unloaded event--> listeners
//
// Made by Create (it registers itself as waiting). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korrin/AssetLoader.h"
#include "korrin/InsertionOrderedMap.h"
#include "korrin/WeakReference.h"
#include "platform/Scene.h"

namespace Korrin::AssetLoad {

class LevelLoader final : public AssetLoader {
public:
    // The engine's scene-file extension.
    static constexpr std::string_view LevelExt = ".unity";
    using SceneUnloaded = std::function<void(platform::Scene*)>;
    using WaitingList = Common::WeakList<LevelLoader>;

    // A loader of `loadPath` (the scene-file extension may be left out),
    // registered as waiting for the scene's path.
    static std::shared_ptr<LevelLoader> Create(const std::string& loadPath, const std::string& levelName,
                                               platform::LoadSceneMode loadSceneMode, AssetSource assetSource,
                                               std::shared_ptr<AssetBundleLoader> assetBundleLoader);
    // Forgets the waiting and loaded tables, the build-list keys and the
    // engine subscriptions (the package's reset).
    static void ResetStatics();

    // With a bundle loader, the bundle first (OnAssetBundleLoaded goes on);
    // otherwise the engine load now. Nothing once done.
    void LoadRequest(LoadThreadMode loadThreadMode, int priority) override;
    void OnAssetBundleLoaded() override;
    // Starts the engine load (see the class comment); in Resources mode a
    // path the build list lacks starts nothing.
    void LoadLevel(const std::string& name, platform::LoadSceneMode sceneMode, LoadThreadMode loadMode);
    // False once the engine load started; otherwise stops waiting: true.
    bool StopLoadLevel();
    // Unloads the scene and calls `unloadedCall`: at once with no scene
    // before the engine load started; at the scene-unloaded event once
    // loaded; a scene still loading is unloaded when it has loaded.
    void UnloadScene(SceneUnloaded unloadedCall);
    // Stops waiting, starts the engine unload of a loaded scene, drops the
    // bundle reference; whether the loader was done.
    bool Unload() override;
    // False: only the bundle reference goes, the scene stays.
    void Unload(bool unloadScene);
    void RemoveLoadedCall();

    // The level id: unique for the run.
    std::int32_t GetHashCode() const { return m_nHash; }
    const std::string& levelName() const { return assetName; }
    // The loaded scene; null before the load and once it is unloaded.
    platform::Scene* loadedScene() const;

    std::string levelLoadPathExt;
    std::string levelFullLoadPath;
    platform::LoadSceneMode loadSceneMode;
    // Handle of the loaded scene; 0 before.
    int scene = 0;
    bool loadLevelStarted = false;
    std::vector<SceneUnloaded> onSceneUnloaded;
    platform::UnloadSceneOptions m_ops = platform::UnloadSceneOptions::None;

    // Scene path -> loaders waiting for it, in the order keys were added.
    static Common::InsertionOrderedMap<std::string, WaitingList::Ptr>& ms_sceneLoadedCalls();
    // Scene handle -> the loader that loaded it.
    static std::unordered_map<int, std::shared_ptr<LevelLoader>>& ms_loadedScenes();
    // Scene name or partial path -> full path in the build list (Resources mode).
    static Common::InsertionOrderedMap<std::string, std::string>& ms_allBuildSettingScenes();

    // The engine's scene events.
    static void OnSceneLoaded(platform::Scene& loaded, platform::LoadSceneMode mode);
    static void OnSceneUnloaded(platform::Scene& gone);

    // Use Create: a loader is known only once it waits for its path.
    LevelLoader(const std::string& path, const std::string& levelName, platform::LoadSceneMode sceneMode,
                AssetSource source, std::shared_ptr<AssetBundleLoader> bundleLoader);

private:
    struct Statics;
    // Made on first use; ResetStatics drops it.
    static std::unique_ptr<Statics>& Slot();
    static Statics& Shared();
    void CallUnloaded(platform::Scene* gone);

    static inline std::int32_t s_nNextHash = 0;
    std::int32_t m_nHash;
};

}  // namespace Korrin::AssetLoad

#pragma once
// AssetLoadManager: the one entry through which assets are loaded by project
// path. It prepares the bundle side (the manifest and the version tree: read
// at once in modes 2 and 3, downloaded in mode 4), turns every request into
// an asset list holding one asset loader per candidate file, shares loaders
// (one per unique name and type) and bundle loaders (one per bundle name)
// between requests, and keeps finished lists findable by the identity hash
// of their asset arrays so that they can be unloaded again. Its per-frame
// unload cycle (AssetLoadManagerUnload.cpp) sweeps what was unloaded, after
// padding delays, and hands unused bundles to AssetUnloadManager.
//
// A persistent component on "[AssetLoadManager]", made by Instance(); it is
// never destroyed at run time. Loads in a bundle mode wait for
// OnAssetLoadModuleInited. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korrin/Allocators.h"
#include "korrin/AssetBundleLoader.h"
#include "korrin/AssetList.h"
#include "korrin/AssetLoader.h"
#include "korrin/CoroutineRoot.h"
#include "korrin/GameConfig.h"
#include "korrin/LevelLoader.h"
#include "korrin/QueueCommands.h"
#include "korrin/Singleton.h"
#include "platform/AssetBundleManifest.h"
#include "platform/Event.h"
#include "platform/Routine.h"

namespace Korrin::AssetLoad {

class AssetLoadManager : public Common::SingletonComponent<AssetLoadManager> {
public:
    using Loaded = std::function<void(const std::shared_ptr<AssetArray>&)>;

    // One entry of a table: the requested type and its loader.
    struct TypeData {
        const platform::AssetType* type = nullptr;
        std::shared_ptr<AssetLoaderBase> loader;

        TypeData& Set(const platform::AssetType* entryType, std::shared_ptr<AssetLoaderBase> entryLoader) {
            type = entryType;
            loader = std::move(entryLoader);
            return *this;
        }
        void Clear() {
            type = nullptr;
            loader = nullptr;
        }
        // The loader as an AssetLoader (or derived), or null.
        std::shared_ptr<AssetLoader> AsAssetLoader() const { return std::dynamic_pointer_cast<AssetLoader>(loader); }
        // The loader as an AssetList, or null.
        std::shared_ptr<AssetList> AsAssetList() const { return std::dynamic_pointer_cast<AssetList>(loader); }
        // The loader as a LevelLoader, or null.
        std::shared_ptr<LevelLoader> AsLevelLoader() const { return std::dynamic_pointer_cast<LevelLoader>(loader); }
    };
    using TypeDataList = std::vector<std::shared_ptr<TypeData>>;
    using TypeDataTable = std::unordered_map<std::string, std::shared_ptr<TypeDataList>>;
    // The global pools the tables' entries and lists come from.
    using TypeDataPool = ContainerUtilities::GlobalAllocator<TypeData>;
    using TypeDataListPool = ContainerUtilities::GlobalAllocator<TypeDataList>;

    // A timer on the unscaled time: Finished() reads true once per Start(),
    // when countDownTime has passed.
    struct CountDown {
        float countDownTime = 0.f;
        bool started = false;
        float startTime = 0.f;

        void Start();
        bool Finished();
        void Stop() { started = false; }
        float waitingTime() const;
    };

    // What one request hands to the per-file step.
    struct AssetLoadInfo {
        bool isBundleMode = false;
        std::string assetLoadPath;
        const platform::AssetType* systemTypeInstance = nullptr;
        LoadThreadMode loadThreadMode = LoadThreadMode::Asynchronous;
        bool unloadable = true;
        std::shared_ptr<AssetList> assetList;
    };
    // (file path or bundle name, asset name, info)
    using FilePathAccess = std::function<void(const std::string&, const std::string&, const AssetLoadInfo&)>;

    // The mode flags, taken from the configuration record at start.
    struct Configs {
        bool isBundleMode = false;
        bool isResourcesMode = true;
        bool isRemoteAssets = false;
        std::int32_t downloadTimes = 5;
        bool forceUnloadMode = true;

        static Configs LoadFromGameConfig(const GameConfigSetting& gameConfig);
    };

    // Seconds the unload cycle waits; the start-up bridge sets 10.
    float unloadPaddingTime = 30.f;
    // Releases counted before an engine-wide unload; the bridge sets 60.
    std::int32_t minUnloadAssetCounter = 60;

    // Calls `onloaded` once the package can serve loads: at once, or in
    // remote mode after the manifest and version-tree downloads.
    void OnAssetLoadModuleInited(std::function<void()> onloaded);

    // First-only requests: the first candidate file that yields assets.
    // Synchronous; the assets, or null when nothing was found.
    std::shared_ptr<AssetArray> LoadAssets(const std::string& assetLoadPath,
                                           const platform::AssetType* systemTypeInstance, bool unloadable = true);
    std::shared_ptr<AssetList> LoadAssetList(const std::string& assetLoadPath,
                                             const platform::AssetType* systemTypeInstance, bool unloadable = true);
    std::shared_ptr<AssetList> LoadAssetsAsync(const std::string& assetLoadPath,
                                               const platform::AssetType* systemTypeInstance, bool unloadable,
                                               Loaded loaded);
    // Load-all requests: every candidate file, their assets joined.
    std::shared_ptr<AssetArray> LoadAllAssets(const std::string& assetLoadPath,
                                              const platform::AssetType* systemTypeInstance, bool unloadable = true);
    std::shared_ptr<AssetList> LoadAllAssetList(const std::string& assetLoadPath,
                                                const platform::AssetType* systemTypeInstance, bool unloadable = true);
    std::shared_ptr<AssetList> LoadAllAssetsAsync(const std::string& assetLoadPath,
                                                  const platform::AssetType* systemTypeInstance, bool unloadable,
                                                  Loaded loaded);
    // The one path of the six: the list of (path, type), made, filled with
    // loaders and requested; `loaded` (when given) gets the list's assets
    // once it is done (at once when it already is). `unloadable` false pins
    // what the request touches, for good.
    std::shared_ptr<AssetList> LoadAssetsWrapped(const std::string& assetLoadPath, bool loadAll,
                                                 const platform::AssetType* systemTypeInstance,
                                                 LoadThreadMode loadThreadMode, bool unloadable, Loaded loaded);
    // Unloads the list whose current asset array has this identity hash;
    // an unknown hash does nothing.
    void UnloadAsset(std::int32_t hashCode);

    // --- Scene loads ("levels"), identified by the level loader's id ---
    // (id, scene): the scene is null when it never loaded.
    using LevelCallback = std::function<void(std::int32_t, platform::Scene*)>;
    // Starts a new level loader of `levelLoadPath` (in a bundle mode its
    // bundle first); `callBack` (when given) runs once the scene has loaded.
    // Returns the level id.
    std::int32_t LoadLevel(const std::string& levelLoadPath, LoadThreadMode loadMode,
                           platform::LoadSceneMode loadSceneMode, LevelCallback callBack);
    // Forgets the id and unloads its scene; `unloaded` runs when the scene
    // is gone. False for an id that is not registered.
    bool UnloadLevel(std::int32_t hashCode, LevelCallback unloaded, platform::UnloadSceneOptions ops);
    // Pins the level and drops its bundle reference; the scene stays and
    // the id stays registered. False for an id that is not registered.
    bool UnloadLevelAssets(std::int32_t hashCode);
    // A new level loader, registered in the level tables. In a bundle mode
    // its bundle starts loading, and a scene of the same name from another
    // path gives up that path's scene bundle at once.
    std::shared_ptr<LevelLoader> GetLevelLoader(const std::string& levelLoadPath,
                                                platform::LoadSceneMode loadSceneMode, LoadThreadMode loadMode,
                                                bool unloadable);
    const std::unordered_map<std::int32_t, std::shared_ptr<LevelLoader>>& levelLoaderHashDict() const {
        return _levelLoaderHashDict;
    }
    const TypeDataTable& levelLoaders() const { return _levelLoaders; }

    bool Prepared() const { return m_bPrepared; }
    const std::shared_ptr<platform::AssetBundleManifest>& assetBundleManifest() const { return m_assetBundleManifest; }
    const Configs& configs() const { return m_configs; }

    // Internal steps, also used by the unload cycle and the level loads.
    static TypeData& GetTypeData(TypeDataTable& dict, const std::string& uniqueName,
                                 const platform::AssetType* type);
    std::shared_ptr<AssetLoader> GetUniqueAssetLoader(const std::string& assetLoadPath,
                                                      const std::string& assetBundleName, const std::string& assetName,
                                                      const platform::AssetType* type, LoadThreadMode loadMode,
                                                      bool unloadable);
    std::shared_ptr<AssetBundleLoader> GetAssetBundleLoader(const std::string& assetBundleName,
                                                            LoadThreadMode loadBundleMode, AssetSource assetSource,
                                                            bool unloadable);
    static AssetSource GetAssetSource();
    // Calls `filePathAccess` for every candidate file of `loadPath`.
    static void AccessLoadPathFiles(const std::string& loadPath, const AssetLoadInfo& assetLoadInfo,
                                    const FilePathAccess& filePathAccess);
    // The list's request; `loaded` at once when done, else at completion.
    static void AssetListLoadRequest(const std::shared_ptr<AssetList>& assetList, LoadThreadMode loadThreadMode,
                                     bool loadAll, Loaded loaded);
    // Tells the unload cycle to sweep the tables and sets its timers' lengths.
    void ClearRequest();

    // --- The unload cycle, run each frame ---
    // Sweeps the dropped loaders when asked; when the first timer ends,
    // unloads (bundle modes) the bundle loaders nobody references and starts
    // the second timer; when that ends with more than minUnloadAssetCounter
    // releases counted, runs the engine-wide unload (never two at once); in
    // bundle modes, the lost-asset check every 2 seconds.
    void UpdateUnload();
    // Clears the sweep flag and sweeps the asset lists, the asset loaders
    // and the level loaders, in that order.
    void TickUnloadedLoaders();
    // Drops the entries of unloaded loaders (their load paths go to
    // ms_unloadingAssets) and the names left without entries, starting
    // ms_assetUnloadCountDown when a name goes and it is not running.
    static void ClearUnusedAssetLoaders(TypeDataTable& dict);
    // Unloads and forgets the bundle loaders whose main bundle nobody
    // references (or that are unloaded); the pinned bundles they leave
    // loaded count towards the engine-wide unload.
    void TickUnferencedAssetBundleLoader();
    // Starts ms_resourceUnloadCountDown.
    static void RequestUnloadUnusedAssets();
    // After unloadPaddingTime of scaled time, the engine-wide unload of what
    // nothing holds; then onResourcesUnloaded with the dropped load paths.
    platform::Routine UnloadUnusedAssets();
    // The lost-asset check, when its 2-second timer ends and no engine-wide
    // unload is in progress.
    void AssetLostUnload();
    // Raised after an engine-wide unload with the load paths whose loaders
    // were dropped since the last one.
    static platform::Event<const std::unordered_set<std::string>&>& onResourcesUnloaded();

    // The tables (read by the unload cycle and by tests).
    const std::unordered_map<std::string, std::shared_ptr<AssetBundleLoader>>& assetBundleRequests() const {
        return _assetBundleRequests;
    }
    const std::unordered_map<std::int32_t, std::shared_ptr<AssetList>>& assetLoaderHashDict() const {
        return _assetLoaderHashDict;
    }
    bool unloadUnloadedLoaders() const { return _unloadUnloadedLoaders; }
    static std::int32_t unusedAssetCount() { return _unusedAssetCount; }

    static CountDown ms_assetUnloadCountDown;
    static CountDown ms_resourceUnloadCountDown;
    // Load paths of table entries handed back (the unload cycle's input).
    static inline std::unordered_set<std::string> ms_unloadingAssets;
    // The load paths an engine-wide unload in progress reports.
    static inline std::unordered_set<std::string> ms_unloadedAssets;
    // Id of the running engine-wide unload in the routine runner, or -1.
    int unloadID() const { return _unloadID; }

protected:
    void Initialize() override;
    // The engine's per-frame call: the unload cycle.
    void Update() override;
    // Throws: the manager lives for the whole run (only the package's test
    // reset may drop it, which also clears the loaders' shared state).
    void UnInitialize() override;

private:

    void LoadAssetBundleManifest();
    void EnqueueDownloadCommand(Common::QueueCommands& queue, const std::string& url,
                                std::function<void(std::shared_ptr<platform::AssetBundle>)> access);
    void OnAssetBundleManifest(const std::shared_ptr<platform::AssetBundle>& bundle);
    void OnVersionInfo(const std::shared_ptr<platform::AssetBundle>& bundle);
    void LogBundleVersion() const;
    void CheckPrepared();
    void OnAssetListAssetChanged(AssetList& list, const std::shared_ptr<AssetArray>& from);
    void HashLog(const std::shared_ptr<AssetList>& list);
    static void ResetStatics();
    bool UnloadRoutineRunning() const;

    std::unordered_map<std::string, std::shared_ptr<AssetBundleLoader>> _assetBundleRequests;
    TypeDataTable _assetLoaders;
    TypeDataTable _assetLists;
    TypeDataTable _levelLoaders;
    std::unordered_map<std::int32_t, std::shared_ptr<AssetList>> _assetLoaderHashDict;
    std::unordered_map<std::int32_t, std::shared_ptr<LevelLoader>> _levelLoaderHashDict;
    std::unordered_map<std::string, std::string> _uniqueLevelNames;
    bool _unloadUnloadedLoaders = false;
    static inline std::int32_t _unusedAssetCount = 0;
    std::string _uniqueNameSB;
    std::unique_ptr<CountDown> m_inverseUnloadCountDown;
    std::shared_ptr<Common::QueueCommands> m_initWait;
    int _unloadID = Common::CoroutineRoot::NULL_ID;
    bool m_bPrepared = false;
    std::shared_ptr<platform::AssetBundleManifest> m_assetBundleManifest;
    Configs m_configs;
    platform::Event<AssetList&, const std::shared_ptr<AssetArray>&>::Handle m_assetChangedHandle = 0;
};

}  // namespace Korrin::AssetLoad

// The level operations of AssetLoadManager: scene loads by project path,
// each carried by its own LevelLoader and known by the loader's id.

#include "foundation/PathJoin.h"
#include "korrin/AssetLoadManager.h"

#include "korrin/Utility.h"
#include "platform/StringUtil.h"

namespace Korrin::AssetLoad {

namespace {
// The bundle of a scene path. The version tree names scene files with
// their extension, and scene paths (the configuration's scene list) are
// given without it, so the extension is put back for the lookup.
std::string SceneBundleName(const std::string& levelLoadPath) {
    // A path that already ends in LevelExt is left as it is, so both forms of one scene path give
    // the same bundle name.
    std::string file = levelLoadPath;
    if (!strutil::EndsWith(file, LevelLoader::LevelExt)) file += LevelLoader::LevelExt;
    return Utility::AssetPathToAssetBundleName(file);
}
}  // namespace

// Makes a new loader on each call, even for a path that is already loaded, and enters it in two
// tables: by id in _levelLoaderHashDict and by path in _levelLoaders. No bundle reference is taken
// here; LoadLevel does that.
std::shared_ptr<LevelLoader> AssetLoadManager::GetLevelLoader(const std::string& levelLoadPath,
                                                              platform::LoadSceneMode loadSceneMode,
                                                              LoadThreadMode loadMode, bool unloadable) {
    const std::string levelName = PathJoin::NameWithoutExtension(levelLoadPath);
    const AssetSource source = GetAssetSource();
    std::shared_ptr<AssetBundleLoader> bundleLoader;
    if (m_configs.isBundleMode) {
        // Scenes load by name: another scene of this name must not stay findable.
        const auto previous = _uniqueLevelNames.find(levelName);
        // Only a different path with the same file name counts as a clash. After "a/Main", a load
        // of "b/Main" finds "a/Main" under the name "Main" and releases its bundle; loading
        // "a/Main" again releases nothing.
        if (previous != _uniqueLevelNames.end() && previous->second != levelLoadPath) {
            // The old path is read before the erase, which invalidates `previous`.
            const auto request = _assetBundleRequests.find(SceneBundleName(previous->second));
            _uniqueLevelNames.erase(previous);
            if (request != _assetBundleRequests.end() && request->second && request->second->mainAssetBundle) {
                request->second->mainAssetBundle->Release(true);
            }
        }
        bundleLoader = GetAssetBundleLoader(SceneBundleName(levelLoadPath), loadMode, source, unloadable);
        _uniqueLevelNames[levelName] = levelLoadPath;
    }
    auto loader = LevelLoader::Create(levelLoadPath, levelName, loadSceneMode, source, std::move(bundleLoader));
    _levelLoaderHashDict[loader->GetHashCode()] = loader;
    // A path seen for the first time gets a null list from operator[], which is then filled from
    // the pool. Several loaders of one path share the list.
    std::shared_ptr<TypeDataList>& list = _levelLoaders[levelLoadPath];
    if (!list) list = TypeDataListPool::Allocate();
    list->push_back(TypeDataPool::Allocate());
    list->back()->Set(nullptr, loader);
    return loader;
}

std::int32_t AssetLoadManager::LoadLevel(const std::string& levelLoadPath, LoadThreadMode loadMode,
                                         platform::LoadSceneMode loadSceneMode, LevelCallback callBack) {
    const std::shared_ptr<LevelLoader> loader = GetLevelLoader(levelLoadPath, loadSceneMode, loadMode, true);
    const std::int32_t id = loader->GetHashCode();
    // The callback is pushed before LoadRequest, since a load may finish, and deliver, inside that
    // call.
    if (callBack) {
        loader->completed->PushCall([id, callBack = std::move(callBack)](AssetLoaderBase& self) {
            if (auto* level = dynamic_cast<LevelLoader*>(&self)) callBack(id, level->loadedScene());
        });
    }
    // The unload cycle drops a bundle loader whose bundle has no references, so the count is
    // raised before the load begins.
    if (loader->assetBundleLoader) loader->assetBundleLoader->IncreaseReferenceCount(1);
    loader->LoadRequest(loadMode, kNormalPriority);
    return id;
}

// The id is forgotten at once, so a second call with it returns false. True means the unload was
// asked for; its end is reported through `unloaded`.
bool AssetLoadManager::UnloadLevel(std::int32_t hashCode, LevelCallback unloaded, platform::UnloadSceneOptions ops) {
    const auto it = _levelLoaderHashDict.find(hashCode);
    if (it == _levelLoaderHashDict.end()) return false;
    const std::shared_ptr<LevelLoader> loader = it->second;
    _levelLoaderHashDict.erase(it);
    loader->m_ops = ops;
    std::weak_ptr<LevelLoader> weak = loader;
    loader->UnloadScene(platform::Guarded(
        Token(), [this, hashCode, weak, unloaded = std::move(unloaded)](platform::Scene* scene) {
            ClearRequest();
            const auto level = weak.lock();
            // A pinned level, or any level in forceUnloadMode, is swept now instead of in the next
            // Update.
            if (level && (!level->unloadable || m_configs.forceUnloadMode)) {
                TickUnloadedLoaders();
                if (!_levelLoaders.contains(level->loadPath)) {
                    ++_unusedAssetCount;
                    // Erasing the path's list in the sweep starts this countdown if it was idle,
                    // and UpdateUnload makes the request when it finishes. The request is made
                    // here only when no countdown runs.
                    if (!ms_assetUnloadCountDown.started) RequestUnloadUnusedAssets();
                }
            }
            if (unloaded) unloaded(hashCode, scene);
        }));
    return true;
}

// Gives up the level's assets but does not erase its id here, unlike UnloadLevel.
bool AssetLoadManager::UnloadLevelAssets(std::int32_t hashCode) {
    const auto it = _levelLoaderHashDict.find(hashCode);
    if (it == _levelLoaderHashDict.end()) return false;
    LevelLoader& loader = *it->second;
    loader.ChangeAllUnloadable(false);
    loader.Unload(false);
    ClearRequest();
    return true;
}

}  // namespace Korrin::AssetLoad

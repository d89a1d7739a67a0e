/*
 * Turns a scene path into an engine load and matches the engine's later events back to the loader
 * that asked. Create files the loader in a waiting table under its full load path; LoadRequest or
 * the bundle callback then reaches LoadLevel, and the result arrives through OnSceneLoaded. That
 * handler moves the loader to a second table keyed by scene handle, where OnSceneUnloaded finds it
 * again and fires its unload listeners. Both tables and the event subscriptions live in one
 * Statics object made on first use. A loader must be registered before its engine load starts, or
 * the loaded event finds nobody waiting.
 */
#include "korrin/LevelLoader.h"

#include "foundation/PathJoin.h"
#include "korrin/GameConfig.h"
#include "korrin/Utility.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "platform/Time.h"

namespace Korrin::AssetLoad {

namespace {
// The text after the last `marker`, or all of `path` when it has none.
std::string After(const std::string& path, std::string_view marker, bool last) {
    // `last` picks the occurrence to cut at: for "Assets/A/Assets/b.unity" and the marker
    // "Assets/", false gives "A/Assets/b.unity" and true gives "b.unity".
    const std::size_t at = last ? path.rfind(marker) : path.find(marker);
    return at == std::string::npos ? path : path.substr(at + marker.size());
}

bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    // The length test has to come first: the sizes are unsigned, so a suffix longer than the text
    // would wrap the subtraction and make substr throw.
    return text.size() >= suffix.size() &&
           strutil::EqualsIgnoreCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

}  // namespace

// The tables and the engine subscriptions, set up on first use.
struct LevelLoader::Statics {
    Common::InsertionOrderedMap<std::string, WaitingList::Ptr> sceneLoadedCalls;
    std::unordered_map<int, std::shared_ptr<LevelLoader>> loadedScenes;
    Common::InsertionOrderedMap<std::string, std::string> allBuildSettingScenes;
    platform::SceneManager::SceneLoadedEvent::Handle loadedHandle = 0;
    platform::SceneManager::SceneUnloadedEvent::Handle unloadedHandle = 0;

    Statics() {
        loadedHandle = platform::SceneManager::SceneLoaded().Add(&LevelLoader::OnSceneLoaded);
        unloadedHandle = platform::SceneManager::SceneUnloaded().Add(&LevelLoader::OnSceneUnloaded);
        // This object is not in Slot() yet, so the scenes go straight into the member; calling
        // ms_allBuildSettingScenes() here would make Shared() build another Statics, without end.
        // The mode is read once, so a later switch to Resources mode finds the table empty until
        // ResetStatics.
        if (GameConfig::Instance().isResourcesMode()) AddBuildSettingScenes();
    }
    ~Statics() {
        // The handlers are static and outlive this object. Left subscribed, they would run again
        // beside those that the next Statics adds.
        platform::SceneManager::SceneLoaded().Remove(loadedHandle);
        platform::SceneManager::SceneUnloaded().Remove(unloadedHandle);
        for (auto& [path, list] : sceneLoadedCalls) WaitingList::DeAllocate(list);
    }

    // Each scene under its name and two partial paths; the first scene wins.
    void AddBuildSettingScenes() {
        for (int i = 0; i < platform::SceneManager::SceneCountInBuildSettings(); ++i) {
            const std::string path = Utility::LeftSlash(platform::SceneManager::GetScenePathByBuildIndex(i));
            // "Assets/Game/Resources/Maps/Cave.unity" is filed under its bare name,
            // "Maps/Cave.unity" and "Game/Resources/Maps/Cave.unity". A path without "Resources/"
            // gets its whole self as the second key.
            for (const std::string& key : {PathJoin::NameWithoutExtension(path), After(path, "Resources/", true), After(path, "Assets/", false)}) {
                allBuildSettingScenes.try_emplace(key, path);
            }
        }
    }
};

std::unique_ptr<LevelLoader::Statics>& LevelLoader::Slot() {
    static std::unique_ptr<Statics> statics;
    return statics;
}

LevelLoader::Statics& LevelLoader::Shared() {
    std::unique_ptr<Statics>& statics = Slot();
    if (!statics) statics = std::make_unique<Statics>();
    return *statics;
}

// The next access through Shared() builds fresh tables and subscribes again. The id counter
// s_nNextHash is not part of Statics, so ids stay distinct across a reset.
void LevelLoader::ResetStatics() { Slot().reset(); }

Common::InsertionOrderedMap<std::string, LevelLoader::WaitingList::Ptr>& LevelLoader::ms_sceneLoadedCalls() {
    return Shared().sceneLoadedCalls;
}

std::unordered_map<int, std::shared_ptr<LevelLoader>>& LevelLoader::ms_loadedScenes() {
    return Shared().loadedScenes;
}

Common::InsertionOrderedMap<std::string, std::string>& LevelLoader::ms_allBuildSettingScenes() {
    return Shared().allBuildSettingScenes;
}

LevelLoader::LevelLoader(const std::string& path, const std::string& levelName,
                         platform::LoadSceneMode sceneMode, AssetSource source,
                         std::shared_ptr<AssetBundleLoader> bundleLoader)
    : AssetLoader(path, levelName, &platform::AssetType::Object(), source, std::move(bundleLoader), true),
      loadSceneMode(sceneMode),
      m_nHash(++s_nNextHash) {
    // "Maps/Cave" and "Maps/Cave.unity" both end up as "Maps/Cave.unity", so either spelling waits
    // under the same key in a bundle mode.
    levelLoadPathExt = path;
    if (!strutil::EndsWith(levelLoadPathExt, LevelExt)) levelLoadPathExt += LevelExt;
    levelFullLoadPath = levelLoadPathExt;
    if (GameConfig::Instance().isResourcesMode()) {
        // The path with its extension is tried first because it is more specific than the level
        // name, which scenes in different folders may share. With no match the path stays as
        // given, without an added extension.
        levelFullLoadPath = path;
        const auto& build = ms_allBuildSettingScenes();
        auto found = build.find(levelLoadPathExt);
        if (found == build.end()) found = build.find(levelName);
        if (found != build.end() && !found->second.empty()) levelFullLoadPath = found->second;
    }
}

std::shared_ptr<LevelLoader> LevelLoader::Create(const std::string& loadPath, const std::string& levelName,
                                                 platform::LoadSceneMode sceneMode, AssetSource source,
                                                 std::shared_ptr<AssetBundleLoader> bundleLoader) {
    auto loader = std::make_shared<LevelLoader>(loadPath, levelName, sceneMode, source, std::move(bundleLoader));
    // Indexing adds an empty pointer for a new path, which the next line fills. Loaders of one
    // path share a list and are served in the order they were added. RemoveLoadedCall searches by
    // levelFullLoadPath too, so that field must not change while the loader waits.
    WaitingList::Ptr& waiting = ms_sceneLoadedCalls()[loader->levelFullLoadPath];
    if (!waiting) waiting = WaitingList::Allocate();
    waiting->Add(loader);
    return loader;
}

platform::Scene* LevelLoader::loadedScene() const { return platform::SceneManager::GetSceneByHandle(scene); }

void LevelLoader::LoadRequest(LoadThreadMode loadThreadMode, int priority) {
    // Stored before anything else because OnAssetBundleLoaded has no mode parameter and reads it
    // from here when the bundle arrives.
    loadAssetMode = loadThreadMode;
    if (isDone()) return;
    if (assetBundleLoader) {
        AssetLoader::LoadRequest(loadThreadMode, priority);
    } else {
        LoadLevel(levelName(), loadSceneMode, loadThreadMode);
    }
}

void LevelLoader::OnAssetBundleLoaded() {
    if (assetBundleLoader && assetBundleLoader->isDone()) LoadLevel(levelName(), loadSceneMode, loadAssetMode);
}

void LevelLoader::LoadLevel(const std::string& name, platform::LoadSceneMode sceneMode, LoadThreadMode loadMode) {
    using platform::SceneManager;
    // From here on StopLoadLevel refuses, since an engine load is not called back once requested.
    loadLevelStarted = true;
    const bool async = loadMode == LoadThreadMode::Asynchronous;
    if (GameConfig::Instance().isResourcesMode()) {
        // Resources mode goes by levelFullLoadPath and leaves `name` unused; the bundle modes
        // below do the opposite.
        const int index = SceneManager::GetBuildIndexByScenePath(levelFullLoadPath);
        if (index < 0) return;
        if (async) {
            SceneManager::LoadSceneAsync(index, sceneMode);
        } else {
            SceneManager::LoadScene(index, sceneMode);
        }
        return;
    }
    if (async) {
        SceneManager::LoadSceneAsync(name, sceneMode);
    } else {
        SceneManager::LoadScene(name, sceneMode);
    }
}

void LevelLoader::OnSceneLoaded(platform::Scene& loaded, platform::LoadSceneMode) {
    auto& calls = ms_sceneLoadedCalls();
    // Bundles keep their scenes' paths in lower case: the match ignores case.
    auto it = calls.begin();
    while (it != calls.end() && !EndsWithIgnoreCase(loaded.Path(), it->first)) ++it;
    // A scene that no loader waits for is left alone. Keys are tried oldest first and the first
    // suffix match wins: "Assets/Maps/Cave.unity" matches the key "maps/cave.unity".
    if (it == calls.end()) return;
    WaitingList::Ptr& waiting = it->second;
    // One event serves one loader, so two loaders of the same path need two loaded scenes. The
    // pointer is copied out before the entry is removed, and `waiting` must not be used after the
    // erase below.
    const std::shared_ptr<LevelLoader> loader = (*waiting)[0];
    waiting->RemoveAt(0);
    if (waiting->Count() == 0) {
        WaitingList::DeAllocate(waiting);
        calls.erase(it);
    }
    if (!loader) return;
    // State, handle and table entry are all set before Call, because completion callbacks may ask
    // for loadedScene() or unload at once, as the one queued by UnloadScene does.
    loader->loadState = LoadState::Loaded;
    loader->scene = loaded.Handle();
    ms_loadedScenes()[loader->scene] = loader;
    loader->Call();
}

void LevelLoader::OnSceneUnloaded(platform::Scene& gone) {
    auto& loadedScenes = ms_loadedScenes();
    const auto it = loadedScenes.find(gone.Handle());
    if (it == loadedScenes.end()) return;
    // This copy keeps the loader alive through its listeners after the table has let go of it.
    const std::shared_ptr<LevelLoader> loader = it->second;
    loadedScenes.erase(it);
    loader->CallUnloaded(&gone);
}

void LevelLoader::CallUnloaded(platform::Scene* gone) {
    // Taking the list out first means a listener runs once, and one added during the calls lands
    // in the new, empty list instead of disturbing this loop.
    for (const SceneUnloaded& call : std::exchange(onSceneUnloaded, {})) call(gone);
}

void LevelLoader::RemoveLoadedCall() {
    auto& calls = ms_sceneLoadedCalls();
    const auto it = calls.find(levelFullLoadPath);
    if (it == calls.end()) return;
    // shared_from_this needs a shared_ptr owner, so this cannot be called from the constructor;
    // Create provides that owner.
    it->second->Remove(std::static_pointer_cast<LevelLoader>(shared_from_this()));
    // An empty list would take the next scene of its path from the others.
    if (it->second->Count() > 0) return;
    WaitingList::DeAllocate(it->second);
    calls.erase(it);
}

bool LevelLoader::StopLoadLevel() {
    if (loadLevelStarted) return false;
    RemoveLoadedCall();
    return true;
}

void LevelLoader::UnloadScene(SceneUnloaded unloadedCall) {
    // Stored before the branches, since the first one fires the listeners immediately and the
    // others leave them for OnSceneUnloaded.
    if (unloadedCall) onSceneUnloaded.push_back(std::move(unloadedCall));
    if (!loadLevelStarted) {
        RemoveLoadedCall();
        Unload();
        // No scene exists, so no unloaded event will come; listeners get null in its place.
        CallUnloaded(nullptr);
    } else if (isDone()) {
        Unload();
    } else {
        platform::Console::Log("UnloadScene : scene is in loading, unload will call after scene loaded. Frame : " +
                               std::to_string(platform::Time::FrameCount()));
        // The queued call runs from OnSceneLoaded, when the scene handle is known and Unload can
        // pass the scene to the engine. The cast holds because the callback sits on this loader's
        // own list.
        completed->PushCall([](AssetLoaderBase& self) { static_cast<LevelLoader&>(self).Unload(); });
    }
}

bool LevelLoader::Unload() {
    RemoveLoadedCall();
    // The engine unload is asynchronous: the loader stays in the loaded table until
    // OnSceneUnloaded removes it and calls the listeners.
    if (platform::Scene* loaded = isDone() ? loadedScene() : nullptr) {
        platform::SceneManager::UnloadSceneAsync(*loaded, m_ops);
    }
    AssetLoader::Unload();
    return isDone();
}

void LevelLoader::Unload(bool unloadScene) {
    if (unloadScene) {
        Unload();
    } else {
        // Calls the base directly, so a loader still waiting for its path also keeps its place in
        // the waiting table.
        AssetLoader::Unload();
    }
}

}  // namespace Korrin::AssetLoad

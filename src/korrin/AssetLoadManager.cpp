/*
 * Serves asset requests by building or reusing a list for each pair of path and type, filling it
 * with loaders for the candidate files and asking it to load. Initialize has to run first: it sets
 * the mode flags, the pool callbacks and, in a bundle mode, the manifest and version tree that
 * turn paths into bundle names. Each request then goes through LoadAssetsWrapped,
 * AccessLoadPathFiles, GetUniqueAssetLoader and AssetListLoadRequest. Change events from the lists
 * keep the hash table current, which UnloadAsset reads to find a list again. Unloading here only
 * marks work and sets timer lengths; the unload cycle does the sweeping.
 */
#include "korrin/AssetLoadManager.h"

#include <stdexcept>

#include "foundation/PathJoin.h"
#include "korrin/AssetBundleWebRequestController.h"
#include "korrin/CoroutineRoot.h"
#include "korrin/LocalVersion.h"
#include "korrin/OffSizeFillUtil.h"
#include "korrin/Utility.h"
#include "platform/Console.h"
#include "platform/Time.h"
#include "ui/UIComponentTypes.h"

namespace Korrin::AssetLoad {

// --- CountDown, Configs ---

AssetLoadManager::CountDown AssetLoadManager::ms_assetUnloadCountDown;
AssetLoadManager::CountDown AssetLoadManager::ms_resourceUnloadCountDown;

void AssetLoadManager::CountDown::Start() {
    started = true;
    startTime = platform::Time::UnscaledTime();
}

// A true result also stops the timer, so one start gives one true. With a length of 2 and a start
// at 10, a call at 11 gives false, one at 12.5 gives true, and the next gives false until Start
// runs again. The length is read at each call, so changing countDownTime moves the end of a
// running timer.
bool AssetLoadManager::CountDown::Finished() {
    if (!started || platform::Time::UnscaledTime() - startTime < countDownTime) return false;
    started = false;
    return true;
}

// Goes below zero when the time has passed but Finished has not yet been asked: started at 10 with
// a length of 2, it reads -1 at 13. A stopped timer reads 0.
float AssetLoadManager::CountDown::waitingTime() const {
    return started ? startTime + countDownTime - platform::Time::UnscaledTime() : 0.f;
}

// The flags are a snapshot taken once at start; a later change of the mode in the configuration
// does not reach them. Forced unloading simply follows Resources mode.
AssetLoadManager::Configs AssetLoadManager::Configs::LoadFromGameConfig(const GameConfigSetting& gameConfig) {
    const ResourcesLoadMode mode = gameConfig.ResourcesLoadModeRuntime;
    Configs configs;
    configs.isBundleMode = IsBundleMode(mode);
    configs.isResourcesMode = mode == ResourcesLoadMode::Resources;
    configs.isRemoteAssets = mode == ResourcesLoadMode::AssetBundle_Remote;
    configs.downloadTimes = gameConfig.DownloadTryTimes;
    configs.forceUnloadMode = configs.isResourcesMode;
    return configs;
}

// --- Start-up ---

void AssetLoadManager::Initialize() {
    Common::CoroutineRoot::Instance();
    // The template objects the package loads name the toolkit's widgets.
    ui::RegisterComponentTypes();
    m_bPrepared = false;
    GameConfig& gameConfig = GameConfig::Instance();
    m_configs = Configs::LoadFromGameConfig(gameConfig.gameConfigSetting());
    // Runs when an entry goes back to the pool. The load path has to be noted before Clear, which
    // drops the loader that holds it.
    TypeDataPool::Set(nullptr, [](const std::shared_ptr<TypeData>& entry) {
        if (entry->loader) ms_unloadingAssets.insert(entry->loader->loadPath);
        entry->Clear();
    });
    // A returned list is emptied so that the next path to receive it does not find another path's
    // entries in GetTypeData.
    TypeDataListPool::Set(nullptr, [](const std::shared_ptr<TypeDataList>& list) { list->clear(); });
    platform::Console::Log("Program Basic Version is : " + gameConfig.gameConfigSetting().Version);
    platform::Console::Log("Asset Load Mode is : " + std::string(ToString(gameConfig.resourceLoadMode())));
    // Outside the bundle modes neither the manifest nor the 2-second timer exists, so
    // m_inverseUnloadCountDown stays null there.
    if (m_configs.isBundleMode) {
        LoadAssetBundleManifest();
        m_inverseUnloadCountDown = std::make_unique<CountDown>();
        m_inverseUnloadCountDown->countDownTime = 2.f;
        m_inverseUnloadCountDown->Start();
    }
    m_assetChangedHandle = AssetList::assetChanged().Add(
        platform::Guarded(Token(), [this](AssetList& list, const std::shared_ptr<AssetArray>& from) {
            OnAssetListAssetChanged(list, from);
        }));
    // This is the call that marks Resources mode as prepared. In remote mode it still leaves the
    // flag false, because the manifest arrives by callback later.
    CheckPrepared();
}

void AssetLoadManager::UnInitialize() {
    // The check comes before any change, so a refused call leaves the event handler and the shared
    // tables as they were.
    if (!Common::Singletons::Resetting()) throw std::logic_error("Don't Destroy AssetLoadManager in Runtime !");
    AssetList::assetChanged().Remove(m_assetChangedHandle);
    ResetStatics();
}

// The shared state of the loaders and of the manager's statics, for the
// package's reset: the next manager starts from nothing.
void AssetLoadManager::ResetStatics() {
    AssetLoader::ResetStatics();
    AssetList::ResetStatics();
    AssetBundleLoader::ResetStatics();
    LevelLoader::ResetStatics();
    // The bundles are unloaded while the table can still reach them; clearing it first would lose
    // the pointers needed for the Unload calls.
    for (auto& [path, target] : AssetBundleTarget::AssetBundleTargets()) {
        if (target->assetBundle) target->assetBundle->Unload(true);
    }
    AssetBundleTarget::AssetBundleTargets().clear();
    TypeDataPool::Clear();
    TypeDataListPool::Clear();
    // These members are static and outlive the instance. Without the reset, the next manager would
    // inherit running timers, pending paths and a part-filled release count.
    ms_assetUnloadCountDown = CountDown();
    ms_resourceUnloadCountDown = CountDown();
    ms_unloadingAssets.clear();
    ms_unloadedAssets.clear();
    _unusedAssetCount = 0;
}

// Local modes finish everything before returning. Remote mode only queues two downloads and
// returns, and their callbacks do the rest.
void AssetLoadManager::LoadAssetBundleManifest() {
    const ResourcesLoadMode mode = GameConfig::Instance().resourceLoadMode();
    const std::string manifestName(GameConfig::AssetBundleManifestName);
    if (m_configs.isRemoteAssets) {
        AssetBundleWebRequestController::Instance().MaxFailedCount = m_configs.downloadTimes;
        // This queue is created in remote mode only, and its presence is what makes
        // OnAssetLoadModuleInited wait instead of calling back directly.
        m_initWait = std::make_shared<Common::QueueCommands>();
        const std::string& remoteUrl = GameConfig::Instance().gameConfigSetting().RemoteURL;
        EnqueueDownloadCommand(*m_initWait, remoteUrl + "/" + manifestName,
                               [this](std::shared_ptr<platform::AssetBundle> bundle) { OnAssetBundleManifest(bundle); });
        EnqueueDownloadCommand(*m_initWait, remoteUrl + "/" + std::string(LocalVersion::VersionInfoBundleName),
                               [this](std::shared_ptr<platform::AssetBundle> bundle) { OnVersionInfo(bundle); });
        return;
    }
    OnAssetBundleManifest(OffSizeFillUtil::AssetBundleLoad(Utility::AssetBundleNameToAssetBundlePath(manifestName, mode)));
    // Reading the tree makes LocalVersion, which loads it from its bundle now.
    LogBundleVersion();
    CheckPrepared();
}

// The download is requested here at once, not when the command reaches the head of the queue. The
// command is only a gate that holds back later commands until its flag is set, so two downloads
// queued in a row can arrive in either order.
void AssetLoadManager::EnqueueDownloadCommand(Common::QueueCommands& queue, const std::string& url,
                                              std::function<void(std::shared_ptr<platform::AssetBundle>)> access) {
    auto command = std::make_shared<Common::Command>();
    auto downloaded = std::make_shared<bool>(false);
    command->data = downloaded;
    // The cast needs exactly the type stored in data above, a shared pointer to bool; any other
    // type there makes any_cast throw.
    command->finishFunc = [](Common::Command& self) { return *std::any_cast<std::shared_ptr<bool>>(self.data); };
    AssetBundleWebRequestController::Instance().DownloadAssetBundle(
        url, std::nullopt,
        platform::Guarded(Token(), [access = std::move(access), downloaded](std::shared_ptr<platform::AssetBundle> bundle) {
            // The result is stored before the flag is raised, so commands waiting behind this one
            // see the manifest or version tree already in place. The flag is raised for a null
            // bundle too.
            access(std::move(bundle));
            *downloaded = true;
        }));
    queue.Enqueue(command, true);
}

void AssetLoadManager::OnAssetBundleManifest(const std::shared_ptr<platform::AssetBundle>& bundle) {
    // A null bundle leaves the manifest unset, and CheckPrepared then keeps reporting a bundle
    // mode as not prepared.
    if (!bundle) return;
    m_assetBundleManifest = bundle->LoadAsset<platform::AssetBundleManifest>(std::string(GameConfig::AssetBundleManifestName));
    // The bundle loaders read the manifest through this static member, so it has to be set before
    // they are asked to load.
    AssetBundleLoader::AssetBundleManifest = m_assetBundleManifest;
    // False releases the bundle but keeps the manifest object taken from it, which stays in use
    // for the whole run.
    bundle->Unload(false);
    // In remote mode the version tree may have come first.
    CheckPrepared();
}

void AssetLoadManager::OnVersionInfo(const std::shared_ptr<platform::AssetBundle>& bundle) {
    LocalVersion::Instance().SetVersionInfo(LocalVersion::OnVersionInfoAssetBundle(bundle));
    LogBundleVersion();
    CheckPrepared();
}

void AssetLoadManager::LogBundleVersion() const {
    const auto& versionInfo = LocalVersion::Instance().versionInfo();
    platform::Console::Log("Current BundleVerison Version is : [" +
                           (versionInfo ? versionInfo->BundleVerison() : std::string()) + "]");
}

void AssetLoadManager::CheckPrepared() {
    // The order of the tests matters: LocalVersion is not touched outside the bundle modes, nor
    // before the manifest is there. The flag is worked out afresh on each call, so either download
    // may come last and complete it.
    m_bPrepared = !m_configs.isBundleMode || (m_assetBundleManifest && LocalVersion::Instance().versionInfo());
}

// An empty callback is ignored. In remote mode the callback goes behind the two download gates in
// the queue; in the other modes it runs before this method returns, without looking at Prepared.
void AssetLoadManager::OnAssetLoadModuleInited(std::function<void()> onloaded) {
    if (!onloaded) return;
    if (!m_initWait) {
        onloaded();
        return;
    }
    auto command = std::make_shared<Common::Command>();
    command->cmd = [onloaded = std::move(onloaded)](Common::Command&) { onloaded(); };
    m_initWait->Enqueue(command, true);
}

// --- Requests ---

std::shared_ptr<AssetArray> AssetLoadManager::LoadAssets(const std::string& assetLoadPath,
                                                         const platform::AssetType* systemTypeInstance,
                                                         bool unloadable) {
    return LoadAssetList(assetLoadPath, systemTypeInstance, unloadable)->Assets;
}

std::shared_ptr<AssetList> AssetLoadManager::LoadAssetList(const std::string& assetLoadPath,
                                                           const platform::AssetType* systemTypeInstance,
                                                           bool unloadable) {
    return LoadAssetsWrapped(assetLoadPath, false, systemTypeInstance, LoadThreadMode::Synchronous, unloadable, nullptr);
}

// The returned list may still be loading, so its assets should be taken from the callback. When
// the list is already done, the callback runs before this method returns.
std::shared_ptr<AssetList> AssetLoadManager::LoadAssetsAsync(const std::string& assetLoadPath,
                                                             const platform::AssetType* systemTypeInstance,
                                                             bool unloadable, Loaded loaded) {
    return LoadAssetsWrapped(assetLoadPath, false, systemTypeInstance, LoadThreadMode::Asynchronous, unloadable,
                             std::move(loaded));
}

std::shared_ptr<AssetArray> AssetLoadManager::LoadAllAssets(const std::string& assetLoadPath,
                                                            const platform::AssetType* systemTypeInstance,
                                                            bool unloadable) {
    return LoadAllAssetList(assetLoadPath, systemTypeInstance, unloadable)->Assets;
}

// Shares its list with the first-only requests, because the table key holds only path and type.
// Once a list has been switched to load-all, nothing here switches it back, so later first-only
// requests for the same path and type get that same list.
std::shared_ptr<AssetList> AssetLoadManager::LoadAllAssetList(const std::string& assetLoadPath,
                                                              const platform::AssetType* systemTypeInstance,
                                                              bool unloadable) {
    return LoadAssetsWrapped(assetLoadPath, true, systemTypeInstance, LoadThreadMode::Synchronous, unloadable, nullptr);
}

std::shared_ptr<AssetList> AssetLoadManager::LoadAllAssetsAsync(const std::string& assetLoadPath,
                                                                const platform::AssetType* systemTypeInstance,
                                                                bool unloadable, Loaded loaded) {
    return LoadAssetsWrapped(assetLoadPath, true, systemTypeInstance, LoadThreadMode::Asynchronous, unloadable,
                             std::move(loaded));
}

std::shared_ptr<AssetList> AssetLoadManager::LoadAssetsWrapped(const std::string& assetLoadPath, bool loadAll,
                                                               const platform::AssetType* systemTypeInstance,
                                                               LoadThreadMode loadThreadMode, bool unloadable,
                                                               Loaded loaded) {
    // The key is the path exactly as passed, before AccessLoadPathFiles adjusts its slashes; a
    // different spelling gets a list of its own.
    TypeData& entry = GetTypeData(_assetLists, assetLoadPath, systemTypeInstance);
    std::shared_ptr<AssetList> list = entry.AsAssetList();
    // An unloaded list is not revived. A new one takes its place in the same table entry.
    const bool fresh = !list || list->unloaded;
    if (fresh) {
        list = std::make_shared<AssetList>(assetLoadPath, systemTypeInstance, loadThreadMode, loadAll);
        entry.Set(systemTypeInstance, list);
    }
    // A load-all request on a first-only list gathers the loaders again;
    // those already in the list are skipped.
    if (fresh || (loadAll && !list->loadAll())) {
        const AssetLoadInfo info{m_configs.isBundleMode, assetLoadPath, systemTypeInstance, loadThreadMode, unloadable,
                                 list};
        AccessLoadPathFiles(assetLoadPath, info,
                            [this](const std::string& filePath, const std::string& assetName, const AssetLoadInfo& i) {
                                // The first callback argument changes meaning with the mode, so
                                // path and bundle are swapped here. In a bundle mode, request
                                // "ui/icons" with bundle "icons.ab" and asset "a" gives the unique
                                // name "ui/icons:icons.ab:a". In Resources mode the file path is
                                // the path, and the request path merely fills the bundle part of
                                // the name.
                                const std::string& path = i.isBundleMode ? i.assetLoadPath : filePath;
                                const std::string& bundle = i.isBundleMode ? filePath : i.assetLoadPath;
                                i.assetList->AddLoader(GetUniqueAssetLoader(path, bundle, assetName,
                                                                            i.systemTypeInstance, i.loadThreadMode,
                                                                            i.unloadable));
                            });
    }
    // Pinning is one-way: after one request with false the value stays false, whatever later
    // requests pass.
    list->unloadable = list->unloadable && unloadable;
    AssetListLoadRequest(list, loadThreadMode, loadAll, std::move(loaded));
    return list;
}

void AssetLoadManager::AccessLoadPathFiles(const std::string& loadPath, const AssetLoadInfo& assetLoadInfo,
                                           const FilePathAccess& filePathAccess) {
    if (!filePathAccess) return;
    const std::string path = Utility::LeftSlash(loadPath);
    // Resources mode has no version tree to search, so the path itself is the one candidate,
    // passed on without a check that it exists.
    if (GameConfig::Instance().isResourcesMode()) {
        filePathAccess(path, std::string(PathJoin::FileName(path)), assetLoadInfo);
        return;
    }
    const auto& versionInfo = LocalVersion::Instance().versionInfo();
    // Without a version tree no path has candidate files.
    if (!versionInfo) return;
    std::vector<AssetFile*> files;
    if (Utility::CheckIsFolder(path)) {
        // Only files directly in the folder are taken; those in its subfolders are not.
        files = versionInfo->AccessFilesEnumerable(path, SearchOption::TopDirectoryOnly);
    } else if (AssetFile* file = versionInfo->SearchFile(path)) {
        files.push_back(file);
    }
    for (AssetFile* file : files) {
        // A file can be listed under several bundle names, and each gives its own call with the
        // same asset name. Two files with two names each make four calls, and so up to four
        // loaders.
        for (const std::string& bundleName : file->FinalFullNames) filePathAccess(bundleName, file->FileName(), assetLoadInfo);
    }
}

// Finds the entry for a name and type, or adds an empty one. The caller must call Set on a new
// entry: until then its type is null and the next lookup for the wanted type would add another.
// The reference stays valid when the list grows, since the entries are held by pointer.
AssetLoadManager::TypeData& AssetLoadManager::GetTypeData(TypeDataTable& dict, const std::string& uniqueName,
                                                          const platform::AssetType* type) {
    std::shared_ptr<TypeDataList>& list = dict[uniqueName];
    if (!list) list = TypeDataListPool::Allocate();
    for (const auto& entry : *list) {
        if (entry->type == type) return *entry;
    }
    list->push_back(TypeDataPool::Allocate());
    return *list->back();
}

std::shared_ptr<AssetLoader> AssetLoadManager::GetUniqueAssetLoader(const std::string& assetLoadPath,
                                                                    const std::string& assetBundleName,
                                                                    const std::string& assetName,
                                                                    const platform::AssetType* type,
                                                                    LoadThreadMode loadMode, bool unloadable) {
    // The buffer is a member reused by each call to save allocations, so its content holds only
    // until the next call. Empty parts are left out together with their colon.
    _uniqueNameSB.assign(assetLoadPath);
    if (!assetBundleName.empty()) _uniqueNameSB.append(":").append(assetBundleName);
    if (!assetName.empty()) _uniqueNameSB.append(":").append(assetName);
    TypeData& entry = GetTypeData(_assetLoaders, _uniqueNameSB, type);
    std::shared_ptr<AssetLoader> loader = entry.AsAssetLoader();
    // The bundle loader is fetched only for a new asset loader; a reused one keeps the bundle
    // loader it was made with.
    if (!loader || loader->unloaded) {
        const AssetSource source = GetAssetSource();
        auto bundleLoader =
            m_configs.isBundleMode ? GetAssetBundleLoader(assetBundleName, loadMode, source, unloadable) : nullptr;
        loader = std::make_shared<AssetLoader>(assetLoadPath, assetName, type, source, std::move(bundleLoader), false);
        entry.Set(type, loader);
    }
    loader->unloadable = loader->unloadable && unloadable;
    return loader;
}

std::shared_ptr<AssetBundleLoader> AssetLoadManager::GetAssetBundleLoader(const std::string& assetBundleName,
                                                                          LoadThreadMode loadBundleMode,
                                                                          AssetSource assetSource, bool unloadable) {
    // The slot is a reference into the table, so assigning to it also registers the new loader
    // under the bundle name.
    std::shared_ptr<AssetBundleLoader>& slot = _assetBundleRequests[assetBundleName];
    if (!slot || slot->unloaded) slot = std::make_shared<AssetBundleLoader>(assetBundleName, assetSource);
    // The bundle and its dependencies start loading now, ahead of the asset.
    const std::shared_ptr<AssetBundleLoader> loader = slot;
    loader->unloadable = loader->unloadable && unloadable;
    loader->LoadRequest(loadBundleMode, kNormalPriority);
    return loader;
}

// Both local bundle modes share one source; modes not named here fall back to Resources.
AssetSource AssetLoadManager::GetAssetSource() {
    switch (GameConfig::Instance().resourceLoadMode()) {
        case ResourcesLoadMode::AssetBundle_StreamingAssets:
        case ResourcesLoadMode::AssetBundle_PersistentDataPath: return AssetSource::LocalAssetBundle;
        case ResourcesLoadMode::AssetBundle_Remote: return AssetSource::RemoteAssetBundle;
        default: return AssetSource::Resources;
    }
}

void AssetLoadManager::AssetListLoadRequest(const std::shared_ptr<AssetList>& assetList, LoadThreadMode loadThreadMode,
                                            bool loadAll, Loaded loaded) {
    // Matters for an existing first-only list that a load-all request has just extended; a new
    // list got the flag in its constructor. It is set before LoadRequest so that the request runs
    // in load-all mode.
    if (loadAll && !assetList->loadAll()) assetList->loadAll(true);
    assetList->LoadRequest(loadThreadMode, kNormalPriority);
    if (!loaded) return;
    if (assetList->isDone()) {
        loaded(assetList->Assets);
    } else {
        // The callback takes the list from its argument instead of capturing assetList, which
        // would make the list's own event keep the list alive.
        assetList->completed->PushCall([loaded = std::move(loaded)](AssetLoaderBase& list) { loaded(list.Assets); });
    }
}

// --- Identity table and unloading ---

void AssetLoadManager::OnAssetListAssetChanged(AssetList& list, const std::shared_ptr<AssetArray>& from) {
    // Files the list under its new array, then drops the old key: when an array with hash 7 is
    // replaced by one with hash 9, key 9 is added and key 7 erased. The list must be owned by a
    // shared pointer, or shared_from_this throws.
    HashLog(std::static_pointer_cast<AssetList>(list.shared_from_this()));
    if (from) _assetLoaderHashDict.erase(from->GetHashCode());
}

void AssetLoadManager::HashLog(const std::shared_ptr<AssetList>& list) {
    // The table holds a strong reference, so a logged list stays alive until UnloadAsset or a
    // change of its array removes the entry.
    if (list->Assets) _assetLoaderHashDict[list->Assets->GetHashCode()] = list;
}

void AssetLoadManager::UnloadAsset(std::int32_t hashCode) {
    const auto it = _assetLoaderHashDict.find(hashCode);
    if (it == _assetLoaderHashDict.end()) return;
    // This copy keeps the list alive once its entry is erased. Erasing before Unload also means
    // the iterator is finished with before anything Unload triggers can alter the table.
    const std::shared_ptr<AssetList> list = it->second;
    _assetLoaderHashDict.erase(it);
    // Only successful unloads outside the bundle modes are counted here; in bundle modes the
    // unload cycle does its own counting.
    if (list->Unload() && !m_configs.isBundleMode) ++_unusedAssetCount;
    ClearRequest();
}

// Sets the flag and the lengths but starts neither timer. With a padding of 30 seconds, a bundle
// mode waits 30 on each timer, while Resources mode waits 0 on the first and 30 on the second.
void AssetLoadManager::ClearRequest() {
    _unloadUnloadedLoaders = true;
    ms_assetUnloadCountDown.countDownTime = m_configs.isBundleMode ? unloadPaddingTime : 0.f;
    ms_resourceUnloadCountDown.countDownTime = unloadPaddingTime;
}

}  // namespace Korrin::AssetLoad

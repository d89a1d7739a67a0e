/*
 * Loads assets from a bundle or from the built-in resources and decides how the bundle is given up
 * afterwards. LoadRequest picks the source, and its synchronous and asynchronous branches meet in
 * OnAssetLoaded, which fills Assets, after which LoadedCheck sets the state and delivers the
 * callbacks. Wait routines capture the loader weakly, so they do not keep a dropped loader alive.
 * Unload returns one bundle reference; a pinned bundle whose assets were given out moves into a
 * static map shared by all loaders, which CheckUnload must be called on repeatedly to empty.
 */
#include "korrin/AssetLoader.h"

#include <algorithm>

#include "foundation/PathJoin.h"
#include "korrin/Utility.h"

namespace Korrin::AssetLoad {

namespace {
using WeakAsset = Common::WeakReference<platform::Asset>;

Common::CoroutineRoot& Root() { return *Common::CoroutineRoot::Instance(); }
}  // namespace

void AssetLoader::UnloadedAssetLoader::Release() {
    if (!assetBundleLoader) return;
    assetBundleLoader->Release();
    assetBundleLoader = nullptr;
}

AssetLoader::UnloadedAssetMap& AssetLoader::UnloadedAssets() {
    static UnloadedAssetMap unloadedAssets;
    return unloadedAssets;
}

std::vector<std::shared_ptr<AssetLoader::UnloadedAssetLoader>>& AssetLoader::RemovedAssets() {
    static std::vector<std::shared_ptr<UnloadedAssetLoader>> removedAssets;
    return removedAssets;
}

void AssetLoader::CheckUnload() {
    UnloadedAssetMap& unloadedAssets = UnloadedAssets();
    if (unloadedAssets.empty()) return;
    auto& removed = RemovedAssets();
    for (const auto& [entry, references] : unloadedAssets) {
        // An entry without a bundle loader or main bundle skips the count test and depends only on
        // its assets.
        const auto& main = entry->assetBundleLoader ? entry->assetBundleLoader->mainAssetBundle : nullptr;
        // The bundle is in use again.
        if (main && main->referenceCount > 0) continue;
        if (AnyAssetHeld(references)) continue;
        entry->Release();
        removed.push_back(entry);
    }
    // Erasing is a second pass because an erase inside the loop above would invalidate its
    // iterator. The array is handed back before its map entry goes.
    for (const auto& entry : removed) {
        const auto it = unloadedAssets.find(entry);
        WeakAsset::DeAllocateArray(it->second, UnloadCacheSizePowerOf2);
        unloadedAssets.erase(it);
    }
    removed.clear();
}

// The registry of live assets holds every asset until the engine-wide
// unload; an asset counts as gone once nothing else holds it.
bool AssetLoader::AnyAssetHeld(const WeakAssetArray& references) {
    // Empty slots count as not held, and an array without any held asset gives false, which lets
    // CheckUnload release the entry.
    return std::any_of(references->begin(), references->end(), [](const WeakAsset::Ptr& reference) {
        return reference && platform::Asset::IsHeld(reference->Object());
    });
}

void AssetLoader::ResetStatics() {
    for (auto& entry : UnloadedAssets()) WeakAsset::DeAllocateArray(entry.second, UnloadCacheSizePowerOf2);
    UnloadedAssets().clear();
}

AssetLoader::AssetLoader(std::string path, std::string name, const platform::AssetType* type, AssetSource source,
                         std::shared_ptr<AssetBundleLoader> bundleLoader, bool useCallBack)
    : AssetLoaderBase(std::move(path), std::move(name), source, useCallBack),
      assetBundleLoader(std::move(bundleLoader)),
      systemTypeInstance(type) {}

const platform::AssetType& AssetLoader::Type() const {
    return systemTypeInstance ? *systemTypeInstance : platform::AssetType::Object();
}

// Needs a loader already owned by a shared_ptr; shared_from_this throws otherwise, so this cannot
// be used in the constructor.
std::weak_ptr<AssetLoader> AssetLoader::Weak() {
    return std::static_pointer_cast<AssetLoader>(shared_from_this());
}

// Stops the routine without its end call, so a stopped wait does not report a result. The id is
// taken by reference and reset even when no root is live.
void AssetLoader::StopRoutine(int& id) {
    if (Common::CoroutineRoot* root = Common::CoroutineRoot::Live()) root->StopCoroutine(id, false);
    id = Common::CoroutineRoot::NULL_ID;
}

// A repeat in the same mode while loading returns early, because the first request will finish the
// job. In the other mode the load goes on: an asynchronous load asked for synchronously passes the
// new mode to the bundle loader and, if that is then done, asks for the assets directly. A
// finished loader only delivers its callbacks.
void AssetLoader::LoadRequest(LoadThreadMode loadThreadMode, int priority) {
    bool modeChanged = false;
    if (loadState == LoadState::Loading) {
        if (loadThreadMode == loadAssetMode) return;
        modeChanged = true;
    }
    // Set before the branches below, which read loadAssetMode to choose between a direct and an
    // asynchronous call.
    loadAssetMode = loadThreadMode;
    if (!isDone()) {
        loadState = LoadState::Loading;
        if (assetSource != AssetSource::Resources) {
            if (assetBundleLoader) {
                if (modeChanged) {
                    // Merged by logical and: a pinned asset loader pins its bundle loader, but an
                    // unpinned one cannot lift an existing pin.
                    assetBundleLoader->unloadable = assetBundleLoader->unloadable && unloadable;
                    assetBundleLoader->LoadRequest(loadThreadMode, priority);
                }
                if (assetBundleLoader->isDone()) {
                    OnAssetBundleLoaded();
                } else {
                    WaitForBundleLoader();
                }
            }
        } else {
            LoadFromResources();
        }
    }
    loadAssetMode = loadThreadMode;
    Call();
}

void AssetLoader::WaitForBundleLoader() {
    // One wait is enough; a second would call OnAssetBundleLoaded twice.
    if (Root().IsCoroutineRunning(_assetBundleLoadController)) return;
    std::weak_ptr<AssetLoader> weak = Weak();
    _assetBundleLoadController = Root().StartCoroutineEx(assetBundleLoader, [weak] {
        if (auto self = weak.lock()) self->OnAssetBundleLoaded();
    });
}

std::string AssetLoader::ResourcePath() const {
    return PathJoin::Extension(loadPath).empty() ? loadPath : PathJoin::WithoutExtension(loadPath);
}

void AssetLoader::LoadFromResources() {
    const std::string path = ResourcePath();
    if (loadAssetMode == LoadThreadMode::Synchronous) {
        if (_loadAllAssets) {
            OnAssetLoaded(platform::Resources::LoadAll(path, Type()));
        } else {
            OnAssetLoaded(platform::Resources::Load(path, Type()));
        }
        return;
    }
    if (_loadAllAssets) {
        // Built-in resources have no asynchronous load-all: it is done now.
        OnAssetLoaded(platform::Resources::LoadAll(path, Type()));
        // A single-asset wait begun before loadAllAssets was switched on may still be running.
        StopRoutine(_assetBundleLoadController);
        return;
    }
    // A request still in flight is kept, as its own routine will deliver it.
    if (_resourceRequest && !_resourceRequest->IsDone()) return;
    _resourceRequest = platform::Resources::LoadAsync(path, Type());
    std::weak_ptr<AssetLoader> weak = Weak();
    std::weak_ptr<platform::ResourceRequest> request = _resourceRequest;
    // The bundle wait's id is reused here, since a loader of built-in resources does not enter the
    // bundle branch of LoadRequest.
    _assetBundleLoadController = Root().StartCoroutineYield(
        platform::WaitInstruction(std::shared_ptr<platform::AsyncOperation>(_resourceRequest)),
        [weak, request](const std::optional<platform::WaitInstruction>&) {
            auto self = weak.lock();
            auto operation = request.lock();
            if (self && operation) self->OnResourceRequest(*operation);
        });
}

// Also runs when the bundle loader ended without a bundle. The empty list then leaves Assets
// untouched, so a loader without assets ends in Error instead of staying in Loading.
void AssetLoader::OnAssetBundleLoaded() {
    const auto& main = assetBundleLoader ? assetBundleLoader->mainAssetBundle : nullptr;
    const std::shared_ptr<platform::AssetBundle> bundle = main ? main->assetBundle : nullptr;
    if (!bundle) {
        OnAssetLoaded(std::vector<std::shared_ptr<platform::Asset>>{});
        return;
    }
    if (loadAssetMode == LoadThreadMode::Asynchronous) {
        if (_loadAllAssets) {
            // A single-asset request may still be pending; if it finished first, it would mark the
            // loader done with one asset and the full result would be ignored.
            StopRoutine(_assetLoadController);
            WaitForAssetRequest(assetName.empty() ? bundle->LoadAllAssetsAsync(Type())
                                                  : bundle->LoadAssetWithSubAssetsAsync(assetName, Type()));
        } else if (!_assetBundleRequest || _assetBundleRequest->IsDone()) {
            WaitForAssetRequest(assetName.empty() ? bundle->LoadAllAssetsAsync(Type())
                                                  : bundle->LoadAssetAsync(assetName, Type()));
        }
        return;
    }
    if (_loadAllAssets) {
        OnAssetLoaded(assetName.empty() ? bundle->LoadAllAssets(Type()) : bundle->LoadAssetWithSubAssets(assetName, Type()));
    } else if (assetName.empty()) {
        OnAssetLoaded(bundle->LoadAllAssets(Type()));
    } else {
        OnAssetLoaded(bundle->LoadAsset(assetName, Type()));
    }
}

void AssetLoader::WaitForAssetRequest(std::shared_ptr<platform::AssetBundleRequest> request) {
    _assetBundleRequest = request;
    std::weak_ptr<AssetLoader> weak = Weak();
    std::weak_ptr<platform::AssetBundleRequest> pending = request;
    _assetLoadController = Root().StartCoroutineYield(
        platform::WaitInstruction(std::shared_ptr<platform::AsyncOperation>(std::move(request))),
        [weak, pending](const std::optional<platform::WaitInstruction>&) {
            auto self = weak.lock();
            auto operation = pending.lock();
            if (self && operation) self->OnAssetBundleRequest(*operation);
        });
}

// A synchronous request may have finished the loader while this one was pending, so a late result
// is dropped. An operation that is not done counts as an empty result, whereas OnResourceRequest
// ignores it and leaves the state alone.
void AssetLoader::OnAssetBundleRequest(platform::AssetBundleRequest& operation) {
    if (isDone()) return;
    OnAssetLoaded(operation.IsDone() ? operation.allAssets() : std::vector<std::shared_ptr<platform::Asset>>{});
}

void AssetLoader::OnResourceRequest(platform::ResourceRequest& operation) {
    if (isDone() || !operation.IsDone()) return;
    OnAssetLoaded(operation.asset());
}

// A loader that is already done keeps its array, yet LoadedCheck still runs and delivers waiting
// callbacks. Three assets give an array of three slots in the same order.
void AssetLoader::OnAssetLoaded(const std::vector<std::shared_ptr<platform::Asset>>& assets) {
    if (!isDone() && !assets.empty()) {
        Assets = Utility::CreateAssetArray(systemTypeInstance, assets.size());
        std::copy(assets.begin(), assets.end(), Assets->items.begin());
    }
    LoadedCheck(true);
}

void AssetLoader::OnAssetLoaded(const std::shared_ptr<platform::Asset>& asset) {
    if (!isDone() && asset) {
        Assets = Utility::CreateAssetArray(systemTypeInstance, 1);
        Assets->items[0] = asset;
    }
    LoadedCheck(true);
}

void AssetLoader::LoadedCheck(bool checkState) {
    // Only the presence of Assets counts: if a reload returns nothing, an array from an earlier
    // load still gives Loaded.
    if (checkState) loadState = Assets ? LoadState::Loaded : LoadState::Error;
    Call();
}

void AssetLoader::loadAllAssets(bool value) {
    if (!value || _loadAllAssets) return;
    _loadAllAssets = true;
    // Ready makes isDone() false, so the next LoadRequest loads again. Assets stays in place until
    // the new result replaces it.
    loadState = LoadState::Ready;
}

bool AssetLoader::Unload() {
    // Read before anything is dropped, since the answer concerns the assets held on entry.
    const bool hadAssets = haveAssets();
    if (unloaded) return hadAssets;
    // The manager's sweep looks for this flag when it removes loaders from its tables.
    unloaded = true;
    // A load still under way must not hand assets to an unloaded loader.
    StopRoutine(_assetLoadController);
    // Must come before Assets is cleared: a pinned bundle's weak references are made from that
    // array.
    UnloadAssetBundle();
    Assets = nullptr;
    if (completed) completed->Clear();
    return hadAssets;
}

void AssetLoader::UnloadAssetBundle() {
    if (!assetBundleLoader) return;
    StopRoutine(_assetBundleLoadController);
    assetBundleLoader->IncreaseReferenceCount(-1);
    const auto& main = assetBundleLoader->mainAssetBundle;
    // With assets given out, a pinned bundle waits for CheckUnload. Without assets it is released
    // here, but only by the last user: a count of 2 drops to 1 and the bundle stays, a count of 1
    // drops to 0 and it goes.
    if (main && !main->unloadable) {
        if (haveAssets()) {
            RegisterUnloadedAssets();
        } else if (main->referenceCount == 0) {
            assetBundleLoader->Release();
        }
    }
    // An unloadable bundle is left to the manager's unload cycle.
    assetBundleLoader = nullptr;
}

void AssetLoader::RegisterUnloadedAssets() {
    // The entry takes its own share of the bundle loader, because the caller clears the member
    // right after. Assets must not be null here.
    auto entry = std::make_shared<UnloadedAssetLoader>(UnloadedAssetLoader{loadPath, assetBundleLoader});
    assetBundleLoader->releaseMark = true;
    const auto& items = Assets->items;
    WeakAssetArray references = WeakAsset::AllocateArray(static_cast<int>(items.size()), UnloadCacheSizePowerOf2);
    for (std::size_t i = 0; i < items.size(); ++i) (*references)[i] = WeakAsset::Allocate(items[i]);
    // The key is the entry's pointer, not its path, so two unloads of one path are tracked
    // separately.
    UnloadedAssets()[std::move(entry)] = std::move(references);
}

void AssetLoader::ChangeAllUnloadable(bool unloadableSet) {
    // Overwrites the flag, unlike the merge in LoadRequest, so true can lift a pin on this loader.
    unloadable = unloadableSet;
    if (assetBundleLoader) assetBundleLoader->ChangeAllUnloadable(unloadableSet);
}

}  // namespace Korrin::AssetLoad

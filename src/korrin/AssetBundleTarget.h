#pragma once
// AssetBundleTarget: one bundle file (or remote bundle address) with its
// load state and reference count, shared by every bundle loader that needs
// it. Targets register under their path in AssetBundleTargets() when made
// and stay there for the run, so a released target is loaded again by the
// next request for its path.
//
//   Ready --LoadRequest--> Loading --> Loaded (bundle held) | Error (none)
//   Loading, asked in the other thread mode --> restarts in that mode
//   Release --> Ready, marked unloaded (the next LoadRequest clears the mark);
//   an open still in flight is kept and taken back by the next asynchronous
//   load, since the engine opens a file once at a time
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "korrin/AssetLoaderBase.h"
#include "platform/AssetBundle.h"
#include "platform/AssetBundleManifest.h"

namespace Korrin::AssetLoad {

// How a bundle target handed over for unloading goes: Unload only while it
// is unloadable; Release in any case.
enum class UnloadLogic : std::int32_t { Unload = 0, Release = 1 };

class AssetBundleTarget final : public AssetLoaderBase {
public:
    using Targets = std::unordered_map<std::string, std::shared_ptr<AssetBundleTarget>>;

    // Every target by its bundle file path or address.
    static Targets& AssetBundleTargets();

    // A new target, registered under `loadPath` in place of an older one.
    static std::shared_ptr<AssetBundleTarget> Create(std::string loadPath, std::string assetBundleName,
                                                     AssetSource assetSource, platform::Hash128 assetBundleHash);
    AssetBundleTarget(std::string loadPath, std::string assetBundleName, AssetSource assetSource,
                      platform::Hash128 assetBundleHash);

    bool isDone() const override { return loadState == LoadState::Loaded || loadState == LoadState::Error; }
    bool MoveNext() override { return !isDone(); }

    // Loads the bundle (see the class comment). A local synchronous load is
    // Loaded or Error on return; a remote one always goes on asynchronously.
    void LoadRequest(LoadThreadMode loadThreadMode, int priority) override;
    // A new request in `loadBundleMode` when it differs from the last one.
    void LoadModeChanged(LoadThreadMode loadBundleMode);
    // Adds `count`, with no floor.
    void IncreaseReferenceCount(std::int32_t count) { referenceCount += count; }
    // Releases the bundle when unloadable (true); a pinned target stays
    // (false). True at once for a target already unloaded.
    bool Unload() override;
    // Unloads the bundle (with every object loaded from it when
    // `forceRelease`) and returns to Ready, unloaded.
    void Release(bool forceRelease);
    // Queues the target on AssetUnloadManager, which runs the logic at its
    // turn unless the target is in use again by then.
    void UnloadRequest(UnloadLogic logic);
    // State Ready, no bundle, no request, unloadable.
    void ResetData();

    void OnLocalAssetBundleLoaded(platform::AsyncOperation& operation);
    void OnRemoteAssetBundleLoaded(std::shared_ptr<platform::AssetBundle> bundle);
    void OnLoaded() { loadState = assetBundle ? LoadState::Loaded : LoadState::Error; }

    std::shared_ptr<platform::AssetBundle> assetBundle;
    std::shared_ptr<platform::AsyncOperation> assetBundleRequest;
    std::int32_t referenceCount = 0;
    LoadState loadState = LoadState::Ready;
    platform::Hash128 assetBundleHash;
    bool isMain = false;

private:
    void LoadLocal(LoadThreadMode mode, int priority);
    void OpenAsync(int priority);
    void LoadRemote(LoadThreadMode mode);

    // An asynchronous open dropped by Release while still in flight; cleared
    // when it completes.
    std::shared_ptr<platform::AssetBundleCreateRequest> m_releasedOpen;
};

}  // namespace Korrin::AssetLoad

#pragma once
// AssetLoader: the assets of one name from one bundle (through its bundle
// loader), or of one path of the built-in resources, for one requested type.
// Its results are arrays of that type. Asset lists start and combine
// loaders; the asset load manager makes one loader per unique name and type.
//
//   Ready --LoadRequest--> Loading --> Loaded (assets) | Error (none)
//   loadAllAssets switched on --> Ready (it loads again, everything)
//   Unload --> unloaded for good
//
// A loader whose bundle is pinned keeps that bundle loaded while assets it
// gave out live: unloading it registers them in UnloadedAssets, weakly.
// Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/AssetBundleLoader.h"
#include "korrin/AssetLoaderBase.h"
#include "korrin/WeakReference.h"
#include "platform/AssetBundle.h"
#include "platform/Resources.h"

namespace Korrin::AssetLoad {

class AssetLoader : public AssetLoaderBase {
public:
    // A pinned bundle loader given up by an asset loader that held assets.
    struct UnloadedAssetLoader {
        std::string loadPath;
        std::shared_ptr<AssetBundleLoader> assetBundleLoader;
        // Releases the bundle loader once and forgets it.
        void Release();
    };
    using WeakAssetArray = ContainerUtilities::Array<Common::WeakReference<platform::Asset>::Ptr>;
    using UnloadedAssetMap = std::unordered_map<std::shared_ptr<UnloadedAssetLoader>, WeakAssetArray>;

    // The weak-reference arrays have exactly as many slots as assets.
    static constexpr bool UnloadCacheSizePowerOf2 = false;
    // Pinned bundle loaders with weak references to the assets they gave out.
    static UnloadedAssetMap& UnloadedAssets();
    // Scratch list of the lost-asset check: the entries it released.
    static std::vector<std::shared_ptr<UnloadedAssetLoader>>& RemovedAssets();
    // The lost-asset check: releases every registered bundle loader whose
    // bundle is not in use again and none of whose assets game code still
    // holds (or that are destroyed), and forgets its entry.
    static void CheckUnload();
    // Hands every registered array back and forgets the entries (the
    // package's reset).
    static void ResetStatics();

    AssetLoader(std::string loadPath, std::string assetName, const platform::AssetType* systemTypeInstance,
                AssetSource assetSource, std::shared_ptr<AssetBundleLoader> assetBundleLoader, bool useCallBack);

    bool isDone() const override { return loadState == LoadState::Loaded || loadState == LoadState::Error; }
    bool MoveNext() override { return !isDone(); }

    // Loads (or, asked in the other mode while loading, goes on in that
    // mode); a synchronous request of a local bundle or a built-in resource
    // is done on return. Then Call().
    void LoadRequest(LoadThreadMode loadThreadMode, int priority) override;
    // True when the loader held assets. Drops them and the bundle loader.
    bool Unload() override;
    void UnloadAssetBundle();
    void ChangeAllUnloadable(bool unloadableSet);

    // The bundle loader is done: the assets are asked from its bundle.
    virtual void OnAssetBundleLoaded();
    void OnAssetBundleRequest(platform::AssetBundleRequest& operation);
    void OnResourceRequest(platform::ResourceRequest& operation);
    void OnAssetLoaded(const std::vector<std::shared_ptr<platform::Asset>>& assets);
    void OnAssetLoaded(const std::shared_ptr<platform::Asset>& asset);
    // With `checkState`, the state from Assets (Loaded or Error); then Call().
    void LoadedCheck(bool checkState);

    bool loadAllAssets() const { return _loadAllAssets; }
    // Only switches on; switching on makes the loader load again.
    void loadAllAssets(bool value);

    std::shared_ptr<AssetBundleLoader> assetBundleLoader;
    std::shared_ptr<platform::AssetBundleRequest> _assetBundleRequest;
    std::shared_ptr<platform::ResourceRequest> _resourceRequest;
    int _assetBundleLoadController = Common::CoroutineRoot::NULL_ID;
    int _assetLoadController = Common::CoroutineRoot::NULL_ID;
    const platform::AssetType* systemTypeInstance;
    LoadState loadState = LoadState::Ready;

private:
    const platform::AssetType& Type() const;
    // The built-in resource path: loadPath without its extension.
    std::string ResourcePath() const;
    void LoadFromResources();
    void WaitForBundleLoader();
    void WaitForAssetRequest(std::shared_ptr<platform::AssetBundleRequest> request);
    void StopRoutine(int& id);
    void RegisterUnloadedAssets();
    static bool AnyAssetHeld(const WeakAssetArray& references);
    std::weak_ptr<AssetLoader> Weak();

    bool _loadAllAssets = false;
};

}  // namespace Korrin::AssetLoad

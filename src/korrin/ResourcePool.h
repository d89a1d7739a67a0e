#pragma once
// ResourcePool: the cache behind ResourceLoadManager. Every completed asset
// list of the asset load manager is noted here under its load path and
// requested type, held only through weak references, so that a second
// request for an asset that is still alive is answered at once without
// touching the asset load manager, and so that unloading by object finds the
// entry (and through it the asset list) that produced the object.
//
// A static class, set up on first use (it installs AssetList's
// onAssetListLoaded and listens to the manager's onResourcesUnloaded); the
// package's reset (Singletons::DestroyAll) takes it down again. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korrin/AssetArray.h"
#include "korrin/WeakReference.h"
#include "platform/Asset.h"

namespace Korrin::AssetLoad {
class AssetList;
}

namespace Korrin::ResourceLoad {

class ResourceRequest;

class ResourcePool {
public:
    using AssetPtr = std::shared_ptr<platform::Asset>;
    using ArrayPtr = std::shared_ptr<AssetLoad::AssetArray>;
    using Loaded = std::function<void(const AssetPtr&)>;
    using AllLoaded = std::function<void(const ArrayPtr&)>;
    // (requested type, identity hash): one asset of an entry was unloaded.
    using OnUnload = std::function<void(const platform::AssetType*, std::int32_t)>;

    // What the pool knows of one requested type of a path. Entries and their
    // weak holders come from the global pools.
    class TypeData {
    public:
        // Notes a completed load: `value` as the first-only array (and its
        // first asset), or as the load-all array (and every asset).
        void Set(const platform::AssetType* entryType, const ArrayPtr& value, bool isAll);
        // The single asset while it lives, else the first of the load-all
        // assets, else null.
        AssetPtr GetObject() const;
        // The load-all assets that live, as an array of element type `type`
        // (kept weakly, so a caller that holds it gets the same one back).
        ArrayPtr GetAllObjects();
        bool Contains(const AssetPtr& target) const;
        // Forgets `target` (telling onUnload); when no asset is left, unloads
        // the entry's asset lists. False when the entry did not hold it.
        bool Unload(const AssetPtr& target);
        // Unloads the entry's asset lists; an unpinned entry also forgets
        // its assets.
        void UnloadAll();
        void Clear();
        bool NoAsset() const;
        // Nothing was unloaded by object since the last load and the assets
        // all live (checkAll: every load-all asset; else the single one).
        bool CheckAssetNotLost(bool checkAll) const;
        bool IsAllAssetsLost() const;
        bool allAssetsLoaded() const { return allAssets != nullptr; }

        const platform::AssetType* type = nullptr;
        Common::WeakReference<AssetLoad::AssetArray>::Ptr singleAsset;
        Common::WeakReference<AssetLoad::AssetArray>::Ptr allAssets;
        Common::WeakReference<platform::Asset>::Ptr singleAssetRef;
        Common::WeakList<platform::Asset>::Ptr mutiAssetsRef;
        Common::WeakReference<AssetLoad::AssetArray>::Ptr _allObjs;
        bool unloadable = true;
        bool anyUnloaded = false;
        OnUnload onUnload;
    };
    using TypeDataList = std::vector<std::shared_ptr<TypeData>>;

    // Loads answer from the cache when they can, else ask the asset load
    // manager. `unloadable` false pins what the request touches.
    static AssetPtr Load(const std::string& loadPath, const platform::AssetType* systemTypeInstance, bool unloadable);
    static ArrayPtr LoadAll(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                            bool unloadable);
    // `loaded` (when given) gets the asset or null: at once from the cache,
    // else when the load completes.
    static void LoadAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance, Loaded loaded,
                          bool unloadable);
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& loadPath,
                                                      const platform::AssetType* systemTypeInstance, bool unloadable);
    static void LoadAllAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                             AllLoaded loaded, bool unloadable);

    // The entries of the path of `systemTypeInstance` (and, with `inherit`,
    // of the types below it) unload their asset lists.
    static void UnloadAsset(const std::string& loadPath, const platform::AssetType* systemTypeInstance, bool inherit);
    // By object, under its own type or the type it was requested as; an
    // object the pool never loaded, or a dead one, does nothing.
    static void UnloadAsset(const AssetPtr& asset);
    static void UnloadAsset(const AssetPtr& asset, const platform::AssetType* loadType);
    static void UnloadAllAssets();

    // Every completion call of an asset list.
    static void OnLoaded(AssetLoad::AssetList& assetList);
    static void OnLoaded(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                         const ArrayPtr& objs, bool allAssets, bool unloadable);
    static AssetPtr GetAssetFromCache(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                      bool unloadable);
    static ArrayPtr GetAllAssetsFromCache(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                          bool unloadable);
    // The first entry of exactly `type`, or null.
    static std::shared_ptr<TypeData> GetTargetTypeData(const TypeDataList& typeDatas, const platform::AssetType* type);
    // After the unload cycle dropped the loaders of these paths: forgets the
    // entries whose assets are all gone, and paths left without entries.
    static void CheckUnloadedAssets(const std::unordered_set<std::string>& unloadedAssets);
    static void OnSingleAssetUnload(const platform::AssetType* type, std::int32_t hash);

    // The entries of a path, or null (read by tests).
    static const TypeDataList* Entries(const std::string& loadPath);

private:
    struct Tables;
    // The tables, set up on first use; Slot holds them (null before).
    static Tables& Pool();
    static std::unique_ptr<Tables>& Slot();
    static void TearDown();
    // The entry of `loadPath` for exactly `type`, or null: the lookup both
    // cache reads share.
    static std::shared_ptr<TypeData> CachedEntry(const std::string& loadPath, const platform::AssetType* type);
};

}  // namespace Korrin::ResourceLoad

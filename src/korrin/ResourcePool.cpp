/*
 * Answers asset requests from a table keyed by load path and then by exact requested type, and
 * asks the asset load manager on a miss. Lists the manager completes come back through OnLoaded,
 * which fills the entry and also maps each asset's identity hash to it. Unloading by object
 * follows that inverse map to the entry, which hands its list hashes back to the manager. Entries
 * stay in the table until CheckUnloadedAssets finds all their assets gone. Pool() builds the
 * tables and hooks on first use, and TearDown removes both.
 */
#include "korrin/ResourcePool.h"

#include "korrin/AssetList.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/ResourceRequest.h"
#include "korrin/Singleton.h"

namespace Korrin::ResourceLoad {

namespace {
using AssetLoad::AssetArray;
using AssetLoad::AssetLoadManager;
using ArrayRef = Common::WeakReference<AssetArray>;
using AssetRef = Common::WeakReference<platform::Asset>;
using AssetRefs = Common::WeakList<platform::Asset>;
using EntryPool = ContainerUtilities::GlobalAllocator<ResourcePool::TypeData>;
using EntryListPool = ContainerUtilities::GlobalAllocator<ResourcePool::TypeDataList>;

template <class Ref>
void Refer(std::shared_ptr<Ref>& holder, const auto& target) {
    // The holder is allocated once and then retargeted, so a repeated load of an entry reuses it.
    if (!holder) holder = Ref::Allocate();
    holder->SetTarget(target);
}

ResourcePool::AssetPtr FirstOf(const ResourcePool::ArrayPtr& assets) {
    return assets && !assets->items.empty() ? assets->items.front() : nullptr;
}
}  // namespace

// --- TypeData ---

void ResourcePool::TypeData::Set(const platform::AssetType* entryType, const ArrayPtr& value, bool isAll) {
    type = entryType;
    anyUnloaded = false;
    // The two forms use separate holders and leave each other alone, so one entry can carry a
    // first-only load and a load-all of the same type.
    if (isAll) {
        Refer(allAssets, value);
        if (!mutiAssetsRef) {
            mutiAssetsRef = AssetRefs::Allocate();
        } else {
            // Without this a repeated load would append: two loads of three assets must leave
            // three slots, not six. A null `value` leaves the list empty.
            mutiAssetsRef->Clear();
        }
        if (value) mutiAssetsRef->AddRange(value->items);
        return;
    }
    Refer(singleAsset, value);
    Refer(singleAssetRef, FirstOf(value));
}

ResourcePool::AssetPtr ResourcePool::TypeData::GetObject() const {
    if (singleAssetRef) {
        if (AssetPtr single = singleAssetRef->Object()) return single;
    }
    // Only slot 0 is tried, so a dead first asset gives null even when later ones live, and Load
    // then asks the manager.
    if (mutiAssetsRef && mutiAssetsRef->Count() > 0) return (*mutiAssetsRef)[0];
    return nullptr;
}

ResourcePool::ArrayPtr ResourcePool::TypeData::GetAllObjects() {
    if (_allObjs) {
        if (ArrayPtr held = _allObjs->Object()) return held;
    }
    auto objects = std::make_shared<AssetArray>(type, 0);
    for (int i = 0; mutiAssetsRef && i < mutiAssetsRef->Count(); ++i) {
        // Dead slots are skipped, so the array can be shorter than the list: [a, null, c] gives
        // [a, c].
        if (AssetPtr asset = (*mutiAssetsRef)[i]) objects->items.push_back(std::move(asset));
    }
    // The holder is weak, so from here on only the caller's pointer keeps this array alive.
    Refer(_allObjs, objects);
    return objects;
}

bool ResourcePool::TypeData::Contains(const AssetPtr& target) const {
    if (!target) return false;
    return (singleAssetRef && singleAssetRef->Object() == target) || (mutiAssetsRef && mutiAssetsRef->Contains(target));
}

bool ResourcePool::TypeData::Unload(const AssetPtr& target) {
    if (!target || target->IsDestroyed()) return false;
    // The same asset can sit in both holders after a first-only load and a load-all, so both are
    // checked. A repeated onUnload for one hash does no harm, since erasing a missing key does
    // nothing.
    bool held = false;
    if (singleAssetRef && singleAssetRef->Object() == target) {
        // The hash is read from the holder, so this has to come before Clear.
        if (onUnload) onUnload(type, singleAssetRef->hash());
        singleAssetRef->Clear();
        held = true;
    }
    std::int32_t hash = 0;
    // The slot is set to null, not removed: unloading b from [a, b, c] leaves three slots, and the
    // gap makes CheckAssetNotLost(true) fail.
    if (mutiAssetsRef && mutiAssetsRef->Replace(target, nullptr, hash) >= 0) {
        if (onUnload) onUnload(type, hash);
        held = true;
    }
    if (!held) return false;
    if (NoAsset()) UnloadAll();
    return true;
}

void ResourcePool::TypeData::UnloadAll() {
    // Live, not Instance, so that an unload never creates a manager just to tell it something;
    // without one the holders below are still released.
    if (AssetLoadManager* manager = AssetLoadManager::Live()) {
        if (singleAsset) manager->UnloadAsset(singleAsset->hash());
        if (allAssets) manager->UnloadAsset(allAssets->hash());
    }
    // A pinned entry keeps its asset holders and can go on answering from the cache while the
    // assets live.
    if (!unloadable) return;
    AssetRefs::DeAllocate(mutiAssetsRef);
    AssetRef::DeAllocate(singleAssetRef);
    ArrayRef::DeAllocate(_allObjs);
}

void ResourcePool::TypeData::Clear() {
    type = nullptr;
    // Everywhere else the flag can only go from true to false, so a recycled entry would stay
    // pinned without this. onUnload is left as it is, because only the entry pool's factory sets
    // it.
    unloadable = true;
    anyUnloaded = false;
    ArrayRef::DeAllocate(singleAsset);
    ArrayRef::DeAllocate(allAssets);
    AssetRef::DeAllocate(singleAssetRef);
    AssetRefs::DeAllocate(mutiAssetsRef);
    ArrayRef::DeAllocate(_allObjs);
}

bool ResourcePool::TypeData::NoAsset() const {
    if (singleAssetRef && singleAssetRef->IsAlive()) return false;
    for (int i = 0; mutiAssetsRef && i < mutiAssetsRef->Count(); ++i) {
        if ((*mutiAssetsRef)[i]) return false;
    }
    return true;
}

bool ResourcePool::TypeData::CheckAssetNotLost(bool checkAll) const {
    // Set by UnloadAsset and reset by the next Set, so one unload by object forces a fresh
    // load-all even if the other assets live.
    if (anyUnloaded) return false;
    if (!checkAll) return singleAssetRef && singleAssetRef->IsAlive();
    // An empty load-all counts as lost, so a path without assets is asked of the manager each
    // time.
    if (!mutiAssetsRef || mutiAssetsRef->Count() == 0) return false;
    for (int i = 0; i < mutiAssetsRef->Count(); ++i) {
        if (!(*mutiAssetsRef)[i]) return false;
    }
    return true;
}

bool ResourcePool::TypeData::IsAllAssetsLost() const { return NoAsset(); }

// --- The pool's tables ---

struct ResourcePool::Tables {
    // Load path to its entries, one for each requested type.
    std::unordered_map<std::string, std::shared_ptr<TypeDataList>> _pool;
    // Requested type, then identity hash, to entry. The type comes first because one asset may be
    // loaded under several types, each with its own entry.
    std::unordered_map<const platform::AssetType*, std::unordered_map<std::int32_t, std::shared_ptr<TypeData>>> _resInv;
    OnUnload _onAssetUnload = &ResourcePool::OnSingleAssetUnload;
    platform::Event<const std::unordered_set<std::string>&>::Handle m_unloadedHandle = 0;
};

// TearDown empties the slot again, so the next Pool() call sets everything up anew.
std::unique_ptr<ResourcePool::Tables>& ResourcePool::Slot() {
    static std::unique_ptr<Tables> tables;
    return tables;
}

ResourcePool::Tables& ResourcePool::Pool() {
    std::unique_ptr<Tables>& tables = Slot();
    if (tables) return *tables;
    tables = std::make_unique<Tables>();
    AssetLoad::AssetList::onAssetListLoaded = [](AssetLoad::AssetList& list) { OnLoaded(list); };
    tables->m_unloadedHandle = AssetLoadManager::onResourcesUnloaded().Add(
        [](const std::unordered_set<std::string>& paths) { CheckUnloadedAssets(paths); });
    EntryPool::Set(
        [] {
            auto entry = std::make_shared<TypeData>();
            // Reading the slot is enough here: entries are allocated in OnLoaded, after Pool() has
            // filled it.
            entry->onUnload = Slot()->_onAssetUnload;
            return entry;
        },
        [](const std::shared_ptr<TypeData>& entry) { entry->Clear(); });
    EntryListPool::Set(nullptr, [](const std::shared_ptr<TypeDataList>& list) { list->clear(); });
    // The package's reset takes the pool down with the singletons.
    Common::Singletons::Register(&ResourcePool::TearDown);
    return *tables;
}

void ResourcePool::TearDown() {
    // Goes through Slot, since Pool() would build new tables just to drop them.
    std::unique_ptr<Tables>& tables = Slot();
    if (!tables) return;
    AssetLoadManager::onResourcesUnloaded().Remove(tables->m_unloadedHandle);
    AssetLoad::AssetList::onAssetListLoaded = nullptr;
    tables.reset();
    EntryPool::Clear();
    EntryListPool::Clear();
    Common::Singletons::Unregister(&ResourcePool::TearDown);
}

// The list belongs to the pool and may be recycled in an unload cycle, so the pointer should not
// be kept across one.
const ResourcePool::TypeDataList* ResourcePool::Entries(const std::string& loadPath) {
    const auto& pool = Pool()._pool;
    const auto it = pool.find(loadPath);
    return it == pool.end() ? nullptr : it->second.get();
}

std::shared_ptr<ResourcePool::TypeData> ResourcePool::GetTargetTypeData(const TypeDataList& typeDatas,
                                                                      const platform::AssetType* type) {
    for (const auto& entry : typeDatas) {
        // Types are compared by address, so an asset loaded as a base type is not found under its
        // own type. OnLoaded adds an entry only when this search fails, which keeps types unique
        // within a path.
        if (entry->type == type) return entry;
    }
    return nullptr;
}

// --- Loads ---

ResourcePool::AssetPtr ResourcePool::Load(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                          bool unloadable) {
    if (AssetPtr cached = GetAssetFromCache(loadPath, systemTypeInstance, unloadable)) return cached;
    // Nothing is stored here; the completed list reaches the cache through onAssetListLoaded and
    // OnLoaded.
    return FirstOf(AssetLoadManager::Instance()->LoadAssets(loadPath, systemTypeInstance, unloadable));
}

ResourcePool::ArrayPtr ResourcePool::LoadAll(const std::string& loadPath,
                                             const platform::AssetType* systemTypeInstance, bool unloadable) {
    if (ArrayPtr cached = GetAllAssetsFromCache(loadPath, systemTypeInstance, unloadable)) return cached;
    return AssetLoadManager::Instance()->LoadAllAssets(loadPath, systemTypeInstance, unloadable);
}

void ResourcePool::LoadAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                             Loaded loaded, bool unloadable) {
    if (AssetPtr cached = GetAssetFromCache(loadPath, systemTypeInstance, unloadable)) {
        if (loaded) loaded(cached);
        return;
    }
    AssetLoadManager::Loaded first;
    // An empty `loaded` must not be wrapped, since the lambda would then throw
    // std::bad_function_call on completion.
    if (loaded) first = [loaded = std::move(loaded)](const ArrayPtr& assets) { loaded(FirstOf(assets)); };
    AssetLoadManager::Instance()->LoadAssetsAsync(loadPath, systemTypeInstance, unloadable, std::move(first));
}

std::shared_ptr<ResourceRequest> ResourcePool::LoadAsync(const std::string& loadPath,
                                                         const platform::AssetType* systemTypeInstance,
                                                         bool unloadable) {
    auto request = std::make_shared<ResourceRequest>();
    if (AssetPtr cached = GetAssetFromCache(loadPath, systemTypeInstance, unloadable)) {
        request->Set(cached);
    } else {
        request->Set(AssetLoadManager::Instance()->LoadAssetsAsync(loadPath, systemTypeInstance, unloadable, nullptr));
    }
    return request;
}

void ResourcePool::LoadAllAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                AllLoaded loaded, bool unloadable) {
    if (ArrayPtr cached = GetAllAssetsFromCache(loadPath, systemTypeInstance, unloadable)) {
        if (loaded) loaded(cached);
        return;
    }
    AssetLoadManager::Instance()->LoadAllAssetsAsync(loadPath, systemTypeInstance, unloadable, std::move(loaded));
}

// --- Cache ---

std::shared_ptr<ResourcePool::TypeData> ResourcePool::CachedEntry(const std::string& loadPath,
                                                                  const platform::AssetType* type) {
    const auto& pool = Pool()._pool;
    const auto it = pool.find(loadPath);
    return it == pool.end() ? nullptr : GetTargetTypeData(*it->second, type);
}

ResourcePool::AssetPtr ResourcePool::GetAssetFromCache(const std::string& loadPath,
                                                       const platform::AssetType* systemTypeInstance,
                                                       bool unloadable) {
    const std::shared_ptr<TypeData> entry = CachedEntry(loadPath, systemTypeInstance);
    if (!entry) return nullptr;
    // Pinning sticks: once one request passes false, later requests with true leave it false. It
    // applies even when no living asset is found below.
    entry->unloadable = entry->unloadable && unloadable;
    return entry->GetObject();
}

ResourcePool::ArrayPtr ResourcePool::GetAllAssetsFromCache(const std::string& loadPath,
                                                           const platform::AssetType* systemTypeInstance,
                                                           bool unloadable) {
    const std::shared_ptr<TypeData> entry = CachedEntry(loadPath, systemTypeInstance);
    // Anything short of a complete, living load-all is a miss, and a miss leaves the pin to
    // OnLoaded.
    if (!entry || !entry->allAssetsLoaded() || !entry->CheckAssetNotLost(true)) return nullptr;
    entry->unloadable = entry->unloadable && unloadable;
    return entry->GetAllObjects();
}

void ResourcePool::OnLoaded(AssetLoad::AssetList& assetList) {
    OnLoaded(assetList.loadPath, assetList.systemTypeInstance, assetList.Assets, assetList.loadAll(),
             assetList.unloadable);
}

void ResourcePool::OnLoaded(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                            const ArrayPtr& objs, bool allAssets, bool unloadable) {
    Tables& tables = Pool();
    std::shared_ptr<TypeDataList>& entries = tables._pool[loadPath];
    if (!entries) entries = EntryListPool::Allocate();
    std::shared_ptr<TypeData> entry = GetTargetTypeData(*entries, systemTypeInstance);
    if (!entry) entry = entries->emplace_back(EntryPool::Allocate());
    // An empty or null result is noted too and replaces what the entry held in that form.
    entry->Set(systemTypeInstance, objs, allAssets);
    entry->unloadable = entry->unloadable && unloadable;
    if (!objs || objs->items.empty()) return;
    auto& inverse = tables._resInv[systemTypeInstance];
    for (const AssetPtr& asset : objs->items) {
        // Keyed by the requested type, not the asset's own. If two paths yield the same asset
        // under one type, the later load wins.
        if (asset) inverse[Common::IdentityHash(*asset)] = entry;
    }
}

// --- Unloads ---

void ResourcePool::UnloadAsset(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                               bool inherit) {
    const auto& pool = Pool()._pool;
    const auto it = pool.find(loadPath);
    if (it == pool.end() || !systemTypeInstance) return;
    // A copy keeps the entries alive and the loop valid even if a call made by UnloadAll changes
    // the pool.
    const TypeDataList entries = *it->second;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const platform::AssetType* type = (*entry)->type;
        if (type == systemTypeInstance || (inherit && type && type->Is(*systemTypeInstance))) (*entry)->UnloadAll();
    }
}

void ResourcePool::UnloadAsset(const AssetPtr& asset) {
    // Looks only under the object's own type; one requested as a base type needs the overload that
    // takes `loadType`.
    if (asset && !asset->IsDestroyed()) UnloadAsset(asset, &asset->Type());
}

void ResourcePool::UnloadAsset(const AssetPtr& asset, const platform::AssetType* loadType) {
    if (!asset || asset->IsDestroyed()) return;
    const auto& inverse = Pool()._resInv;
    const auto byType = inverse.find(loadType);
    if (byType == inverse.end()) return;
    const auto found = byType->second.find(Common::IdentityHash(*asset));
    if (found == byType->second.end()) return;
    // Copied because Unload reports to OnSingleAssetUnload, which erases the very map node `found`
    // points to.
    const std::shared_ptr<TypeData> entry = found->second;
    if (entry->Unload(asset)) entry->anyUnloaded = true;
}

void ResourcePool::UnloadAllAssets() {
    // Gathered first so that no walk over the pool is open while UnloadAll runs. The entries
    // themselves stay in the tables.
    std::vector<std::shared_ptr<TypeData>> all;
    for (const auto& [path, entries] : Pool()._pool) all.insert(all.end(), entries->begin(), entries->end());
    for (const auto& entry : all) entry->UnloadAll();
}

void ResourcePool::CheckUnloadedAssets(const std::unordered_set<std::string>& unloadedAssets) {
    auto& pool = Pool()._pool;
    for (const std::string& path : unloadedAssets) {
        const auto it = pool.find(path);
        if (it == pool.end()) continue;
        std::erase_if(*it->second, [](const std::shared_ptr<TypeData>& entry) {
            // An entry with an asset still alive, say one the game holds, stays and can answer
            // later requests.
            if (!entry->IsAllAssetsLost()) return false;
            EntryPool::DeAllocate(entry);
            return true;
        });
        if (!it->second->empty()) continue;
        // The list is handed back before the erase, which invalidates `it`. The outer loop walks
        // the given paths, so erasing from the pool does not disturb it.
        EntryListPool::DeAllocate(it->second);
        pool.erase(it);
    }
}

void ResourcePool::OnSingleAssetUnload(const platform::AssetType* type, std::int32_t hash) {
    auto& inverse = Pool()._resInv;
    const auto byType = inverse.find(type);
    // With the hash gone, a second unload of the same object under this type finds nothing and
    // stops.
    if (byType != inverse.end()) byType->second.erase(hash);
}

}  // namespace Korrin::ResourceLoad

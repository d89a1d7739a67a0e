/*
 * Spawns, takes back and destroys instances through named pools, and decides when a shared
 * template may be unloaded. A spawn finds or creates its pool, takes the template stored there or
 * loads it through ResourcePool, then lets the pool make the instance. Two registries of weak
 * references steer this: pools by name, and for each load path the pools that were given its
 * template. Neither keeps a pool alive, so lookups go through Live. The destroying methods consult
 * the second registry, so that a template stays loaded while another pool still holds it;
 * DestroyAllPools skips that check.
 */
#include "korrin/PrefabLoadManager.h"

#include <sstream>

#include "korrin/EngineObjectPoolManager.h"
#include "korrin/ResourceLoadManager.h"
#include "korrin/ResourcePool.h"
#include "platform/Console.h"
#include "platform/Time.h"

namespace Korrin::ObjectPool {

namespace {
using ResourceLoad::ResourcePool;

// Loads and unloads both pass this type, so an unload names the same type its load asked for.
const platform::AssetType* TemplateType() { return &platform::AssetType::Of<platform::Prefab>(); }

// A non-null pointer is not enough: an engine object can be marked destroyed while something still
// refers to it.
bool Alive(const platform::Object* obj) { return obj && !obj->IsDestroyed(); }
}  // namespace

void PrefabLoadManager::Initialize() { ResourceLoad::ResourceLoadManager::Instance(); }

void PrefabLoadManager::UnInitialize() { DestroyAllPools(true); }

const std::string& PrefabLoadManager::PoolNameOrDefault(const std::string& poolName) {
    // Static because the function returns a reference. For a non-empty name the result refers to
    // the caller's own string and must not outlive it.
    static const std::string defaultName = DefaultGameObjectPoolName;
    return poolName.empty() ? defaultName : poolName;
}

// The lock is dropped on return, so the raw pointer does not own the pool. Use it at once, and
// keep a PoolRef across anything that runs later.
GameObjectPool* PrefabLoadManager::Live(const PoolRef& pool) {
    const std::shared_ptr<GameObjectPool> live = pool.lock();
    return Alive(live.get()) ? live.get() : nullptr;
}

void PrefabLoadManager::UnloadTemplate(const std::string& loadPath) {
    // Without `inherit`, so loads made under types derived from Prefab are left alone.
    ResourcePool::UnloadAsset(loadPath, TemplateType(), false);
}

bool PrefabLoadManager::HeldElsewhere(const std::string& loadPath, const GameObjectPool* except) const {
    const auto belongs = _prefabBelongs.find(loadPath);
    if (belongs == _prefabBelongs.end()) return false;
    for (const auto& [id, ref] : belongs->second) {
        const GameObjectPool* pool = Live(ref);
        // The registry only narrows the search: a listed pool may be gone, be in the middle of its
        // destruction or have dropped the template, so each one is asked again.
        if (pool && pool != except && !pool->destroied() && pool->Contains(loadPath)) return true;
    }
    return false;
}

// --- Pools ---

GameObjectPool* PrefabLoadManager::GetPool(const std::string& poolName, bool createIfNoExists) {
    const std::string& name = PoolNameOrDefault(poolName);
    const auto it = _pools.find(name);
    if (it != _pools.end()) {
        // An entry whose pool has died counts as absent: it yields null, or with
        // `createIfNoExists` is overwritten by the new pool below.
        if (GameObjectPool* live = Live(it->second)) return live;
    }
    if (!createIfNoExists) return nullptr;
    GameObjectPool* pool = EngineObjectPoolManager::Instance()->GetObjectPool<GameObjectPool>(name, true);
    _pools[name] = platform::WeakRef(pool);
    return pool;
}

GameObjectPool* PrefabLoadManager::GetTargetSpawnedPool(const platform::GameObject* target,
                                                        const std::string& poolName) {
    if (!target) return nullptr;
    const std::string& name = PoolNameOrDefault(poolName);
    GameObjectPool* named = GetPool(name, false);
    if (named && named->IsSpawnedFromThis(target)) return named;
    for (const auto& [key, ref] : _pools) {
        GameObjectPool* pool = Live(ref);
        // The pool of that name was already asked above, so the scan passes over it.
        if (pool && pool->PoolName() != name && pool->IsSpawnedFromThis(target)) return pool;
    }
    return nullptr;
}

GameObjectPool* PrefabLoadManager::GetTargetSpawnedPool(const platform::GameObject* target,
                                                        const std::string& poolName, std::string& uniqueName) {
    GameObjectPool* pool = GetPool(poolName, false);
    // Asks by hash code, and the pool fills in `uniqueName`. With a null return the caller should
    // not rely on that string.
    if (!pool || !target || !pool->IsSpawnedFromThis(target->GetHashCode(), uniqueName)) return nullptr;
    return pool;
}

// --- Templates ---

std::shared_ptr<platform::Prefab> PrefabLoadManager::LoadAssetToPool(const std::string& loadPath,
                                                                     GameObjectPool*& pool,
                                                                     const std::string& poolName) {
    // `pool` is set before the load, so the caller gets a pool even when the returned template is
    // null.
    pool = GetPool(poolName, true);
    if (std::shared_ptr<platform::Prefab> stored = pool->Get<platform::Prefab>(loadPath)) return stored;
    // Null when the load fails and also when the asset is not a Prefab.
    auto prefab = std::dynamic_pointer_cast<platform::Prefab>(ResourcePool::Load(loadPath, TemplateType(), true));
    OnAssetToPool(loadPath, pool, prefab);
    return prefab;
}

void PrefabLoadManager::OnAssetToPool(const std::string& loadPath, GameObjectPool* pool,
                                      const std::shared_ptr<platform::Prefab>& prefab) {
    // Only a successful Add is recorded in _prefabBelongs. A null pool is accepted, since an
    // asynchronous load can finish after its pool is gone.
    if (!Alive(pool) || !pool->Add(loadPath, prefab)) return;
    _prefabBelongs[loadPath][pool->GetInstanceID()] = platform::WeakRef(pool);
}

void PrefabLoadManager::LoadAssetToPoolAsync(const std::string& loadPath, PoolLoaded loaded,
                                             const std::string& poolName) {
    GameObjectPool* pool = GetPool(poolName, true);
    if (std::shared_ptr<platform::Prefab> stored = pool->Get<platform::Prefab>(loadPath)) {
        // A stored template answers inside this call, so callers must be ready for `loaded` to run
        // before LoadAssetToPoolAsync returns.
        if (loaded) loaded(stored, pool);
        return;
    }
    // The pool may be destroyed while the load is under way. The weak reference then gives null:
    // nothing is registered, and `loaded` gets the template with a null pool.
    const PoolRef poolRef = platform::WeakRef(pool);
    ResourcePool::LoadAsync(
        loadPath, TemplateType(),
        platform::Guarded(m_lifetime.Token(),
                          [this, loadPath, poolRef, loaded = std::move(loaded)](const ResourcePool::AssetPtr& asset) {
                              const auto prefab = std::dynamic_pointer_cast<platform::Prefab>(asset);
                              OnAssetToPool(loadPath, Live(poolRef), prefab);
                              if (loaded) loaded(prefab, Live(poolRef));
                          }),
        true);
}

// --- Spawning ---

platform::GameObject* PrefabLoadManager::Spawn(const std::string& loadPath, const std::string& poolName,
                                               bool active) {
    GameObjectPool* pool = nullptr;
    const std::shared_ptr<platform::Prefab> prefab = LoadAssetToPool(loadPath, pool, poolName);
    return Alive(prefab.get()) ? pool->Spawn(loadPath, prefab, active) : nullptr;
}

void PrefabLoadManager::SpawnAsync(const std::string& loadPath, Spawned loaded, const std::string& poolName,
                                   bool active) {
    LoadAssetToPoolAsync(
        loadPath,
        [loadPath, active, loaded = std::move(loaded)](const std::shared_ptr<platform::Prefab>& prefab,
                                                       GameObjectPool* pool) {
            // Covers both a template that did not load and a pool that died meanwhile; `loaded` is
            // not called in either case.
            if (!Alive(prefab.get()) || !Alive(pool)) return;
            platform::GameObject* instance = pool->Spawn(loadPath, prefab, active);
            if (loaded) loaded(instance);
        },
        poolName);
}

platform::GameObject* PrefabLoadManager::SpawnFromGameObject(platform::GameObject* target,
                                                             const std::string& poolName, bool active) {
    std::string uniqueName;
    // Searches the named pool alone, unlike Despawn: an instance spawned from pool "B" gives null
    // here when `poolName` is empty.
    GameObjectPool* pool = GetTargetSpawnedPool(target, poolName, uniqueName);
    // No template is passed: the pool has to find it under `uniqueName`.
    return pool ? pool->Spawn(uniqueName, nullptr, active) : nullptr;
}

bool PrefabLoadManager::Despawn(platform::GameObject* go, const std::string& poolName) {
    if (!Alive(go)) return false;
    GameObjectPool* pool = GetTargetSpawnedPool(go, poolName);
    return pool && pool->Despawn(go);
}

// --- Destroying ---

bool PrefabLoadManager::DestroySpawned(platform::GameObject* target, const std::string& poolName,
                                       const std::string& loadPath, bool tryUnloadAsset) {
    // A copy, because DestroyOneSpawned takes a string of its own to work on while `loadPath` is
    // const.
    std::string uniqueName = loadPath;
    if (!Alive(target)) return false;
    GameObjectPool* pool = GetTargetSpawnedPool(target, poolName);
    if (!pool) return false;
    // Taken before the destroy call, so the warning need not touch the target afterwards.
    const std::string targetName = target->Name();
    if (!pool->DestroyOneSpawned(target, uniqueName)) {
        platform::Console::LogWarning("DestroySpawned FAILED : " + targetName);
        return false;
    }
    // The pool found may differ from the one asked for, so its own name is passed on. The result
    // stays true whatever this second step returns, as the instance is already destroyed.
    if (tryUnloadAsset && !pool->HasSpawned(uniqueName)) DestroyTargetInPool(uniqueName, pool->PoolName(), true);
    return true;
}

bool PrefabLoadManager::DestroyTargetInPool(const std::string& loadPath, const std::string& poolName,
                                            bool tryUnloadAsset) {
    GameObjectPool* pool = GetPool(poolName, false);
    if (!pool) return false;
    const auto belongs = _prefabBelongs.find(loadPath);
    if (!pool->DestroyTargetSpawned(loadPath)) {
        // This pool did not hold the template. It is still unloaded when no pool is registered for
        // the path, which covers a template loaded outside the pools.
        if (tryUnloadAsset && (belongs == _prefabBelongs.end() || belongs->second.empty())) UnloadTemplate(loadPath);
        return false;
    }
    if (belongs != _prefabBelongs.end()) {
        belongs->second.erase(pool->GetInstanceID());
        // `belongs` is invalid after this erase; HeldElsewhere looks the path up afresh.
        if (belongs->second.empty()) _prefabBelongs.erase(belongs);
    }
    // With a path in pools A and B, destroying it in A leaves B registered and the template
    // loaded; destroying it in B then removes the entry and unloads it.
    if (!tryUnloadAsset || HeldElsewhere(loadPath, pool)) return true;
    UnloadTemplate(loadPath);
    return true;
}

void PrefabLoadManager::DestroyPool(const std::string& poolName, bool tryUnloadAsset) {
    const auto it = _pools.find(poolName);
    GameObjectPool* pool = it == _pools.end() ? nullptr : Live(it->second);
    if (!pool) return;
    // Read while the pool is intact, since DoDestroy comes before the unloading.
    const std::vector<std::string> names = tryUnloadAsset ? pool->GetObjectNames() : std::vector<std::string>{};
    pool->DoDestroy();
    _pools.erase(it);
    for (const std::string& name : names) {
        // After DoDestroy `pool` serves only as an address to compare with, excluding it from the
        // search.
        if (!HeldElsewhere(name, pool)) UnloadTemplate(name);
    }
}

void PrefabLoadManager::DestroyAllPools(bool tryUnloadAsset) {
    std::vector<std::string> names;
    // May be null, for example late in a shutdown. The pools are then not destroyed from here, but
    // the templates are still unloaded and both registries cleared.
    EngineObjectPoolManager* manager = EngineObjectPoolManager::Live();
    for (const auto& [name, ref] : _pools) {
        GameObjectPool* pool = Live(ref);
        if (!pool) continue;
        if (tryUnloadAsset) {
            const std::vector<std::string> held = pool->GetObjectNames();
            names.insert(names.end(), held.begin(), held.end());
        }
        if (manager) manager->DestroyPool(pool->PoolName());
    }
    // Runs after the loop over all pools, so no HeldElsewhere check is made. A path held by two
    // pools is listed twice.
    for (const std::string& name : names) UnloadTemplate(name);
    _pools.clear();
    _prefabBelongs.clear();
}

void PrefabLoadManager::CheckEmptySpawned() {
    const float start = platform::Time::RealtimeSinceStartup();
    int count = 0;
    for (const auto& [name, ref] : _pools) {
        GameObjectPool* pool = Live(ref);
        if (!pool) continue;
        pool->CheckEmptySpawned(mdestroyList);
        for (const std::string& uniqueName : mdestroyList) {
            // Looks the pool up without creating one, so _pools gains no entry while this loop
            // iterates over it. Templates still held by another pool remain loaded.
            DestroyTargetInPool(uniqueName, pool->PoolName(), true);
            // Counts templates handled per pool, whether or not they were unloaded: one path
            // dropped from two pools adds 2.
            ++count;
        }
    }
    std::ostringstream message;
    message << "CheckEmptySpawned End. CostTime: " << platform::Time::RealtimeSinceStartup() - start
            << " S Count:" << count;
    platform::Console::LogWarning(message.str());
}

}  // namespace Korrin::ObjectPool

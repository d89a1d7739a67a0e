#pragma once
// PrefabLoadManager: creates scene objects from template objects loaded by
// path, through named pools: it loads a template once per pool (through the
// resource pool), spawns instances from it, takes them back for reuse,
// destroys them, and unloads a template once no pool holds it any more.
// The unique name of a template in a pool is its load path; an empty pool
// name means "[DefaultGameObjectPool]" (DestroyPool excepted).
//
// A Singleton; Initialize makes sure the resource load manager exists,
// UnInitialize destroys every pool. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/EngineObjectPool.h"
#include "korrin/Singleton.h"
#include "platform/Lifetime.h"

namespace Korrin::ObjectPool {

class PrefabLoadManager : public Common::Singleton<PrefabLoadManager> {
public:
    static constexpr const char* DefaultGameObjectPoolName = "[DefaultGameObjectPool]";
    using Spawned = std::function<void(platform::GameObject*)>;
    using PoolLoaded = std::function<void(const std::shared_ptr<platform::Prefab>&, GameObjectPool*)>;

    // An instance of the template at `loadPath`, or null.
    platform::GameObject* Spawn(const std::string& loadPath, const std::string& poolName = {}, bool active = true);
    // `loaded(instance)` once the template is there; never when it cannot load.
    void SpawnAsync(const std::string& loadPath, Spawned loaded, const std::string& poolName = {},
                    bool active = true);
    // Another instance of the template `target` was spawned from, or null.
    platform::GameObject* SpawnFromGameObject(platform::GameObject* target, const std::string& poolName = {},
                                              bool active = true);
    // Takes an instance back for reuse, to whichever pool spawned it.
    bool Despawn(platform::GameObject* go, const std::string& poolName = {});

    // The template, loaded synchronously into the pool (`pool` receives it).
    std::shared_ptr<platform::Prefab> LoadAssetToPool(const std::string& loadPath, GameObjectPool*& pool,
                                                      const std::string& poolName = {});
    // `loaded(template, pool)` (the template null when it cannot load).
    void LoadAssetToPoolAsync(const std::string& loadPath, PoolLoaded loaded, const std::string& poolName = {});

    // Destroys one instance; with `tryUnloadAsset` its template goes too
    // once no live instance of it is out.
    bool DestroySpawned(platform::GameObject* target, const std::string& poolName, const std::string& loadPath,
                        bool tryUnloadAsset);
    // Drops one template and all its instances from a pool; true when the
    // pool held it.
    bool DestroyTargetInPool(const std::string& loadPath, const std::string& poolName, bool tryUnloadAsset);
    void DestroyPool(const std::string& poolName, bool tryUnloadAsset);
    void DestroyAllPools(bool tryUnloadAsset);
    // Drops every template that has no live instance out, and logs how long
    // it took. For quiet moments, such as scene changes.
    void CheckEmptySpawned();

    GameObjectPool* GetPool(const std::string& poolName, bool createIfNoExists);
    // The pool that spawned `target`: the named one first, then any other.
    GameObjectPool* GetTargetSpawnedPool(const platform::GameObject* target, const std::string& poolName);
    // Only the named pool, with the template's unique name.
    GameObjectPool* GetTargetSpawnedPool(const platform::GameObject* target, const std::string& poolName,
                                         std::string& uniqueName);
    // Registers a template loaded into `pool`.
    void OnAssetToPool(const std::string& loadPath, GameObjectPool* pool,
                       const std::shared_ptr<platform::Prefab>& prefab);

protected:
    void Initialize() override;
    void UnInitialize() override;

private:
    friend class Common::Singleton<PrefabLoadManager>;
    using PoolRef = std::weak_ptr<GameObjectPool>;
    PrefabLoadManager() = default;

    static const std::string& PoolNameOrDefault(const std::string& poolName);
    static GameObjectPool* Live(const PoolRef& pool);
    static void UnloadTemplate(const std::string& loadPath);
    // Whether a pool other than `except` that is alive and not being
    // destroyed still holds the template of `loadPath`.
    bool HeldElsewhere(const std::string& loadPath, const GameObjectPool* except) const;

    std::map<std::string, PoolRef> _pools;
    // Load path -> the pools given its template, by instance id.
    std::unordered_map<std::string, std::map<std::int32_t, PoolRef>> _prefabBelongs;
    std::vector<std::string> mdestroyList;
    platform::Lifetime m_lifetime;
};

}  // namespace Korrin::ObjectPool

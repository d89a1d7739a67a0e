#pragma once
// EngineObjectPoolManager: the persistent component (on "[EngineObjectPoolManager]",
// which survives scene loads) that creates the pools by name, each on a
// scene object of that name under its own, and destroys them. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>

#include "korrin/EngineObjectPool.h"
#include "korrin/Singleton.h"

namespace Korrin::ObjectPool {

class EngineObjectPoolManager : public Common::SingletonComponent<EngineObjectPoolManager> {
public:
    static constexpr const char* DefaultPoolName = "[DefaultPool]";

    // The live pool of type T under `poolName` ("[DefaultPool]" when empty);
    // without one, a new one when `createIfNoExists`, else null.
    template <class T>
    T* GetObjectPool(const std::string& poolName, bool createIfNoExists) {
        const std::string key = poolName.empty() ? DefaultPoolName : poolName;
        const auto it = _pools.find(key);
        if (it != _pools.end()) {
            const std::shared_ptr<EngineObjectPool> live = it->second.lock();
            if (auto* typed = dynamic_cast<T*>(live.get()); typed && !typed->IsDestroyed()) return typed;
        }
        if (!createIfNoExists) return nullptr;
        platform::GameObject* host = platform::GameObject::Create(key);
        host->SetParent(GetGameObject());
        T* pool = host->AddComponent<T>();
        pool->PoolName(key);
        _pools[key] = platform::WeakRef<EngineObjectPool>(pool);
        return pool;
    }
    // DoDestroy of the live pool under the name, which leaves the table.
    void DestroyPool(const std::string& poolName);

private:
    std::unordered_map<std::string, std::weak_ptr<EngineObjectPool>> _pools;
};

}  // namespace Korrin::ObjectPool

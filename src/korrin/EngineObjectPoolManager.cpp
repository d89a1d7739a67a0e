/*
 * Ends a named pool by asking a still live one to destroy itself, then dropping its table entry.
 */
#include "korrin/EngineObjectPoolManager.h"

namespace Korrin::ObjectPool {

void EngineObjectPoolManager::DestroyPool(const std::string& poolName) {
    const auto it = _pools.find(poolName);
    if (it == _pools.end()) return;
    const std::shared_ptr<EngineObjectPool> pool = it->second.lock();
    if (!pool || pool->IsDestroyed()) return;
    pool->DoDestroy();
    _pools.erase(it);
}

}  // namespace Korrin::ObjectPool

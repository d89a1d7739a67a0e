#pragma once
// EngineObjectPool: a named store of engine objects (templates) by unique
// name, held weakly, as a component on its own scene object under the pool
// manager's object. GameObjectPool: a store of template objects that also
// creates instances from them (spawning), takes them back for reuse
// (despawning) and destroys them, keeping per template the instances that
// are out and the free ones ready for reuse.
//
// Instances are tracked by weak references: one destroyed by other code
// simply drops out. A despawned instance waits inactive under the pool's
// object and is handed out again before a new copy is made, the most
// recently despawned first. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/WeakReference.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"

namespace Korrin::ObjectPool {

class EngineObjectPool : public platform::Component {
public:
    const std::string& PoolName() const { return _PoolName; }
    // Takes effect only while the name is empty.
    void PoolName(const std::string& name) {
        if (_PoolName.empty()) _PoolName = name;
    }
    // Set once the pool was asked to destroy itself.
    bool destroied() const { return m_bDestroied; }

    // Stores `obj` under `uniqueName`; false for a dead object.
    virtual bool Add(const std::string& uniqueName, const std::shared_ptr<platform::Object>& obj);
    // Destroys the pool's scene object (at the end of the frame while a
    // player runs).
    virtual void DoDestroy();

    // The stored object when it lives and is a T, else null.
    template <class T>
    std::shared_ptr<T> Get(const std::string& uniqueName) const {
        const auto it = m_engineObjs.find(uniqueName);
        return it == m_engineObjs.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second->Object());
    }
    // An entry exists and its object lives.
    bool Contains(const std::string& uniqueName) const;
    // Removes the entry; false when there was none.
    bool Remove(const std::string& uniqueName);
    std::vector<std::string> GetObjectNames() const;

protected:
    void OnDestroy() override;

private:
    std::string _PoolName;
    bool m_bDestroied = false;
    std::map<std::string, Common::WeakReference<platform::Object>::Ptr> m_engineObjs;
};

class GameObjectPool : public EngineObjectPool {
public:
    using InstanceRef = Common::WeakReference<platform::GameObject>;

    // The instances of one template.
    struct SpawnCache {
        // Identity hash -> an instance that is out in the game.
        std::unordered_map<std::int32_t, InstanceRef::Ptr> spawnedList;
        // Despawned instances ready for reuse, the latest last.
        Common::WeakList<platform::GameObject> freeList;

        // The latest despawned instance that still lives (taken off the
        // list with the dead ones looked at), or null.
        platform::GameObject* GetFreeOne();
        void AddSpawned(platform::GameObject* target);
        // False when `target` was not out.
        bool RemoveSpawned(const platform::GameObject* target);
        // Destroys `target` when it is out from this cache; its hash goes to
        // `hashCode`.
        bool DestroyOne(platform::GameObject* target, std::int32_t& hashCode);
        // Destroys every instance, out or free, telling `access` (when
        // given) each hash.
        void Destroy(const std::function<void(std::int32_t)>& access);
    };

    // Template objects only.
    bool Add(const std::string& uniqueName, const std::shared_ptr<platform::Object>& obj) override;
    // A free instance of `uniqueName`, else a new copy of `prefab` (or of
    // the stored template) at the scene root named as the template; null
    // without a live template.
    platform::GameObject* Spawn(const std::string& uniqueName, const std::shared_ptr<platform::Prefab>& prefab,
                                bool active);
    // Takes an instance of this pool back; false for a dead one, one this
    // pool did not spawn, or one already despawned.
    bool Despawn(platform::GameObject* go);
    // Destroys every instance of `uniqueName` and drops its template;
    // whether a template was stored.
    bool DestroyTargetSpawned(const std::string& uniqueName);
    // Destroys one instance that is out; `uniqueName` (found when empty)
    // names its template.
    bool DestroyOneSpawned(platform::GameObject* target, std::string& uniqueName);
    // At least one live instance of `uniqueName` is out.
    bool HasSpawned(const std::string& uniqueName) const;
    // The templates without a live instance out.
    void CheckEmptySpawned(std::vector<std::string>& destroyList) const;
    bool IsSpawnedFromThis(std::int32_t hashCode) const;
    bool IsSpawnedFromThis(std::int32_t hashCode, std::string& uniqueName) const;
    bool IsSpawnedFromThis(const platform::GameObject* go) const;

protected:
    void OnDestroy() override;

private:
    std::map<std::string, SpawnCache> m_spawnCaches;
    std::unordered_map<std::int32_t, std::string> m_spawnedInv;
};

}  // namespace Korrin::ObjectPool

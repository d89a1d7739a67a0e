/*
 * Stores templates by name behind weak references and moves their instances between an out list
 * and a free list, one pair per template name. Spawn takes a free instance or copies the template,
 * and records the instance's hash against the name in m_spawnedInv. Despawn uses that record to
 * find the right cache and leaves it in place, so a free instance still counts as spawned from
 * this pool. The destroying methods erase the record along with the instance.
 */
#include "korrin/EngineObjectPool.h"

#include "korrin/EngineComponentExtention.h"

namespace Korrin::ObjectPool {

namespace {
using ObjectRef = Common::WeakReference<platform::Object>;
using Extention::EngineComponentExtention;

// The object must already be owned by a shared_ptr, since shared_from_this throws
// std::bad_weak_ptr otherwise.
std::shared_ptr<platform::GameObject> Shared(platform::GameObject* go) {
    return std::static_pointer_cast<platform::GameObject>(go->shared_from_this());
}

bool Alive(const platform::Object* obj) { return obj && !obj->IsDestroyed(); }
}  // namespace

// --- EngineObjectPool ---

bool EngineObjectPool::Add(const std::string& uniqueName, const std::shared_ptr<platform::Object>& obj) {
    if (!Alive(obj.get())) return false;
    // A name seen for the first time gets a null entry here, filled on the next line. A name
    // already stored keeps its reference and is only pointed at the new object, so adding twice
    // replaces the template.
    ObjectRef::Ptr& reference = m_engineObjs[uniqueName];
    if (!reference) reference = ObjectRef::Allocate();
    reference->SetTarget(obj);
    return true;
}

void EngineObjectPool::DoDestroy() {
    // Set before the destroy call, which may only take effect at the end of the frame, so
    // destroied() already answers true in between.
    m_bDestroied = true;
    EngineComponentExtention::Destroy(GetGameObject());
}

// An entry outlives its object until Remove or OnDestroy, so finding the name is not enough.
// GetObjectNames makes no such test and also lists names whose object is gone.
bool EngineObjectPool::Contains(const std::string& uniqueName) const {
    const auto it = m_engineObjs.find(uniqueName);
    return it != m_engineObjs.end() && it->second->IsAlive();
}

bool EngineObjectPool::Remove(const std::string& uniqueName) {
    const auto it = m_engineObjs.find(uniqueName);
    if (it == m_engineObjs.end()) return false;
    ObjectRef::DeAllocate(it->second);
    m_engineObjs.erase(it);
    return true;
}

std::vector<std::string> EngineObjectPool::GetObjectNames() const {
    std::vector<std::string> names;
    names.reserve(m_engineObjs.size());
    for (const auto& [name, reference] : m_engineObjs) names.push_back(name);
    return names;
}

void EngineObjectPool::OnDestroy() {
    for (auto& [name, reference] : m_engineObjs) ObjectRef::DeAllocate(reference);
    m_engineObjs.clear();
}

// --- GameObjectPool::SpawnCache ---

platform::GameObject* GameObjectPool::SpawnCache::GetFreeOne() {
    // Walking from the end gives the latest despawned first, and removing the last element shifts
    // no others. With A, then two dead entries, both dead ones are dropped, A is returned and the
    // list is left empty.
    for (int i = freeList.Count() - 1; i >= 0; --i) {
        const std::shared_ptr<platform::GameObject> free = freeList[i];
        freeList.RemoveAt(i);
        if (free) return free.get();
    }
    return nullptr;
}

void GameObjectPool::SpawnCache::AddSpawned(platform::GameObject* target) {
    InstanceRef::Ptr& reference = spawnedList[target->GetHashCode()];
    if (!reference) reference = InstanceRef::Allocate();
    reference->SetTarget(Shared(target));
}

bool GameObjectPool::SpawnCache::RemoveSpawned(const platform::GameObject* target) {
    const auto it = spawnedList.find(target->GetHashCode());
    if (it == spawnedList.end()) return false;
    InstanceRef::DeAllocate(it->second);
    spawnedList.erase(it);
    return true;
}

bool GameObjectPool::SpawnCache::DestroyOne(platform::GameObject* target, std::int32_t& hashCode) {
    // Written before any test, so the caller gets the hash even when the result is false.
    hashCode = target->GetHashCode();
    const auto it = spawnedList.find(hashCode);
    // The hash only finds the candidate; the pointer comparison makes sure that the entry really
    // refers to this object. A despawned instance is not in this list and gives false.
    if (it == spawnedList.end() || it->second->Object().get() != target) return false;
    InstanceRef::DeAllocate(it->second);
    spawnedList.erase(it);
    EngineComponentExtention::Destroy(target);
    return true;
}

void GameObjectPool::SpawnCache::Destroy(const std::function<void(std::int32_t)>& access) {
    for (auto& [hash, reference] : spawnedList) {
        // The hash comes from the key, so it is reported even when the instance itself is already
        // gone.
        if (access) access(hash);
        EngineComponentExtention::Destroy(reference->Object().get());
        InstanceRef::DeAllocate(reference);
    }
    spawnedList.clear();
    for (int i = 0; i < freeList.Count(); ++i) {
        const std::shared_ptr<platform::GameObject> free = freeList[i];
        if (!free) continue;
        if (access) access(free->GetHashCode());
        EngineComponentExtention::Destroy(free.get());
    }
    freeList.Clear();
}

// --- GameObjectPool ---

bool GameObjectPool::Add(const std::string& uniqueName, const std::shared_ptr<platform::Object>& obj) {
    return std::dynamic_pointer_cast<platform::Prefab>(obj) && EngineObjectPool::Add(uniqueName, obj);
}

platform::GameObject* GameObjectPool::Spawn(const std::string& uniqueName,
                                            const std::shared_ptr<platform::Prefab>& prefab, bool active) {
    SpawnCache& cache = m_spawnCaches[uniqueName];
    platform::GameObject* instance = cache.GetFreeOne();
    if (!instance) {
        // A live `prefab` from the caller wins over the stored template. Neither is looked at when
        // a free instance was found.
        const std::shared_ptr<platform::Prefab> source = Alive(prefab.get()) ? prefab : Get<platform::Prefab>(uniqueName);
        if (!source || !source->root()) return nullptr;
        instance = platform::Object::Instantiate(*source);
        if (!instance) return nullptr;
        instance->SetName(source->root()->Name());
        // Needed for new copies only: a reused instance still has its entry from the first time.
        m_spawnedInv[instance->GetHashCode()] = uniqueName;
    }
    // Registered as out before activation, so anything that activation triggers already sees the
    // instance as spawned.
    cache.AddSpawned(instance);
    instance->SetActive(active);
    return instance;
}

bool GameObjectPool::Despawn(platform::GameObject* go) {
    if (!Alive(go)) return false;
    const auto owner = m_spawnedInv.find(go->GetHashCode());
    if (owner == m_spawnedInv.end()) return false;
    SpawnCache& cache = m_spawnCaches[owner->second];
    // An instance of this pool is either out or free: one that was not out
    // has been despawned already.
    if (!cache.RemoveSpawned(go)) return false;
    cache.freeList.Add(Shared(go));
    go->SetActive(false);
    go->SetParent(GetGameObject(), true);
    return true;
}

bool GameObjectPool::DestroyTargetSpawned(const std::string& uniqueName) {
    const auto it = m_spawnCaches.find(uniqueName);
    if (it != m_spawnCaches.end()) {
        // The cache leaves the table before its instances are destroyed, so a lookup made during
        // their destruction no longer finds it. The node keeps it alive until the end of this
        // block.
        auto node = m_spawnCaches.extract(it);
        node.mapped().Destroy([this](std::int32_t hash) { m_spawnedInv.erase(hash); });
    }
    // The result speaks of the template alone: instances may have been destroyed above even when
    // this is false.
    return Remove(uniqueName);
}

// Tries the cache of the given or looked-up name first, then all caches, so a wrong name still
// works: for an instance of "B" passed with "A", the scan finds it and `uniqueName` becomes "B".
// On failure `uniqueName` is left as it was.
bool GameObjectPool::DestroyOneSpawned(platform::GameObject* target, std::string& uniqueName) {
    if (!Alive(target)) return false;
    std::int32_t hash = target->GetHashCode();
    std::string name = uniqueName;
    if (name.empty()) {
        const auto owner = m_spawnedInv.find(hash);
        if (owner != m_spawnedInv.end()) name = owner->second;
    }
    const auto named = m_spawnCaches.find(name);
    if (named != m_spawnCaches.end() && named->second.DestroyOne(target, hash)) {
        uniqueName = name;
        // Uses the saved hash because the target may already be destroyed at this point.
        m_spawnedInv.erase(hash);
        return true;
    }
    for (auto& [cacheName, cache] : m_spawnCaches) {
        if (!cache.DestroyOne(target, hash)) continue;
        uniqueName = cacheName;
        m_spawnedInv.erase(hash);
        return true;
    }
    return false;
}

bool GameObjectPool::HasSpawned(const std::string& uniqueName) const {
    const auto it = m_spawnCaches.find(uniqueName);
    if (it == m_spawnCaches.end()) return false;
    for (const auto& [hash, reference] : it->second.spawnedList) {
        if (reference->IsAlive()) return true;
    }
    return false;
}

// With A having a live instance out, B only free ones, and C stored but never spawned, the list
// becomes B, C. The second loop skips names that have a cache, so no name is listed twice.
void GameObjectPool::CheckEmptySpawned(std::vector<std::string>& destroyList) const {
    destroyList.clear();
    for (const auto& [name, cache] : m_spawnCaches) {
        if (!HasSpawned(name)) destroyList.push_back(name);
    }
    // Templates that were loaded into the pool but never spawned.
    for (const std::string& name : GetObjectNames()) {
        if (!m_spawnCaches.contains(name)) destroyList.push_back(name);
    }
}

bool GameObjectPool::IsSpawnedFromThis(std::int32_t hashCode) const { return m_spawnedInv.contains(hashCode); }

// True for free instances as well as those that are out; `uniqueName` is written only on success.
bool GameObjectPool::IsSpawnedFromThis(std::int32_t hashCode, std::string& uniqueName) const {
    const auto it = m_spawnedInv.find(hashCode);
    if (it == m_spawnedInv.end()) return false;
    uniqueName = it->second;
    return true;
}

bool GameObjectPool::IsSpawnedFromThis(const platform::GameObject* go) const {
    return go && IsSpawnedFromThis(go->GetHashCode());
}

void GameObjectPool::OnDestroy() {
    // No callback is needed per instance, as the whole hash table is cleared below. The base class
    // then releases the templates.
    for (auto& [name, cache] : m_spawnCaches) cache.Destroy(nullptr);
    m_spawnCaches.clear();
    m_spawnedInv.clear();
    EngineObjectPool::OnDestroy();
}

}  // namespace Korrin::ObjectPool

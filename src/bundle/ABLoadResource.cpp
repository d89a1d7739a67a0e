/*
 * Hands out shared bundles by moving each path between three maps: a request starts a load
 * coroutine, its completion creates a counted record, and the last reference given back turns that
 * record into a timed one which Update unloads. A request for a waiting path takes the record back
 * instead of reading the file again. References are counted before callbacks run, because a
 * callback may give its own back at once.
 */
#include "bundle/ABLoadResource.h"

#include <exception>
#include <utility>

#include "bundle/ABCreateObject.h"
#include "bundle/ABLoadMgr.h"
#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Console.h"

ABLoadResource* ABLoadResource::m_inst = nullptr;

namespace {

// Without an owner a non-empty callback is wanted whatever happens; with one, just while the owner
// lives. An unwanted request must take no reference, since nobody would return it.
bool Wanted(const OnBundle_LoadElementCompleted& fn, const std::optional<platform::LifetimeToken>& owner) {
    return fn && (!owner || owner->Alive());
}

}  // namespace

void ABLoadResource::Awake() {
    // Set before the other components are added, so Inst() already answers while they start up.
    m_inst = this;
    platform::Object::DontDestroyOnLoad(this);
    GetGameObject()->AddComponent<ABLoadMgr>();
    GetGameObject()->AddComponent<ABCreateObject>();
}

void ABLoadResource::OnDestroy() {
    Clear();
    ReleaseSingleInstance(m_inst, this, "ABLoadResource");
}

void ABLoadResource::LoadElement(const std::string& _szLocalPath, OnBundle_LoadElementCompleted _fnComplete) {
    Load(_szLocalPath, std::move(_fnComplete), std::nullopt);
}

void ABLoadResource::LoadElement(const std::string& _szLocalPath, OnBundle_LoadElementCompleted _fnComplete,
                                 platform::LifetimeToken owner) {
    Load(_szLocalPath, std::move(_fnComplete), std::move(owner));
}

void ABLoadResource::Load(const std::string& path, OnBundle_LoadElementCompleted fn,
                          std::optional<platform::LifetimeToken> owner) {
    try {
        if (const auto loaded = m_mAssetCache.find(path); loaded != m_mAssetCache.end()) {
            // The copy keeps the record alive during the callback, which may give back the last
            // reference and so erase the map entry.
            const std::shared_ptr<ABAssetCache> cache = loaded->second;
            if (!cache) m_mAssetCache.erase(loaded);
            if (!cache || !fn) {
                // Without a callback nobody would give the reference back.
                platform::Console::LogError("LoadElement Error AssetPath = " + path);
                return;
            }
            if (!Wanted(fn, owner)) return;
            cache->AddRef(1);
            fn(path, cache->m_asset);
        } else if (const auto flight = m_mLoadElement.find(path); flight != m_mLoadElement.end()) {
            flight->second->AddComplete(std::move(fn), std::move(owner));
        } else if (const auto waiting = m_mDestroyCache.find(path); waiting != m_mDestroyCache.end()) {
            // An unwanted request leaves the bundle waiting, and its clock runs on.
            if (!Wanted(fn, owner)) return;
            const std::shared_ptr<ABAssetCache> cache = waiting->second->m_AssetCache;
            // The count goes on from what the record had: 0 after the last reference was returned
            // gives 1, while a record moved by RemoveCache keeps its old count plus one.
            cache->AddRef(1);
            m_mAssetCache[path] = cache;
            // The move between the maps is finished before the callback runs; if it gave its
            // reference back with the path still waiting, RemoveCache would raise.
            m_mDestroyCache.erase(waiting);
            fn(path, cache->m_asset);
        } else {
            const platform::LifetimeToken self = Token();
            auto element = std::make_shared<ABLoadElement>(
                path, platform::Guarded(self, [this](const std::string& p) { FuncLoadElementCompletePre(p); }),
                platform::Guarded(self, [this](const std::string& p) { FuncLoadElementCompleteAfter(p); }));
            element->AddComplete(std::move(fn), std::move(owner));
            // The element must be in the map before its coroutine can finish, because both
            // completion handlers look it up there by path.
            m_mLoadElement[path] = element;
            StartCoroutine(ABLoadElement::CoLoadElement_LoadFromFileAsync(element));
        }
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
    }
}

// Checking IsCompleting as well as the path keeps a finished element that Clear dropped from being
// mistaken for a newer load of the same path. The pointer is borrowed from the map.
ABLoadElement* ABLoadResource::Completing(const std::string& path) const {
    const auto it = m_mLoadElement.find(path);
    return it != m_mLoadElement.end() && it->second->IsCompleting() ? it->second.get() : nullptr;
}

void ABLoadResource::FuncLoadElementCompletePre(const std::string& path) {
    ABLoadElement* element = Completing(path);
    if (!element) {
        platform::Console::LogError(path);
        return;
    }
    // A record is made even when the file failed to open, with no bundle in it, so that references
    // are counted and returned in the same way.
    std::shared_ptr<ABAssetCache>& cache = m_mAssetCache[path];
    if (!cache) cache = std::make_shared<ABAssetCache>(element->m_ab);
    // One reference per counted callback, added together: with three callbacks the count is 3, so
    // the first one giving its own back leaves 2 and the bundle stays loaded for the others.
    cache->AddRef(static_cast<std::int32_t>(element->CompleteCount()));
}

void ABLoadResource::FuncLoadElementCompleteAfter(const std::string& path) {
    ABLoadElement* element = Completing(path);
    if (!element) {
        platform::Console::LogError("FuncLoadElementCompleteAfter Error !");
        return;
    }
    // Read before ClearComplete and the erase, after which the element's list is empty and the
    // pointer may no longer be valid.
    const std::size_t dropped = element->DroppedCount();
    element->ClearComplete();
    m_mLoadElement.erase(path);
    // The references counted for callbacks that were never called.
    for (std::size_t i = 0; i < dropped; ++i) RemoveCacheWithRef(path, kClearTime);
}

// Looks at loaded bundles alone: a path in flight or waiting is logged as an error and is not
// revived.
void ABLoadResource::AddElementDef(const std::string& _szAssetPath) {
    const auto it = m_mAssetCache.find(_szAssetPath);
    if (it == m_mAssetCache.end()) {
        platform::Console::LogError("##AddElementDef = " + _szAssetPath);
    } else if (!it->second) {
        platform::Console::LogError("##cache == null  _szAssetPath = " + _szAssetPath);
    } else {
        it->second->AddRef(1);
    }
}

std::shared_ptr<ABAssetCache> ABLoadResource::GetCache(const std::string& _szAssetPath) const {
    const auto it = m_mAssetCache.find(_szAssetPath);
    return it == m_mAssetCache.end() ? nullptr : it->second;
}

void ABLoadResource::RemoveCache(const std::string& _szAssetPath, float _fClearTime) {
    const auto it = m_mAssetCache.find(_szAssetPath);
    TCK::CHECK(it != m_mAssetCache.end(), "RemoveCache not loaded _szAssetPath = " + _szAssetPath);
    // A second record would overwrite the first and restart its wait.
    TCK::CHECK(!m_mDestroyCache.contains(_szAssetPath), "RemoveCache already waiting _szAssetPath = " + _szAssetPath);
    // The wait starts here, as the record takes its start time when it is made. A clear time of 0
    // makes it due at the next Update, unless CanDestroy is off.
    m_mDestroyCache[_szAssetPath] = std::make_shared<ABDestroyCache>(_szAssetPath, it->second, _fClearTime);
    m_mAssetCache.erase(it);
}

void ABLoadResource::RemoveCacheWithRef(const std::string& _szAssetPath, float _fClearTime) {
    const auto it = m_mAssetCache.find(_szAssetPath);
    if (it == m_mAssetCache.end()) return;
    ABAssetCache& cache = *it->second;
    cache.DelRef(1);
    TCK::CHECK(cache.GetRef() >= 0, "RemoveCacheWithRef count below 0 _szAssetPath = " + _szAssetPath);
    // A count of 2 drops to 1 and the bundle stays; a count of 1 drops to 0 and it starts waiting.
    if (cache.IsZero()) RemoveCache(_szAssetPath, _fClearTime);
}

void ABLoadResource::Update() {
    if (m_mDestroyCache.empty() || !m_bCanDestroy) return;
    m_lstTempDestroy.clear();
    for (const auto& [path, record] : m_mDestroyCache) {
        // Due records are unloaded in this pass and erased in a second one, since erasing inside
        // the loop would invalidate its iterator. Objects already taken from the bundle stay
        // usable.
        if (!record->CanBeDestroy()) continue;
        record->m_AssetCache->UnloadBundle(false);
        m_lstTempDestroy.push_back(path);
    }
    for (const std::string& path : m_lstTempDestroy) m_mDestroyCache.erase(path);
    m_lstTempDestroy.clear();
}

void ABLoadResource::Clear() {
    try {
        for (const auto& [path, cache] : m_mAssetCache) {
            // A record whose file failed to open has no bundle to name or unload.
            if (!cache || !cache->m_asset) continue;
            platform::Console::Log("cache[" + cache->m_asset->Name() + "]Unload");
            cache->UnloadBundle(true);
        }
        m_mAssetCache.clear();
        // The coroutine was given its own pointer to the element, which may outlive the map entry,
        // so the element is told before it is dropped.
        for (const auto& [path, element] : m_mLoadElement) element->Abandon();
        m_mLoadElement.clear();
        for (const auto& [path, record] : m_mDestroyCache) record->m_AssetCache->UnloadBundle(false);
        m_mDestroyCache.clear();
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
    }
}

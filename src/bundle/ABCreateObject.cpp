/*
 * Makes and destroys copies of bundle templates while keeping a count per asset path. One map
 * leads from an instance id, of a template or of a counted copy, to its path, and a second from
 * the path to the template and its count. InstanceObject raises the count and DestroyInistance
 * lowers it; at zero the template's entries go and ABLoadMgr is told to release its task. A
 * coroutine sweeps out templates with a zero count, so one that was registered but not copied does
 * not stay.
 */
#include "bundle/ABCreateObject.h"

#include <exception>

#include "bundle/ABLoadMgr.h"
#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/Prefab.h"

ABCreateObject* ABCreateObject::m_inst = nullptr;

namespace {

void LogError(const std::exception& e) { platform::Console::LogError(e.what()); }

ABLoadMgr& LoadMgr() {
    TCK::CHECK(ABLoadMgr::Inst() != nullptr, "ABLoadMgr instance missing");
    return *ABLoadMgr::Inst();
}

}  // namespace

void ABCreateObject::Awake() {
    m_inst = this;
    platform::Object::DontDestroyOnLoad(this);
}

void ABCreateObject::Start() { StartCoroutine(CleanEachSecond()); }

void ABCreateObject::OnDestroy() { ReleaseSingleInstance(m_inst, this, "ABCreateObject"); }

platform::Routine ABCreateObject::CleanEachSecond() {
    // Resumes on this component's runner, so it ends with the component.
    while (true) {
        // The interval is shared by all templates and does not restart on registration: a template
        // registered 0.9 seconds into it has about 0.1 seconds to get its first copy before the
        // sweep.
        co_yield platform::WaitForSeconds{kCleanInterval};
        OnCleanObjectDef();
    }
}

// Gives null for anything that is neither a prefab nor a game object; InstanceObject then returns
// before it touches a count.
platform::GameObject* ABCreateObject::Copy(const platform::Object& original) {
    if (const auto* prefab = dynamic_cast<const platform::Prefab*>(&original)) return platform::Object::Instantiate(*prefab);
    if (const auto* gameObject = dynamic_cast<const platform::GameObject*>(&original))
        return platform::Object::Instantiate(*gameObject);
    return nullptr;
}

void ABCreateObject::InitObjectDef(const std::string& _szAssetPath, std::shared_ptr<platform::Object> _OrgObject) {
    try {
        if (!_OrgObject) {
            platform::Console::LogError("###### InitObjectDef _OrgObject == null _szAssetPath = " + _szAssetPath);
            return;
        }
        // A path keeps its first template and the count gathered so far; a second registration is
        // logged and dropped.
        if (m_dicObjectDef.contains(_szAssetPath)) {
            platform::Console::LogError("InitObjectDef Error _szAssetPath = " + _szAssetPath);
            return;
        }
        // The id has to be read before the next line moves the pointer away. With this entry
        // InstanceObject recognises the template by its id alone.
        m_dicInsObject[_OrgObject->GetInstanceID()] = _szAssetPath;
        m_dicObjectDef[_szAssetPath] = std::make_shared<ABObjectDef>(std::move(_OrgObject));
    } catch (const std::exception& e) {
        LogError(e);
    }
}

platform::GameObject* ABCreateObject::InstanceObject(const platform::Object* _object, bool bDependCachaRef) {
    try {
        if (!_object) return nullptr;
        const auto registered = m_dicInsObject.find(_object->GetInstanceID());
        // An object that was not registered is still copied, but without a count or an entry in
        // the maps.
        if (registered == m_dicInsObject.end()) return Copy(*_object);
        const std::string path = registered->second;
        const auto def = m_dicObjectDef.find(path);
        if (def == m_dicObjectDef.end()) {
            platform::Console::LogError("InstanceObject Error !!!");
            return nullptr;
        }
        platform::GameObject* copy = Copy(*_object);
        if (!copy) return nullptr;
        def->second->AddRef(1);
        // The copy's id leads to the same path as the template's, so destroying the copy finds the
        // right count, and copying a copy counts for the original template.
        m_dicInsObject[copy->GetInstanceID()] = path;
        def->second->m_bDependCachaRef = bDependCachaRef;
        if (bDependCachaRef) {
            m_setDependRefCopies.insert(copy->GetInstanceID());
            LoadMgr().AddDependCachaRef(path);
        }
        return copy;
    } catch (const std::exception& e) {
        LogError(e);
        return nullptr;
    }
}

void ABCreateObject::DestroyInistance(platform::Object* _object) {
    try {
        if (!_object) {
            platform::Console::LogError("DestroyInistance Destroy Object is null !!");
            return;
        }
        const auto registered = m_dicInsObject.find(_object->GetInstanceID());
        if (registered != m_dicInsObject.end()) {
            // Taken by value because the map entry it comes from is erased further down.
            const std::string path = registered->second;
            const auto found = m_dicObjectDef.find(path);
            if (found == m_dicObjectDef.end()) {
                platform::Console::LogError("DestroyInistance Error !!");
                return;
            }
            const std::shared_ptr<ABObjectDef> def = found->second;
            // Copies of one template may differ in this; the one destroyed
            // speaks for itself, or mixed copies would leak or over-release.
            def->m_bDependCachaRef = m_setDependRefCopies.erase(_object->GetInstanceID()) > 0;
            // With two copies that both hold dependency references, the first destroy goes from 2
            // to 1 and gives back one dependency reference; the second reaches 0 and gives back
            // the other together with the template's task. Without such references the first
            // destroy just lowers the count.
            def->DelRef(1);
            if (def->IsZero()) {
                LoadMgr().RemoveOrgCache(path, *def);
                if (def->m_orgCache) m_dicInsObject.erase(def->m_orgCache->GetInstanceID());
                m_dicObjectDef.erase(path);
            } else if (def->m_bDependCachaRef) {
                LoadMgr().RemoveOrgCache(path, *def);
            }
            m_dicInsObject.erase(_object->GetInstanceID());
        }
        // Comes after the bookkeeping, which needs the object's instance id. Objects without an
        // entry in the map arrive here directly.
        platform::Object::Destroy(_object);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABCreateObject::OnCleanObjectDef() {
    try {
        m_lstRemoveObject.clear();
        for (const auto& [path, def] : m_dicObjectDef) {
            if (!def->IsZero()) continue;
            LoadMgr().OnClearOrgCache(path);
            if (def->m_orgCache) m_dicInsObject.erase(def->m_orgCache->GetInstanceID());
            // Paths are collected first and erased after the loop, since erasing from the map
            // inside the range-for would invalidate its iterator.
            m_lstRemoveObject.push_back(path);
        }
        for (const std::string& path : m_lstRemoveObject) m_dicObjectDef.erase(path);
        m_lstRemoveObject.clear();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

platform::GameObject* ABCreateObject::AddObjectChild(const platform::Object* _Parent, const platform::Object* _Child,
                                                     bool bBundle) {
    try {
        platform::GameObject* copy = nullptr;
        // A bundle copy is counted without a dependency reference, so it has to go through
        // DestroyInistance to lower the count again. The plain copy leaves no trace in the maps.
        if (_Parent && _Child) copy = bBundle ? InstanceObject(_Child, false) : Copy(*_Child);
        if (!copy) platform::Console::LogError("AddObjectChild Error !!");
        return copy;
    } catch (const std::exception& e) {
        LogError(e);
        return nullptr;
    }
}

#pragma once
// ABCreateObject: copies of template objects taken from bundles, counted per
// template, so that the template's bundles (its task in ABLoadMgr) are given
// back when its last copy is destroyed. A registered template that has no
// copy at the once-a-second cleanup is released too. Copies and templates
// are known by engine instance id. Errors are written to the console;
// nothing raises to the caller. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundle/ABRef.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

class ABObjectDef : public ABRef {
public:
    explicit ABObjectDef(std::shared_ptr<platform::Object> orgCache) : m_orgCache(std::move(orgCache)) {}

    std::shared_ptr<platform::Object> m_orgCache;  // the template
    // The copy last made, or the one being destroyed, holds references on
    // the dependency bundles.
    bool m_bDependCachaRef = false;
};

class ABCreateObject final : public platform::Component {
public:
    static constexpr float kCleanInterval = 1.f;

    static ABCreateObject* Inst() { return m_inst; }
    static void _Destroy() { m_inst = nullptr; }

    // Registers a template (a Prefab or a game object) under its asset path.
    void InitObjectDef(const std::string& _szAssetPath, std::shared_ptr<platform::Object> _OrgObject);
    // A new copy of a template; a registered one is counted (and with
    // bDependCachaRef its dependency bundles get one reference more).
    platform::GameObject* InstanceObject(const platform::Object* _object, bool bDependCachaRef);
    // Destroys a copy (or any engine object) and gives back its references.
    void DestroyInistance(platform::Object* _object);
    // Releases every template without copies.
    void OnCleanObjectDef();
    // A copy of `_Child` (counted when `bBundle`); `_Parent` must be present.
    platform::GameObject* AddObjectChild(const platform::Object* _Parent, const platform::Object* _Child, bool bBundle);

    const std::map<std::int32_t, std::string>& InsObjects() const { return m_dicInsObject; }
    const std::map<std::string, std::shared_ptr<ABObjectDef>>& ObjectDefs() const { return m_dicObjectDef; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::Routine CleanEachSecond();
    static platform::GameObject* Copy(const platform::Object& original);

    static ABCreateObject* m_inst;

    std::map<std::int32_t, std::string> m_dicInsObject;
    // Instance ids of the copies that took references on their template's
    // dependency bundles, so that each gives back exactly what it took.
    std::set<std::int32_t> m_setDependRefCopies;
    std::map<std::string, std::shared_ptr<ABObjectDef>> m_dicObjectDef;
    std::vector<std::string> m_lstRemoveObject;
};

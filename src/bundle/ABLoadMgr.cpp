/*
 * Holds the load tasks of templates by asset path and the data of scene loads by scene path, and
 * releases them. ABCreateObject drives the template part as its copies come and go:
 * AddDependCachaRef takes a dependency reference, RemoveOrgCache gives one back or ends the task,
 * and OnClearOrgCache drops the task outright. Exceptions are caught and logged in each of these
 * calls, so they do not reach the caller.
 */
#include "bundle/ABLoadMgr.h"

#include <exception>

#include "foundation/SingleInstance.h"
#include "platform/Console.h"

ABLoadMgr* ABLoadMgr::m_inst = nullptr;

namespace {

void LogError(const std::exception& e) { platform::Console::LogError(e.what()); }

}  // namespace

void ABLoadMgr::Awake() {
    m_inst = this;
    platform::Object::DontDestroyOnLoad(this);
}

void ABLoadMgr::OnDestroy() { ReleaseSingleInstance(m_inst, this, "ABLoadMgr"); }

std::shared_ptr<ABLoadTask> ABLoadMgr::TemplateTask(const std::string& _szAssetPath) const {
    const auto it = m_dicObjCache.find(_szAssetPath);
    if (it != m_dicObjCache.end()) return it->second;
    platform::Console::LogError("RemoveOrgCache Error szAssetPath = " + _szAssetPath);
    return nullptr;
}

void ABLoadMgr::AddDependCachaRef(const std::string& _szAssetPath) {
    try {
        if (const auto task = TemplateTask(_szAssetPath)) task->AddDependCacha();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadMgr::RemoveOrgCache(const std::string& _szAssetPath, const ABObjectDef& _def) {
    try {
        // Without a dependency reference the task is dropped whatever the count says, so the
        // caller must have reached zero first, as DestroyInistance does.
        if (!_def.m_bDependCachaRef) {
            OnClearOrgCache(_szAssetPath);
            return;
        }
        const auto task = TemplateTask(_szAssetPath);
        if (!task) return;
        task->ReleaseDependCacha();
        // The last copy gives back the template's own bundles too.
        if (_def.IsZero()) OnClearOrgCache(_szAssetPath);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadMgr::OnClearOrgCache(const std::string& _szAssetPath) {
    try {
        const auto task = TemplateTask(_szAssetPath);
        if (!task) return;
        // The entry goes before the release, so a repeated call for this path finds no task and
        // cannot release it twice. The local pointer keeps the task alive until then.
        m_dicObjCache.erase(_szAssetPath);
        task->ReleaseCacha(false);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadMgr::UpdateAssetbundleScene() {
    try {
        if (m_szCurLoadScene.empty()) return;
        const auto it = m_dicSceneLoad.find(m_szCurLoadScene);
        if (it == m_dicSceneLoad.end()) {
            platform::Console::LogError("UpdateAssetbundleScene Error m_szCurLoadScene = " + m_szCurLoadScene);
            // Clearing the name stops the same error from being logged on each further call.
            m_szCurLoadScene.clear();
            return;
        }
        const ABSceneLoadData& scene = *it->second;
        if (scene.m_Async && !scene.m_Async->IsDone() && scene.m_fnProgress) scene.m_fnProgress(scene.m_Async->Progress());
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadMgr::ReleaseAllScene() {
    try {
        // The map is emptied into a local first, so code reached from ReleaseCacha finds no scenes
        // and no current scene in the members. The clear that follows is needed because a
        // moved-from map has no guaranteed content.
        const auto scenes = std::move(m_dicSceneLoad);
        m_dicSceneLoad.clear();
        m_szCurLoadScene.clear();
        for (const auto& [path, scene] : scenes) {
            scene->m_fnProgress = nullptr;
            scene->m_Async = nullptr;
            if (scene->m_SceneTask) scene->m_SceneTask->ReleaseCacha(true);
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

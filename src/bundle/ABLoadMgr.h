#pragma once
// ABLoadMgr: the load tasks behind the templates of ABCreateObject and the
// scene loads, kept for the game logic, which fills the maps. It reports the
// current scene load's progress each frame, gives back a template's bundles
// when ABCreateObject lets it go, and releases every scene. Errors are
// written to the console; nothing raises to the caller. Main thread only.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bundle/ABCreateObject.h"
#include "bundle/ABLoadElement.h"
#include "bundle/ABLoadTask.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

struct ABLoadDgInfo {
    std::uint32_t m_dwGUID = 0;
    OnBundle_LoadObjectCompleted m_fnLoadComplete;
    std::any m_outParam;
    bool m_bAbandon = false;
};

struct ABLoadDgList {
    std::string m_szAssetPath;
    const platform::AssetType* m_AssetType = nullptr;
    std::map<std::uint32_t, ABLoadDgInfo> m_dicDelegate;
};

struct ABSceneLoadData {
    std::string m_szScenePath;
    std::shared_ptr<ABLoadTask> m_SceneTask;
    OnBundle_UpdateProgress m_fnProgress;
    std::shared_ptr<platform::AsyncSceneLoad> m_Async;
    bool m_bAddLevel = false;
};

class ABLoadMgr final : public platform::Component {
public:
    static ABLoadMgr* Inst() { return m_inst; }
    static void _Destroy() { m_inst = nullptr; }

    // One more reference on the dependency bundles of a template's task.
    void AddDependCachaRef(const std::string& _szAssetPath);
    // Gives back the references of one copy, or of the template.
    void RemoveOrgCache(const std::string& _szAssetPath, const ABObjectDef& _def);
    // Releases a template's task altogether.
    void OnClearOrgCache(const std::string& _szAssetPath);
    // Reports the progress of the current scene load.
    void UpdateAssetbundleScene();
    // Releases every scene's bundles (to the waiting map at once).
    void ReleaseAllScene();

    // Filled and read by the game logic.
    std::map<std::string, std::shared_ptr<ABLoadTask>> m_dicLoadTask;     // tasks in progress
    std::map<std::string, std::shared_ptr<ABLoadDgList>> m_dicLoadDg;     // waiting requests
    std::map<std::string, std::shared_ptr<ABLoadTask>> m_dicObjCache;     // the task behind each template
    std::map<std::string, std::shared_ptr<ABSceneLoadData>> m_dicSceneLoad;
    std::string m_szCurLoadScene;  // whose progress is reported; empty for none

protected:
    void Awake() override;
    void Update() override { UpdateAssetbundleScene(); }
    void OnDestroy() override;

private:
    // The task behind a template; none, with the console error, when there
    // is no such template.
    std::shared_ptr<ABLoadTask> TemplateTask(const std::string& _szAssetPath) const;

    static ABLoadMgr* m_inst;
};

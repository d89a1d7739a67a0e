#pragma once
// ABLoadTask: loads one asset's bundle from the local resource root through
// ABLoadResource, its dependency bundles (from ABManifest) first, and takes
// the asset from it. The bundle of an asset is its own ("ui/panel/button.ab")
// or that of the nearest enclosing folder that has one ("ui/panel.ab",
// "ui.ab"). The task holds one reference on its bundle and on each
// dependency once they are delivered, until it gives them back.
//
// Callbacks the loader keeps carry the task's lifetime: a task dropped while
// its bundles load is told nothing, and the references counted for it go
// back. Errors are written to the console; the caller's callback is called
// only with a loaded bundle. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bundle/ABLoadElement.h"
#include "bundle/ABManifest.h"
#include "platform/Asset.h"
#include "platform/Lifetime.h"

class ABLoadTask {
public:
    // Set by the game logic; none until then (tasks then load no dependencies).
    inline static std::shared_ptr<ABManifest> _Manifest;
    inline static std::string _ExportDir = "Res";
    inline static std::string _Extensions = ".ab";

    // Finds the asset's bundle and loads it after its dependencies; `_fnLoad`
    // gets (asset, bundle).
    void Proc_53(const std::string& _strAsset, const platform::AssetType& _Type, OnBundle_LoadElementCompleted _fnLoad);
    void SearchDependencies_53(const std::string& _szPath);
    void StartLoad_53();
    void OnLoadDependAsset(const std::string& _szAssetPath, const std::shared_ptr<platform::AssetBundle>& _ab);
    void OnLoadHostAsset(const std::string& _szAssetPath, const std::shared_ptr<platform::AssetBundle>& _ab);
    // The asset from the bundle (the one named by the asset path's last
    // element, of the task's type), kept after the first call; none with an
    // error.
    std::shared_ptr<platform::Asset> GetTgtAsset();

    // One more reference on each dependency.
    void AddDependCacha();
    // One reference fewer on each dependency (wait 5 seconds).
    void ReleaseDependCacha();
    // Gives back the bundle and each dependency the task holds: with
    // `_bForce` they go to the waiting map at once (unloaded on the next
    // frame), else one reference fewer each (wait 5 seconds). Loads still on
    // their way are no longer the task's: their references go back when they
    // arrive.
    void ReleaseCacha(bool _bForce);

    // "a/b/c.ab" -> "a/b.ab"; empty when the path has no folder.
    static std::string _RevertDir(const std::string& strPath);

    const std::string& m_strAsset_() const { return m_strAsset; }
    const std::string& ABPath() const { return m_strABPath; }
    // The full local path of the task's bundle.
    std::string HostPath() const;
    const std::map<std::string, std::string>& Dependence() const { return m_mDependence; }
    const std::shared_ptr<platform::AssetBundle>& Bundle() const { return m_ab; }

private:
    void LoadHost();
    // Counts a delivered bundle as held by the task.
    void Hold(const std::string& path);
    // Whether the task held `path`; it no longer does.
    bool Unhold(const std::string& path);
    // Gives back one path; a failure is written and the next path goes on.
    static void Release(const std::string& path, bool bForce);

    std::string m_strAsset;
    std::string m_strABPath;
    std::map<std::string, std::string> m_mDependence;
    OnBundle_LoadElementCompleted m_dgLoadAsset;
    std::uint32_t m_dwLoadDependNum = 0;
    std::shared_ptr<platform::AssetBundle> m_ab;
    const platform::AssetType* m_objType = nullptr;
    std::string m_strExportDir;
    std::shared_ptr<platform::Asset> m_objTgtCache;
    std::multiset<std::string> m_setHeld;
    // Renewed by ReleaseCacha, so callbacks still queued for the task drop.
    platform::Lifetime m_life;
};

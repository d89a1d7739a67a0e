/*
 * Runs a load in steps: Proc_53 finds the bundle file, SearchDependencies_53 fills the dependency
 * map, StartLoad_53 requests each entry, and the last delivery requests the task's own bundle,
 * whose arrival calls the caller back. Each delivery is noted as held, and ReleaseCacha gives back
 * exactly what was noted. Load and release build their paths in the same way, because the loader
 * finds bundles by the exact string.
 */
#include "bundle/ABLoadTask.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "bundle/ABLoadResource.h"
#include "bundle/ABTools.h"
#include "foundation/CResPath.h"
#include "foundation/TCK.h"
#include "platform/Console.h"

namespace {

// Raises when there is no loader; the methods that reach it catch that and write it to the
// console.
ABLoadResource& Resource() {
    TCK::CHECK(ABLoadResource::Inst() != nullptr, "ABLoadResource instance missing");
    return *ABLoadResource::Inst();
}

void LogError(const std::exception& e) { platform::Console::LogError(e.what()); }

}  // namespace

std::string ABLoadTask::_RevertDir(const std::string& strPath) {
    const std::size_t slash = strPath.rfind('/');
    return slash == std::string::npos ? std::string() : strPath.substr(0, slash) + _Extensions;
}

void ABLoadTask::Proc_53(const std::string& _strAsset, const platform::AssetType& _Type,
                         OnBundle_LoadElementCompleted _fnLoad) {
    try {
        m_strAsset = _strAsset;
        m_objType = &_Type;
        m_dgLoadAsset = std::move(_fnLoad);
        m_mDependence.clear();
        m_dwLoadDependNum = 0;
        // Kept for the task's life, so that a later change of _ExportDir does not alter the path
        // HostPath gives on release.
        m_strExportDir = _ExportDir;
        std::string name = _strAsset + _Extensions;
        // With an error code, exists() does not throw; a path that cannot be examined counts as
        // missing.
        std::error_code ec;
        // For "ui/panel/button" this tries "ui/panel/button.ab", "ui/panel.ab" and "ui.ab", then
        // gets an empty name and gives up.
        while (!name.empty() &&
               !std::filesystem::exists(CResPath::GetAssetBundle_LocalPath(m_strExportDir + "/" + name), ec))
            name = _RevertDir(name);
        if (name.empty()) {
            platform::Console::LogError("Proc Non-Find m_szTgtAsset = " + _strAsset);
            return;
        }
        // Set before the load starts, because HostPath reads it.
        m_strABPath = name;
        SearchDependencies_53(name);
        StartLoad_53();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadTask::SearchDependencies_53(const std::string& _szPath) {
    try {
        // Without a manifest the map stays empty, and StartLoad_53 goes straight to the task's own
        // bundle.
        if (!_Manifest || !_Manifest->IsInit()) {
            platform::Console::Log("_Manifest Invalid.");
            return;
        }
        for (const std::string& dependency : _Manifest->GetAllDependencies(_szPath)) {
            const std::string path =
                CResPath::GetAssetBundle_LocalPath(_ExportDir + "/" + ABTools::GetAssetPathHash(dependency));
            // The key is the path the loader will answer with. Names that lead to the same path
            // collapse into one entry, so the map's size equals the number of deliveries to wait
            // for.
            m_mDependence.emplace(path, path);
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

std::string ABLoadTask::HostPath() const {
    return CResPath::GetAssetBundle_LocalPath(m_strExportDir + "/" + ABTools::GetAssetPathHash(m_strABPath));
}

void ABLoadTask::StartLoad_53() {
    try {
        if (m_mDependence.empty()) {
            LoadHost();
            return;
        }
        // Loaded dependencies answer inside the loop, and the caller's
        // callback may drop this task there: walk a copy, stop once gone.
        const platform::LifetimeToken alive = m_life.Token();
        std::vector<std::string> paths;
        for (const auto& [path, same] : m_mDependence) paths.push_back(path);
        for (const std::string& path : paths) {
            Resource().LoadElement(
                path,
                [this](const std::string& p, const std::shared_ptr<platform::AssetBundle>& ab) { OnLoadDependAsset(p, ab); },
                alive);
            // ReleaseCacha called from a callback also ends this token, so no further dependencies
            // are requested for a released task.
            if (!alive.Alive()) return;
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadTask::LoadHost() {
    const std::string host = HostPath();
    if (host.empty()) {
        platform::Console::LogError("## SearchDependes Error m_szTgtAsset = " + m_strAsset);
        return;
    }
    Resource().LoadElement(
        host, [this](const std::string& p, const std::shared_ptr<platform::AssetBundle>& ab) { OnLoadHostAsset(p, ab); },
        m_life.Token());
}

void ABLoadTask::OnLoadDependAsset(const std::string& _szAssetPath, const std::shared_ptr<platform::AssetBundle>& _ab) {
    try {
        if (!m_mDependence.contains(_szAssetPath)) {
            platform::Console::LogError("OnLoadDependAsset Error AssetPath = " + _szAssetPath);
            return;
        }
        // Held before the bundle is checked: the loader counts a reference for a file that failed
        // to open too, and ReleaseCacha would otherwise never return it.
        Hold(_szAssetPath);
        if (!_ab) TCK::TERRO("OnLoadDependAsset missing dependency AssetPath = " + _szAssetPath + " of " + m_strABPath);
        ++m_dwLoadDependNum;
        // With three dependencies the third delivery requests the task's own bundle; when all are
        // loaded already, this happens inside StartLoad_53's loop.
        if (m_dwLoadDependNum == m_mDependence.size()) LoadHost();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadTask::OnLoadHostAsset(const std::string& _szAssetPath, const std::shared_ptr<platform::AssetBundle>& _ab) {
    try {
        Hold(_szAssetPath);
        if (!_ab) {
            platform::Console::LogError("OnLoadHostAsset Error AssetPath = " + _szAssetPath);
            return;
        }
        // Stored first so that the callback can call GetTgtAsset. The callback comes last because
        // it may drop the task, and no member is touched after it.
        m_ab = _ab;
        if (m_dgLoadAsset) m_dgLoadAsset(m_strAsset, _ab);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

std::shared_ptr<platform::Asset> ABLoadTask::GetTgtAsset() {
    try {
        // Only a found asset is kept, so a failed lookup is tried again on the next call.
        // "ui/panel/button" is looked up as "button", in its own bundle or a folder's.
        if (!m_objTgtCache && m_ab) {
            const std::size_t slash = m_strAsset.rfind('/');
            const std::string name = slash == std::string::npos ? m_strAsset : m_strAsset.substr(slash + 1);
            m_objTgtCache = m_ab->LoadAsset(name, m_objType ? *m_objType : platform::AssetType::Object());
        }
        if (!m_objTgtCache) platform::Console::LogError("GetTgtAsset Error AssetPath = " + m_strAsset);
    } catch (const std::exception& e) {
        LogError(e);
    }
    return m_objTgtCache;
}

void ABLoadTask::AddDependCacha() {
    try {
        // These extra references are not noted in m_setHeld; ReleaseDependCacha is their
        // counterpart, and ReleaseCacha does not return them.
        for (const auto& [path, same] : m_mDependence) Resource().AddElementDef(path);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void ABLoadTask::ReleaseDependCacha() {
    for (const auto& [path, same] : m_mDependence) Release(path, false);
}

void ABLoadTask::ReleaseCacha(bool _bForce) {
    // Comes first, so that a load still on its way cannot add to the held paths after they are
    // given back.
    m_life.Renew();
    const std::string host = HostPath();
    if (host.empty()) {
        // The Unhold check makes a second call harmless: nothing is held any more, so nothing is
        // given back twice.
        platform::Console::LogError("## ReleaseCacha Error " + m_strABPath);
    } else if (Unhold(host)) {
        Release(host, _bForce);
    }
    for (const auto& [path, same] : m_mDependence)
        if (Unhold(path)) Release(path, _bForce);
}

void ABLoadTask::Hold(const std::string& path) { m_setHeld.insert(path); }

bool ABLoadTask::Unhold(const std::string& path) {
    const auto it = m_setHeld.find(path);
    if (it == m_setHeld.end()) return false;
    // Erases by iterator to remove a single entry; erasing by value would drop every entry of a
    // path held more than once.
    m_setHeld.erase(it);
    return true;
}

void ABLoadTask::Release(const std::string& path, bool bForce) {
    try {
        if (bForce) {
            // Moves the bundle whatever its count is. If another task has already moved the same
            // path, RemoveCache raises, and the catch below lets the remaining paths go on.
            Resource().RemoveCache(path, 0.f);
        } else {
            Resource().RemoveCacheWithRef(path, ABLoadResource::kClearTime);
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
}

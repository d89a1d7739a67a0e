// The unload cycle of AssetLoadManager: a request to unload only releases
// loaders and lowers bundle reference counts; each frame this cycle sweeps
// the dropped loaders out of the tables and, after padding delays, unloads
// the bundle loaders nobody references and runs the engine-wide unload of
// what nothing holds.

#include <algorithm>

#include "korrin/AssetLoadManager.h"
#include "platform/Resources.h"

namespace Korrin::AssetLoad {

void AssetLoadManager::Update() { UpdateUnload(); }

void AssetLoadManager::UpdateUnload() {
    if (_unloadUnloadedLoaders) TickUnloadedLoaders();
    if (ms_assetUnloadCountDown.Finished()) {
        if (m_configs.isBundleMode) TickUnferencedAssetBundleLoader();
        RequestUnloadUnusedAssets();
    }
    if (ms_resourceUnloadCountDown.Finished() && _unusedAssetCount > minUnloadAssetCounter) {
        _unusedAssetCount = 0;
        if (!UnloadRoutineRunning()) _unloadID = Common::CoroutineRoot::Instance()->StartCoroutineEx(UnloadUnusedAssets());
    }
    if (m_configs.isBundleMode) AssetLostUnload();
}

void AssetLoadManager::TickUnloadedLoaders() {
    _unloadUnloadedLoaders = false;
    ClearUnusedAssetLoaders(_assetLists);
    ClearUnusedAssetLoaders(_assetLoaders);
    ClearUnusedAssetLoaders(_levelLoaders);
}

void AssetLoadManager::ClearUnusedAssetLoaders(TypeDataTable& dict) {
    for (auto it = dict.begin(); it != dict.end();) {
        TypeDataList& list = *it->second;
        std::erase_if(list, [](const std::shared_ptr<TypeData>& entry) {
            if (!entry->loader || !entry->loader->unloaded) return false;
            TypeDataPool::DeAllocate(entry);
            return true;
        });
        if (!list.empty()) {
            ++it;
            continue;
        }
        TypeDataListPool::DeAllocate(it->second);
        it = dict.erase(it);
        if (!ms_assetUnloadCountDown.started) ms_assetUnloadCountDown.Start();
    }
}

void AssetLoadManager::TickUnferencedAssetBundleLoader() {
    for (auto it = _assetBundleRequests.begin(); it != _assetBundleRequests.end();) {
        const std::shared_ptr<AssetBundleLoader> loader = it->second;
        if (loader) {
            const auto& main = loader->mainAssetBundle;
            if (!main || (main->referenceCount > 0 && !loader->unloaded)) {
                ++it;
                continue;
            }
            if (loader->Unload()) _unusedAssetCount += loader->unmanagedAssetCount();
        }
        it = _assetBundleRequests.erase(it);
    }
}

void AssetLoadManager::RequestUnloadUnusedAssets() { ms_resourceUnloadCountDown.Start(); }

// Runs on the routine runner; it goes on only while this manager lives.
platform::Routine AssetLoadManager::UnloadUnusedAssets() {
    const platform::LifetimeToken token = Token();
    co_yield platform::WaitForSeconds{unloadPaddingTime};
    if (!token.Alive()) co_return;
    ms_unloadedAssets.insert(ms_unloadingAssets.begin(), ms_unloadingAssets.end());
    ms_unloadingAssets.clear();
    platform::WaitInstruction unload{platform::Resources::UnloadUnusedAssets()};
    co_yield unload;
    if (!token.Alive()) co_return;
    if (onResourcesUnloaded().Count() > 0) onResourcesUnloaded().Invoke(ms_unloadedAssets);
    ms_unloadedAssets.clear();
    _unloadID = Common::CoroutineRoot::NULL_ID;
}

void AssetLoadManager::AssetLostUnload() {
    if (UnloadRoutineRunning() || !m_inverseUnloadCountDown || !m_inverseUnloadCountDown->Finished()) return;
    m_inverseUnloadCountDown->Start();
    AssetLoader::CheckUnload();
}

platform::Event<const std::unordered_set<std::string>&>& AssetLoadManager::onResourcesUnloaded() {
    static platform::Event<const std::unordered_set<std::string>&> event;
    return event;
}

// The routine's id reads as not registered once it ended or was dropped.
bool AssetLoadManager::UnloadRoutineRunning() const {
    const Common::CoroutineRoot* root = Common::CoroutineRoot::Live();
    return _unloadID != Common::CoroutineRoot::NULL_ID && root && root->GetCoroutineController(_unloadID);
}

}  // namespace Korrin::AssetLoad

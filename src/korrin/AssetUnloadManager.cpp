/*
 * Drains a queue of bundle targets from the back, paced by a fractional budget that Update builds
 * up across frames. Each entry's reference count is read only when its turn comes.
 */
#include "korrin/AssetUnloadManager.h"

#include <algorithm>
#include <cmath>

#include "korrin/WeakReference.h"

namespace Korrin::AssetLoad {

void AssetUnloadManager::UnloadTarget::Unload() const {
    if (!assetBundleTarget || assetBundleTarget->referenceCount > 0) return;
    if (unloadLogic == UnloadLogic::Release) {
        assetBundleTarget->Release(true);
    } else {
        assetBundleTarget->Unload();
    }
}

void AssetUnloadManager::EnqueueUnloadTarget(const std::shared_ptr<AssetBundleTarget>& target,
                                             UnloadLogic unloadLogic) {
    if (!target) return;
    _unloadingAssetBundles.Add(Common::IdentityHash(*target), UnloadTarget{unloadLogic, target}, true);
}

void AssetUnloadManager::Update() {
    if (_unloadingAssetBundles.Count() == 0) return;
    if (_unloadCounter < 1.f) _unloadCounter += std::max(0.01f, maxUnloadPerFrame);
    if (_unloadCounter < 1.f) return;
    // With maxUnloadPerFrame 0.3 the budget reads 0.3, 0.6, 0.9, 1.2, so the fourth frame unloads
    // one target and the 0.2 left over is dropped.
    const int count = std::min(_unloadingAssetBundles.Count(), static_cast<int>(std::floor(_unloadCounter)));
    for (int i = 0; i < count; ++i) {
        const int last = _unloadingAssetBundles.Count() - 1;
        const UnloadTarget target = _unloadingAssetBundles[last];
        // Removed before unloading; the local copy keeps the target alive.
        _unloadingAssetBundles.RemoveAt(last);
        target.Unload();
    }
    _unloadCounter = 0.f;
}

}  // namespace Korrin::AssetLoad

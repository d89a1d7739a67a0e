/*
 * Gathers a bundle and its manifest dependencies as shared targets and drives them as one unit.
 * LoadRequest fills the dependency array and the main target, which the done checks, reference
 * counts, Unload and Release then work on. Loaders that name the same path share a target, so pins
 * and counts set through one show in the others. Unloading is only queued here, through each
 * target's UnloadRequest.
 */
#include "korrin/AssetBundleLoader.h"

#include "korrin/GameConfig.h"
#include "korrin/Utility.h"

namespace Korrin::AssetLoad {

namespace {
using TargetPool = ContainerUtilities::GlobalArrayAllocator<std::shared_ptr<AssetBundleTarget>>;
}

ResourcesLoadMode AssetBundleLoader::ms_currentLoadMode() {
    if (!s_currentLoadMode) s_currentLoadMode = GameConfig::Instance().resourceLoadMode();
    return *s_currentLoadMode;
}

void AssetBundleLoader::ResetStatics() {
    AssetBundleManifest = nullptr;
    s_currentLoadMode.reset();
}

AssetBundleLoader::AssetBundleLoader(std::string assetBundleName, AssetSource source)
    : AssetLoaderBase(Utility::AssetBundleNameToAssetBundlePath(assetBundleName, ms_currentLoadMode()),
                      assetBundleName, source, false) {}

void AssetBundleLoader::LoadRequest(LoadThreadMode loadThreadMode, int priority) {
    m_bLoadStarted = true;
    // A first request, or one after the main target was unloaded, looks the targets up afresh.
    // Otherwise the held ones are asked again, so a change of thread mode reaches those still
    // loading.
    if (!mainAssetBundle || mainAssetBundle->unloaded) {
        RequestTargets(loadThreadMode, priority);
    } else {
        for (std::int32_t i = 0; i < _dependencesCount; ++i) {
            const auto& dependence = (*_dependenceList)[static_cast<std::size_t>(i)];
            if (!dependence || dependence->isDone()) continue;
            // Pins only add up: true && false gives false, and a later loader with true leaves it
            // false.
            dependence->unloadable = dependence->unloadable && unloadable;
            dependence->LoadRequest(loadThreadMode, priority);
        }
    }
    mainAssetBundle->unloadable = mainAssetBundle->unloadable && unloadable;
    // RequestTargets only looks the main target up; its load is requested here, after those of the
    // dependencies in both branches.
    mainAssetBundle->LoadRequest(loadThreadMode, priority);
    loadAssetMode = loadThreadMode;
}

// The dependencies, requested in the manifest's order, then the main target.
void AssetBundleLoader::RequestTargets(LoadThreadMode mode, int priority) {
    if (AssetBundleManifest) {
        const std::vector<std::string> names = AssetBundleManifest->GetAllDependencies(AssetBundleName());
        if (!names.empty()) {
            const int count = static_cast<int>(names.size());
            // The pool rounds the length up to a power of two: 5 names get 8 slots, the last 3
            // null, so loops by index stop at _dependencesCount.
            if (!_dependenceList) _dependenceList = TargetPool::Allocate(count, true);
            _dependencesCount = count;
            for (int i = 0; i < count; ++i) {
                const std::string& name = names[static_cast<std::size_t>(i)];
                auto target = LoadAssetBundle(Utility::AssetBundleNameToAssetBundlePath(name, ms_currentLoadMode()),
                                              name, assetSource, unloadable, false);
                (*_dependenceList)[static_cast<std::size_t>(i)] = target;
                target->LoadRequest(mode, priority);
            }
        }
    }
    mainAssetBundle = LoadAssetBundle(loadPath, AssetBundleName(), assetSource, unloadable, true);
}

std::shared_ptr<AssetBundleTarget> AssetBundleLoader::LoadAssetBundle(const std::string& loadPath,
                                                                      const std::string& assetBundleName,
                                                                      AssetSource assetSource, bool unloadable,
                                                                      bool isMain) {
    auto& targets = AssetBundleTarget::AssetBundleTargets();
    const auto it = targets.find(loadPath);
    std::shared_ptr<AssetBundleTarget> target;
    // A registered target is reused with its load state and counts; the hash is needed only to
    // create a new one.
    if (it != targets.end()) {
        target = it->second;
    } else {
        const platform::Hash128 hash =
            AssetBundleManifest ? AssetBundleManifest->GetAssetBundleHash(assetBundleName) : platform::Hash128{};
        target = AssetBundleTarget::Create(loadPath, assetBundleName, assetSource, hash);
    }
    target->isMain = target->isMain || isMain;
    target->unloadable = target->unloadable && unloadable;
    return target;
}

bool AssetBundleLoader::isDependencesAllDone() const {
    for (std::int32_t i = 0; i < _dependencesCount; ++i) {
        const auto& dependence = (*_dependenceList)[static_cast<std::size_t>(i)];
        if (dependence && !dependence->isDone()) return false;
    }
    return true;
}

void AssetBundleLoader::IncreaseReferenceCount(std::int32_t count) {
    // A change that would take the main count below 0 is dropped whole, not clamped: at 1, a count
    // of -2 leaves 1, while a dependency at 1 goes to -1.
    if (mainAssetBundle && mainAssetBundle->referenceCount + count >= 0) mainAssetBundle->IncreaseReferenceCount(count);
    for (std::int32_t i = 0; i < _dependencesCount; ++i) {
        if (const auto& dependence = (*_dependenceList)[static_cast<std::size_t>(i)]) {
            dependence->IncreaseReferenceCount(count);
        }
    }
}

bool AssetBundleLoader::Unload() {
    // A repeated call does nothing and returns false, whatever the first one returned.
    if (unloaded) return false;
    unloaded = true;
    m_nUnmanagedAssetCount = 0;
    bool stays = false;
    if (mainAssetBundle) {
        if (mainAssetBundle->unloadable) {
            mainAssetBundle->UnloadRequest(UnloadLogic::Unload);
        } else {
            m_nUnmanagedAssetCount = 1;
            stays = true;
        }
    }
    for (std::int32_t i = 0; i < _dependencesCount; ++i) {
        const auto& dependence = (*_dependenceList)[static_cast<std::size_t>(i)];
        // Dependencies still in use by other loaders are left alone.
        if (!dependence || dependence->referenceCount > 0) continue;
        if (dependence->unloadable) {
            dependence->UnloadRequest(UnloadLogic::Unload);
        } else {
            ++m_nUnmanagedAssetCount;
            stays = true;
        }
    }
    // With releaseMark set the slots and count stay, so a later Release still reaches the
    // dependencies; otherwise it finds only the main target.
    if (!releaseMark) ReleaseDependenceList();
    return stays;
}

void AssetBundleLoader::Release() {
    unloaded = true;
    if (mainAssetBundle && !mainAssetBundle->unloaded) mainAssetBundle->UnloadRequest(UnloadLogic::Release);
    for (std::int32_t i = 0; i < _dependencesCount; ++i) {
        const auto& dependence = (*_dependenceList)[static_cast<std::size_t>(i)];
        if (dependence && dependence->referenceCount <= 0 && !dependence->unloaded) {
            dependence->UnloadRequest(UnloadLogic::Release);
        }
    }
    ReleaseDependenceList();
}

void AssetBundleLoader::ChangeAllUnloadable(bool unloadableSet) {
    unloadable = unloadableSet;
    if (mainAssetBundle) mainAssetBundle->unloadable = unloadableSet;
    if (!_dependenceList) return;
    // Walks the padding slots too, hence the null test. The value is assigned, not merged, so true
    // lifts a pin that a load request set.
    for (const auto& dependence : *_dependenceList) {
        if (dependence) dependence->unloadable = unloadableSet;
    }
}

void AssetBundleLoader::ReleaseDependenceList() {
    // The pool nulls the slots, so a kept array holds no target alive. The flag matches the one
    // given to Allocate: 8 slots are filed under 8 and can serve a request for 5 to 8.
    TargetPool::DeAllocate(_dependenceList, true);
    _dependenceList = nullptr;
    _dependencesCount = 0;
}

}  // namespace Korrin::AssetLoad

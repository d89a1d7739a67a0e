#pragma once
// AssetUnloadManager: unloads the bundle targets handed over for unloading
// at a bounded rate, maxUnloadPerFrame a frame (a fraction spreads one
// unload over several frames), the newest first. A target taken again
// before its turn (its reference count above 0) is skipped and stays loaded;
// it is not queued again by itself.
//
// A persistent component on "[AssetUnloadManager]", made by Instance().
// Main thread only.

#include <cstdint>
#include <memory>

#include "korrin/AssetBundleTarget.h"
#include "korrin/Containers.h"
#include "korrin/Singleton.h"

namespace Korrin::AssetLoad {

class AssetUnloadManager : public Common::SingletonComponent<AssetUnloadManager> {
public:
    using UnloadLogic = AssetLoad::UnloadLogic;

    // One queued target and how it goes.
    struct UnloadTarget {
        UnloadLogic unloadLogic = UnloadLogic::Unload;
        std::shared_ptr<AssetBundleTarget> assetBundleTarget;

        // Nothing for no target or one in use again; else Release(true) or
        // Unload() (which leaves a target pinned meanwhile) by the logic.
        void Unload() const;
    };
    using UnloadTargets = ContainerUtilities::Containers::OrderedDictionary<std::int32_t, UnloadTarget>;

    // Bundles unloaded a frame; below 1 one unload waits for the budget of
    // several frames (at least 0.01 is added a frame).
    float maxUnloadPerFrame = 1.f;

    // Queues `target` under its identity hash: a target already queued
    // keeps its place and takes the new logic. None is ignored.
    void EnqueueUnloadTarget(const std::shared_ptr<AssetBundleTarget>& target, UnloadLogic unloadLogic);

    // The pending targets, in the order first queued.
    const UnloadTargets& unloadingAssetBundles() const { return _unloadingAssetBundles; }

protected:
    // Adds to the budget while it is below 1; once it reaches 1, unloads
    // floor(budget) of the newest targets and empties the budget.
    void Update() override;

private:
    float _unloadCounter = 0.f;
    UnloadTargets _unloadingAssetBundles;
};

}  // namespace Korrin::AssetLoad

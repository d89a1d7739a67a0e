#pragma once
// AssetBundleLoader: one bundle with all its dependencies, as the asset
// loaders see it. The dependencies (the manifest's transitive list) are
// requested before the bundle itself, in the manifest's order, all through
// the shared targets of AssetBundleTarget. Reference counts live on the
// targets, so a target collects the counts of every loader that includes it:
// the main target's count never goes below 0, a dependency's may (0 and
// below read as not in use).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "korrin/Allocators.h"
#include "korrin/AssetBundleTarget.h"
#include "platform/AssetBundleManifest.h"

namespace Korrin::AssetLoad {

class AssetBundleLoader final : public AssetLoaderBase {
public:
    using TargetArray = ContainerUtilities::Array<std::shared_ptr<AssetBundleTarget>>;

    // The bundles' manifest, set by the asset load manager; without it no
    // dependencies load.
    static inline std::shared_ptr<platform::AssetBundleManifest> AssetBundleManifest;
    // The configured load mode, read from GameConfig on first use.
    static ResourcesLoadMode ms_currentLoadMode();
    // Forgets the manifest and the mode (the package's reset).
    static void ResetStatics();

    AssetBundleLoader(std::string assetBundleName, AssetSource assetSource);

    // Requests the dependencies, then the bundle (see the class comment).
    void LoadRequest(LoadThreadMode loadThreadMode, int priority) override;
    // False before the first LoadRequest; then whether the bundle and every
    // dependency are done.
    bool isDone() const override { return loadStarted() && selfDone() && isDependencesAllDone(); }
    bool MoveNext() override { return !isDone(); }
    // Main count changes only when the result is not negative; dependency
    // counts change with no floor.
    void IncreaseReferenceCount(std::int32_t count);
    // Hands the unloadable targets not in use over for unloading; true when
    // something pinned had to stay (counted in unmanagedAssetCount).
    bool Unload() override;
    // Hands the main target and every dependency not in use over for
    // release, pinned or not.
    void Release();
    // Sets unloadable on the loader, its main target and every dependency slot.
    void ChangeAllUnloadable(bool unloadableSet);
    // The target registered under `loadPath`, or a new one with the
    // manifest's hash; its isMain and unloadable merged with the arguments.
    static std::shared_ptr<AssetBundleTarget> LoadAssetBundle(const std::string& loadPath,
                                                              const std::string& assetBundleName,
                                                              AssetSource assetSource, bool unloadable, bool isMain);

    bool selfDone() const { return !mainAssetBundle || mainAssetBundle->isDone(); }
    bool isDependencesAllDone() const;
    const std::string& AssetBundleName() const { return assetName; }
    std::int32_t unmanagedAssetCount() const { return m_nUnmanagedAssetCount; }
    bool loadStarted() const { return m_bLoadStarted; }

    // The dependency targets; only the first _dependencesCount slots count.
    TargetArray _dependenceList;
    std::int32_t _dependencesCount = 0;
    std::shared_ptr<AssetBundleTarget> mainAssetBundle;
    // Set when an asset loader registered this loader for the lost-asset
    // check: the dependency array then survives Unload.
    bool releaseMark = false;

private:
    void RequestTargets(LoadThreadMode mode, int priority);
    void ReleaseDependenceList();

    static inline std::optional<ResourcesLoadMode> s_currentLoadMode;

    bool m_bLoadStarted = false;
    std::int32_t m_nUnmanagedAssetCount = 0;
};

}  // namespace Korrin::AssetLoad

#pragma once
// ResourceRequest: the awaitable form of an asynchronous load of the
// resource pool. A routine yields it (as a nested enumerator) and resumes in
// the frame pass that finds it done: at once for an asset the pool already
// had, else once the asset list it waits on has completed. Main thread only.

#include <memory>
#include <optional>

#include "korrin/AssetLoaderBase.h"
#include "korrin/WeakReference.h"
#include "platform/Asset.h"
#include "platform/Coroutine.h"

namespace Korrin::ResourceLoad {

class ResourceRequest final : public platform::IEnumerator {
public:
    // A request answered by `value` (held weakly).
    ResourceRequest& Set(const std::shared_ptr<platform::Asset>& value);
    // A request that waits on `value` and answers its first asset.
    ResourceRequest& Set(std::shared_ptr<AssetLoad::AssetLoaderBase> value);

    // The answered asset while it lives, else the loader's first asset, or null.
    std::shared_ptr<platform::Asset> asset() const;
    bool isDone() const;
    bool keepWaiting() const;

    // Waiting one frame at a time while keepWaiting holds.
    bool MoveNext() override { return keepWaiting(); }
    const platform::WaitInstruction& Current() const override;

    std::shared_ptr<AssetLoad::AssetLoaderBase> loader;
    std::optional<Common::WeakReference<platform::Asset>> assetObj;
};

}  // namespace Korrin::ResourceLoad

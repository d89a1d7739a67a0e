/*
 * Answers from a weakly held cached asset or from a loader, whichever Set supplied, and is polled
 * once a frame until done.
 */
#include "korrin/ResourceRequest.h"

namespace Korrin::ResourceLoad {

ResourceRequest& ResourceRequest::Set(const std::shared_ptr<platform::Asset>& value) {
    assetObj.emplace(value);
    return *this;
}

ResourceRequest& ResourceRequest::Set(std::shared_ptr<AssetLoad::AssetLoaderBase> value) {
    loader = std::move(value);
    return *this;
}

std::shared_ptr<platform::Asset> ResourceRequest::asset() const {
    // A cached answer takes precedence, so once that asset dies the result is null and the loader
    // is not asked.
    if (assetObj) return assetObj->Object();
    return loader && loader->haveAssets() ? loader->Assets->items.front() : nullptr;
}

bool ResourceRequest::isDone() const { return assetObj || (loader && loader->isDone()); }

bool ResourceRequest::keepWaiting() const {
    if (assetObj) return false;
    // With neither source set, the request keeps waiting.
    return !loader || !loader->isDone();
}

const platform::WaitInstruction& ResourceRequest::Current() const {
    static const platform::WaitInstruction nextFrame = platform::WaitForNextFrame{};
    return nextFrame;
}

}  // namespace Korrin::ResourceLoad

/*
 * Stores what a loader is asked to load and delivers its completion callbacks: directly when it is
 * done, otherwise through the wait routine, and not at all when it was made without a holder.
 */
#include "korrin/AssetLoaderBase.h"

namespace Korrin::AssetLoad {

AssetLoaderBase::AssetLoaderBase(std::string path, std::string name, AssetSource source, bool useCallBack)
    : loadPath(std::move(path)), assetName(std::move(name)), assetSource(source) {
    if (useCallBack) completed = std::make_unique<WrapCall<AssetLoaderBase>>(*this);
}

const platform::WaitInstruction& AssetLoaderBase::Current() const {
    static const platform::WaitInstruction kNone;
    return kNone;
}

void AssetLoaderBase::Call() {
    if (!completed) return;
    if (isDone()) {
        completed->Call();
    } else {
        completed->WrappedCall();
    }
}

}  // namespace Korrin::AssetLoad

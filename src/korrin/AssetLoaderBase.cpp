#include "korrin/AssetLoaderBase.h"

namespace Korrin::AssetLoad {

AssetLoaderBase::AssetLoaderBase(std::string loadPath, std::string assetName, AssetSource assetSource,
                                 bool useCallBack)
    : loadPath(std::move(loadPath)), assetName(std::move(assetName)), assetSource(assetSource) {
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

#include "korrin/AssetBundleTarget.h"

#include "korrin/AssetBundleWebRequestController.h"
#include "korrin/AssetUnloadManager.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/Console.h"

namespace Korrin::AssetLoad {

AssetBundleTarget::Targets& AssetBundleTarget::AssetBundleTargets() {
    static Targets targets;
    return targets;
}

std::shared_ptr<AssetBundleTarget> AssetBundleTarget::Create(std::string loadPath, std::string assetBundleName,
                                                             AssetSource assetSource,
                                                             platform::Hash128 assetBundleHash) {
    auto target = std::make_shared<AssetBundleTarget>(loadPath, std::move(assetBundleName), assetSource,
                                                      assetBundleHash);
    AssetBundleTargets()[std::move(loadPath)] = target;
    return target;
}

AssetBundleTarget::AssetBundleTarget(std::string path, std::string assetBundleName, AssetSource source,
                                     platform::Hash128 hash)
    : AssetLoaderBase(std::move(path), std::move(assetBundleName), source, false), assetBundleHash(hash) {}

void AssetBundleTarget::LoadRequest(LoadThreadMode loadThreadMode, int priority) {
    unloaded = false;
    if (loadState == LoadState::Loaded) return;
    if (loadState == LoadState::Loading) {
        // A load in one thread mode is overtaken by a request in the other.
        if (loadThreadMode == loadAssetMode) return;
        loadState = LoadState::Ready;
        LoadRequest(loadThreadMode, kNormalPriority);
        return;
    }
    loadAssetMode = loadThreadMode;
    loadState = LoadState::Loading;
    if (assetSource == AssetSource::LocalAssetBundle) {
        LoadLocal(loadThreadMode, priority);
    } else if (assetSource == AssetSource::RemoteAssetBundle) {
        LoadRemote(loadThreadMode);
    }
}

void AssetBundleTarget::LoadLocal(LoadThreadMode mode, int priority) {
    if (mode == LoadThreadMode::Synchronous) {
        if (!assetBundle) assetBundle = OffSizeFillUtil::AssetBundleLoad(loadPath);
        OnLoaded();
        return;
    }
    if (assetBundle) {
        OnLoaded();
        return;
    }
    // The engine refuses a second open of a file while one is in flight, so
    // an open that Release dropped and that is still running is taken back.
    if (m_releasedOpen) {
        m_releasedOpen->SetPriority(priority);
        assetBundleRequest = std::move(m_releasedOpen);
        return;
    }
    OpenAsync(priority);
}

void AssetBundleTarget::OpenAsync(int priority) {
    auto request = OffSizeFillUtil::AssetBundleLoadAsync(loadPath);
    assetBundleRequest = request;
    request->SetPriority(priority);
    std::weak_ptr<AssetBundleTarget> weak = std::static_pointer_cast<AssetBundleTarget>(shared_from_this());
    request->AddCompleted([weak](platform::AsyncOperation& operation) {
        if (auto self = weak.lock()) self->OnLocalAssetBundleLoaded(operation);
    });
}

void AssetBundleTarget::LoadRemote(LoadThreadMode mode) {
    std::weak_ptr<AssetBundleTarget> weak = std::static_pointer_cast<AssetBundleTarget>(shared_from_this());
    assetBundleRequest = AssetBundleWebRequestController::Instance().DownloadAssetBundle(
        loadPath, assetBundleHash, [weak](std::shared_ptr<platform::AssetBundle> bundle) {
            if (auto self = weak.lock()) self->OnRemoteAssetBundleLoaded(std::move(bundle));
        });
    if (mode == LoadThreadMode::Synchronous && loadState != LoadState::Loaded) {
        platform::Console::LogError("Remote Mode do not support load Sync " + loadPath);
    }
}

void AssetBundleTarget::LoadModeChanged(LoadThreadMode loadBundleMode) {
    if (loadBundleMode != loadAssetMode) LoadRequest(loadBundleMode, kNormalPriority);
}

bool AssetBundleTarget::Unload() {
    if (unloaded) return true;
    unloaded = unloadable;
    if (!unloadable) return false;
    Release(true);
    return true;
}

void AssetBundleTarget::Release(bool forceRelease) {
    if (assetSource == AssetSource::RemoteAssetBundle) {
        AssetBundleWebRequestController::Instance().Unload(loadPath, forceRelease);
    } else {
        if (assetBundle) assetBundle->Unload(forceRelease);
        // An open in flight cannot be called off; it is kept for the next
        // asynchronous load (see LoadLocal) until it completes.
        if (assetBundleRequest && !assetBundleRequest->IsDone()) {
            m_releasedOpen = std::static_pointer_cast<platform::AssetBundleCreateRequest>(assetBundleRequest);
        }
    }
    ResetData();
    unloaded = true;
}

void AssetBundleTarget::UnloadRequest(UnloadLogic logic) {
    AssetUnloadManager::Instance()->EnqueueUnloadTarget(std::static_pointer_cast<AssetBundleTarget>(shared_from_this()),
                                                        logic);
}

void AssetBundleTarget::ResetData() {
    loadState = LoadState::Ready;
    assetBundle = nullptr;
    assetBundleRequest = nullptr;
    unloadable = true;
}

void AssetBundleTarget::OnLocalAssetBundleLoaded(platform::AsyncOperation& operation) {
    const auto& loaded = static_cast<platform::AssetBundleCreateRequest&>(operation).assetBundle();
    // A load dropped by Release reports into nothing, and the bundle it
    // opened goes again (it would keep the file from loading anew).
    if (&operation != assetBundleRequest.get()) {
        if (&operation == m_releasedOpen.get()) m_releasedOpen = nullptr;
        if (loaded && loaded != assetBundle) loaded->Unload(true);
        return;
    }
    // An open overtaken by a synchronous load hands over that load's bundle,
    // which a Release since then may have unloaded; the file is free again.
    if (!assetBundle && loaded && loaded->IsDestroyed()) {
        OpenAsync(static_cast<platform::AssetBundleCreateRequest&>(operation).priority());
        return;
    }
    if (operation.IsDone() && !assetBundle) assetBundle = loaded;
    OnLoaded();
}

void AssetBundleTarget::OnRemoteAssetBundleLoaded(std::shared_ptr<platform::AssetBundle> bundle) {
    assetBundle = std::move(bundle);
    OnLoaded();
}

}  // namespace Korrin::AssetLoad

/*
 * Passes the start-up's readiness, scene and template requests on to the package's managers.
 * Readiness is a chain: the unload tuning, the load manager's callback, then the shader registry,
 * which receives the caller's callback. Template loads and unloads translate the path by the same
 * ABLoadPath rule, so an unload names the same package path as its load.
 */
#include "hotload/KorrinSplit.h"

#include <stdexcept>
#include <utility>

#include "bundle/ABLoadPath.h"
#include "foundation/TCK.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/AssetUnloadManager.h"
#include "korrin/GameConfig.h"
#include "korrin/ResourceLoadManager.h"
#include "korrin/SceneLoadManager.h"
#include "platform/Prefab.h"

using Korrin::AssetLoad::AssetLoadManager;

void KorrinSplit::OnAssetLoadModuleInited(std::function<void()> dgInitSuc) {
    if (!dgInitSuc) throw std::invalid_argument("dgInitSuc is null");
    // Runs before the wait is registered, so the limits are set even when the callback comes at
    // once.
    InitUnLoadInfo();
    AssetLoadManager::Instance()->OnAssetLoadModuleInited(
        [dgInitSuc = std::move(dgInitSuc)] { ShaderHelper::Init(dgInitSuc); });
}

void KorrinSplit::InitUnLoadInfo() {
    AssetLoadManager& loads = *AssetLoadManager::Instance();
    loads.minUnloadAssetCounter = 60;
    loads.unloadPaddingTime = 10.f;
    Korrin::AssetLoad::AssetUnloadManager::Instance()->maxUnloadPerFrame = 1.f;
}

void KorrinSplit::LoadLevel(const std::string& name, platform::LoadSceneMode loadSceneMode, std::function<void()>) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "a/b/Main" gives "Main".
    const std::string sceneName = name.substr(name.rfind('/') + 1);
    const std::optional<std::string> path =
        Korrin::AssetLoad::GameConfig::Instance().gameConfigSetting().GetScenePathByName(sceneName);
    if (!path) {
        // The cut at 200 bytes bounds the record when a caller passes a very long name.
        TCK::TERRO("KorrinSplit LoadLevel: the package knows no scene named " + sceneName.substr(0, 200));
        return;
    }
    _KRNLoadLevel(*path, loadSceneMode);
}

void KorrinSplit::_KRNLoadLevel(const std::string& strPath, platform::LoadSceneMode loadSceneMode) {
    Korrin::AssetLoad::SceneLoadManager::Instance().LoadScene(strPath, Korrin::AssetLoad::LoadThreadMode::Asynchronous,
                                                               loadSceneMode, nullptr);
}

std::shared_ptr<platform::Prefab> KorrinSplit::LoadAsset(const std::string& assetPath) {
    return Korrin::ResourceLoad::ResourceLoadManager::Instance().Load<platform::Prefab>(
        ABLoadPath::ToPackagePath(assetPath));
}

void KorrinSplit::UnloadAsset(const std::string& assetPath) {
    Korrin::ResourceLoad::ResourceLoadManager::Instance().UnloadAsset<platform::Prefab>(
        ABLoadPath::ToPackagePath(assetPath), false);
}

#pragma once
// KorrinSplit: the start-up layer's and the game logic's bridge to the asset
// package: readiness (package and shader registry), the unload tuning of the
// start-up, scene loads by name and template-object loads by path. The
// static loads may be used at any time once the package is ready. Main
// thread.

#include <functional>
#include <memory>
#include <string>

#include "bundle/ShaderHelper.h"
#include "platform/Scene.h"

namespace platform {
class Prefab;
}

class KorrinSplit {
public:
    using EMLoadMode = ::EMLoadMode;

    // The layer's load mode (KorrinMode from the start); the shader registry
    // reads the same setting.
    static EMLoadMode _LoadMode() { return ShaderHelper::LoadMode(); }
    static void _LoadMode(EMLoadMode mode) { ShaderHelper::SetLoadMode(mode); }
    static bool USEAB() { return true; }

    // Tunes the unloading, waits until the package can serve loads, then
    // reads the shader registry and calls `dgInitSuc` (at once when the
    // package is ready already). Raises std::invalid_argument
    // "dgInitSuc is null" without one.
    void OnAssetLoadModuleInited(std::function<void()> dgInitSuc);
    // The start-up's unload tuning of the asset load and unload managers.
    void InitUnLoadInfo();
    // Loads the scene named by the part of `name` after its last "/", by
    // the path the package's configuration gives that name; a name it does
    // not know is an error record. `dgNoAb` is not used.
    void LoadLevel(const std::string& name, platform::LoadSceneMode loadSceneMode, std::function<void()> dgNoAb);
    // Asks the scene load manager for the scene at `strPath`, asynchronously.
    void _KRNLoadLevel(const std::string& strPath, platform::LoadSceneMode loadSceneMode);

    // The template object at `assetPath`, loaded synchronously; null when
    // the package has none. A bare resource path ("LoadResSetIInitState")
    // is found in the bundle modes by its name under the project's asset
    // root, as the preloaders' paths are (ABLoadPath).
    static std::shared_ptr<platform::Prefab> LoadAsset(const std::string& assetPath);
    // Releases the template object at `assetPath` (not forced), by the same path rule.
    static void UnloadAsset(const std::string& assetPath);
};

#pragma once
// SceneLoadManager: the game's face of scene loading. It loads and unloads
// scenes by project path through the asset load manager and keeps the ids of
// the scenes loaded through it, so that a single-mode load first unloads
// them all. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "korrin/AssetLoadManager.h"
#include "korrin/Singleton.h"
#include "platform/Lifetime.h"

namespace Korrin::AssetLoad {

class SceneLoadManager : public Common::Singleton<SceneLoadManager> {
public:
    using LevelCallback = AssetLoadManager::LevelCallback;

    // Single mode unloads the scenes loaded through here first. `loaded`
    // (when given) runs with the id and the scene once it has loaded.
    // Returns the id.
    std::int32_t LoadScene(const std::string& sceneLoadPath, LoadThreadMode loadMode,
                           platform::LoadSceneMode loadSceneMode, LevelCallback loaded);
    // Forgets the id and unloads its scene; `unloaded` as UnloadLevel.
    void UnloadScene(std::int32_t id, LevelCallback unloaded,
                     platform::UnloadSceneOptions ops = platform::UnloadSceneOptions::None);
    void UnloadAllScenes();
    // A scene of ours has loaded.
    void OnSceneLoaded(std::int32_t id, platform::Scene* scene);

    const std::unordered_set<std::int32_t>& scenes() const { return m_scenes; }

private:
    friend class Common::Singleton<SceneLoadManager>;
    SceneLoadManager() = default;

    std::unordered_set<std::int32_t> m_scenes;
    platform::Lifetime m_life;
};

}  // namespace Korrin::AssetLoad

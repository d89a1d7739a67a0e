/*
 * Passes scene loads and unloads on to the asset load manager and keeps the returned ids in a set,
 * which a single-mode load empties first.
 */
#include "korrin/SceneLoadManager.h"

#include <vector>

namespace Korrin::AssetLoad {

std::int32_t SceneLoadManager::LoadScene(const std::string& sceneLoadPath, LoadThreadMode loadMode,
                                         platform::LoadSceneMode loadSceneMode, LevelCallback loaded) {
    if (loadSceneMode == platform::LoadSceneMode::Single && !m_scenes.empty()) UnloadAllScenes();
    const std::int32_t id = AssetLoadManager::Instance()->LoadLevel(
        sceneLoadPath, loadMode, loadSceneMode,
        platform::Guarded(m_life.Token(), [this, loaded = std::move(loaded)](std::int32_t level, platform::Scene* scene) {
            OnSceneLoaded(level, scene);
            if (loaded) loaded(level, scene);
        }));
    // Noted before the scene has finished loading, so a single-mode load also unloads scenes still
    // on their way.
    m_scenes.insert(id);
    return id;
}

void SceneLoadManager::UnloadScene(std::int32_t id, LevelCallback unloaded, platform::UnloadSceneOptions ops) {
    m_scenes.erase(id);
    AssetLoadManager::Instance()->UnloadLevel(id, std::move(unloaded), ops);
}

void SceneLoadManager::UnloadAllScenes() {
    const std::vector<std::int32_t> ids(m_scenes.begin(), m_scenes.end());
    // Emptied before the unload calls, which walk the copy.
    m_scenes.clear();
    for (const std::int32_t id : ids) {
        AssetLoadManager::Instance()->UnloadLevel(id, nullptr, platform::UnloadSceneOptions::None);
    }
}

void SceneLoadManager::OnSceneLoaded(std::int32_t id, platform::Scene*) { m_scenes.insert(id); }

}  // namespace Korrin::AssetLoad

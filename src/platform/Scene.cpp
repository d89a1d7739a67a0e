#include "platform/Scene.h"

#include <algorithm>

#include "platform/AssetBundle.h"
#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Prefab.h"

namespace platform {
namespace {

constexpr const char* kFirstSceneName = "Untitled";
constexpr const char* kSurvivorsSceneName = "DontDestroyOnLoad";

}  // namespace

struct SceneManager::World {
    std::vector<std::unique_ptr<Scene>> loaded;
    Scene* active = nullptr;
    std::unique_ptr<Scene> survivors;
    std::vector<std::pair<std::string, SceneBuilder>> build;

    static std::unique_ptr<Scene> Make(const std::string& name, int buildIndex) {
        return std::unique_ptr<Scene>(new Scene(name, buildIndex));
    }
};

// The first scene and the survivors' scene are made on first use.
SceneManager::World& SceneManager::Get() {
    static World world;
    if (world.loaded.empty()) {
        world.loaded.push_back(World::Make(kFirstSceneName, -1));
        world.active = world.loaded.back().get();
    }
    if (!world.survivors) world.survivors = World::Make(kSurvivorsSceneName, -1);
    return world;
}

Scene::Scene(std::string name, int buildIndex) : m_strName(std::move(name)), m_nBuildIndex(buildIndex) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& root : m_roots) roots.push_back(root.get());
    return roots;
}

void Scene::AddRoot(std::shared_ptr<GameObject> root) {
    root->SetSceneRecursive(this);
    m_roots.push_back(std::move(root));
}

std::shared_ptr<GameObject> Scene::RemoveRoot(const GameObject* root) {
    const auto it = std::find_if(m_roots.begin(), m_roots.end(), [root](const auto& r) { return r.get() == root; });
    if (it == m_roots.end()) return nullptr;
    std::shared_ptr<GameObject> removed = std::move(*it);
    m_roots.erase(it);
    return removed;
}

void Scene::Unload() {
    const auto roots = std::exchange(m_roots, {});
    for (const auto& root : roots) {
        Object::Destroy(root.get());
        root->SetSceneRecursive(nullptr);
    }
}

int SceneManager::AddToBuild(const std::string& name, SceneBuilder builder) {
    auto& build = Get().build;
    const auto it = std::find_if(build.begin(), build.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != build.end()) {
        it->second = std::move(builder);
        return static_cast<int>(it - build.begin());
    }
    build.emplace_back(name, std::move(builder));
    return static_cast<int>(build.size()) - 1;
}

Scene& SceneManager::GetActiveScene() { return *Get().active; }

void SceneManager::SetActiveScene(Scene& scene) {
    World& world = Get();
    const bool loaded = std::any_of(world.loaded.begin(), world.loaded.end(),
                                    [&](const auto& s) { return s.get() == &scene; });
    if (!loaded) {
        Console::LogError("SetActiveScene failed: scene '" + scene.Name() + "' is not loaded.");
        return;
    }
    world.active = &scene;
}

int SceneManager::SceneCount() { return static_cast<int>(Get().loaded.size()); }

Scene& SceneManager::GetSceneAt(int index) { return *Get().loaded.at(static_cast<std::size_t>(index)); }

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (const auto& scene : Get().loaded) {
        if (scene->Name() == name) return scene.get();
    }
    return nullptr;
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    const auto& build = Get().build;
    const auto it = std::find_if(build.begin(), build.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != build.end()) return Load(name, static_cast<int>(it - build.begin()), it->second, mode);
    if (const std::shared_ptr<SceneAsset> asset = AssetBundle::FindScene(name)) {
        return Load(asset->sceneName(), -1, [asset](Scene&) { asset->InstantiateRoots(); }, mode);
    }
    return Load(name, -1, {}, mode);
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    const auto& build = Get().build;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build.size())) {
        Console::LogError("Scene with build index " + std::to_string(buildIndex) +
                          " couldn't be loaded because it has not been added to the build settings.");
        return false;
    }
    const auto& entry = build[static_cast<std::size_t>(buildIndex)];
    return Load(entry.first, buildIndex, entry.second, mode);
}

bool SceneManager::Load(const std::string& name, int buildIndex, SceneBuilder builder, LoadSceneMode mode) {
    World& world = Get();
    if (mode == LoadSceneMode::Single) {
        for (const auto& scene : world.loaded) scene->Unload();
        world.loaded.clear();
    }
    world.loaded.push_back(World::Make(name, buildIndex));
    Scene& scene = *world.loaded.back();
    // The builder's objects go into its scene; an additive load keeps the active scene.
    Scene* const active = mode == LoadSceneMode::Single ? &scene : world.active;
    world.active = &scene;
    if (builder) Guard([&] { builder(scene); });
    world.active = active;
    Guard([&] { SceneLoaded().Invoke(scene, mode); });
    return true;
}

SceneManager::SceneLoadedEvent& SceneManager::SceneLoaded() {
    static SceneLoadedEvent event;
    return event;
}

void SceneManager::MoveGameObjectToScene(GameObject* gameObject, Scene& scene) {
    if (!gameObject || gameObject->IsDestroyed() || gameObject->m_scene == &scene) return;
    if (gameObject->Parent()) {
        Console::LogError("MoveGameObjectToScene: '" + gameObject->Name() + "' is not a root game object.");
        return;
    }
    const bool wasLive = gameObject->Live();
    if (auto root = gameObject->DetachFromOwner()) scene.AddRoot(std::move(root));
    gameObject->OnActivationChanged(wasLive);
}

void SceneManager::Reset() {
    // OnDestroy may create objects; those go in the next round.
    for (int round = 0; round < 4; ++round) {
        const auto scenes = AllScenes();
        if (std::all_of(scenes.begin(), scenes.end(), [](const Scene* s) { return s->RootCount() == 0; })) break;
        for (Scene* scene : scenes) scene->Unload();
        Object::DestroyMarked();
    }
    World& world = Get();
    world.loaded.clear();
    world.survivors.reset();
    Get();
}

Scene& SceneManager::Survivors() { return *Get().survivors; }

std::vector<Scene*> SceneManager::AllScenes() {
    World& world = Get();
    std::vector<Scene*> scenes;
    for (const auto& scene : world.loaded) scenes.push_back(scene.get());
    scenes.push_back(world.survivors.get());
    return scenes;
}

namespace detail {
std::vector<std::shared_ptr<Component>> ActiveComponents() {
    std::vector<std::shared_ptr<Component>> components;
    for (Scene* scene : SceneManager::AllScenes()) {
        for (const auto& root : scene->m_roots) root->CollectComponents(components, false);
    }
    std::erase_if(components, [](const auto& component) { return component->IsDestroyed(); });
    return components;
}
}  // namespace detail

}  // namespace platform


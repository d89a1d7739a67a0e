/*
 * Holds the loaded scenes, the build list and a queue of asynchronous loads and unloads in a
 * single World that Get() creates and refills. A load first resolves a name or build index to a
 * Source, then either runs Load at once or waits in the queue until the frame task RunPending
 * passes it to the same Load. Scenes own their root objects and hand them to Object::Destroy when
 * unloaded. The active scene points into the loaded list, so code that removes scenes must repoint
 * it. Builders and event handlers run through Guard and may themselves change the scene list.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/AssetBundle.h"
#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Player.h"
#include "platform/Prefab.h"

namespace platform {
namespace {

constexpr const char* kFirstSceneName = "Untitled";
constexpr const char* kSurvivorsSceneName = "DontDestroyOnLoad";

// The file name without its extension.
std::string StemOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // "Scenes/Main.unity" gives "Main". In "v1.2/Main" the last dot lies before the name starts,
    // so it belongs to the folder and the name runs to the end.
    return path.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

// An operation the scene manager completes.
class SceneOperation : public AsyncOperation {
public:
    using AsyncOperation::Complete;
};

}  // namespace

// What a load makes: the scene's path, its build index and its builder.
struct SceneManager::Source {
    std::string path;
    std::string name;
    // -1 marks a scene that is not in the build list.
    int buildIndex = -1;
    // May be empty; the scene then loads without objects.
    SceneBuilder builder;
};

// A queued operation: a load (with its source) or the unload of a handle.
struct SceneManager::Pending {
    // Exactly one of load and unload is set, and RunPending tests load to tell the two kinds
    // apart.
    std::shared_ptr<AsyncSceneLoad> load;
    Source source;
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<SceneOperation> unload;
    // A handle rather than a pointer, because the scene may be gone by the time the entry runs.
    int handle = 0;
};

// Scenes are held by pointer so their addresses survive growth of the list. The survivors' scene
// sits outside `loaded`, so counting, lookup by name and single loads pass it by.
struct SceneManager::World {
    std::vector<std::unique_ptr<Scene>> loaded;
    Scene* active = nullptr;
    std::unique_ptr<Scene> survivors;
    std::vector<std::pair<std::string, SceneBuilder>> build;
    std::deque<Pending> pending;

    static std::unique_ptr<Scene> Make(const std::string& path, const std::string& name, int buildIndex) {
        return std::unique_ptr<Scene>(new Scene(path, name, buildIndex));
    }
};

// The first scene and the survivors' scene are made on first use.
SceneManager::World& SceneManager::Get() {
    static World world;
    // Runs on every call, not just the first: whenever the list has become empty, the next Get()
    // puts in a fresh scene and points `active` at it. Callers can therefore rely on at least one
    // loaded scene.
    if (world.loaded.empty()) {
        world.loaded.push_back(World::Make(kFirstSceneName, kFirstSceneName, -1));
        world.active = world.loaded.back().get();
    }
    if (!world.survivors) world.survivors = World::Make(kSurvivorsSceneName, kSurvivorsSceneName, -1);
    return world;
}

Scene::Scene(std::string path, std::string name, int buildIndex)
    : m_strPath(std::move(path)), m_strName(std::move(name)), m_nBuildIndex(buildIndex) {
    static int s_nLastHandle = 0;
    // Handles count up from 1 and are not reused, so a stale handle finds no scene rather than a
    // newer one.
    m_nHandle = ++s_nLastHandle;
}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& root : m_roots) roots.push_back(root.get());
    return roots;
}

void Scene::AddRoot(std::shared_ptr<GameObject> root) {
    // The whole tree is pointed at this scene before the scene takes ownership of its root.
    root->SetSceneRecursive(this);
    m_roots.push_back(std::move(root));
}

std::shared_ptr<GameObject> Scene::RemoveRoot(const GameObject* root) {
    const auto it = std::find_if(m_roots.begin(), m_roots.end(), [root](const auto& r) { return r.get() == root; });
    if (it == m_roots.end()) return nullptr;
    // Ownership passes to the caller, and the other roots keep their order. The tree still refers
    // to this scene until it is added elsewhere.
    std::shared_ptr<GameObject> removed = std::move(*it);
    m_roots.erase(it);
    return removed;
}

void Scene::Unload() {
    // Taking the list out first keeps the loop intact if roots are added or removed meanwhile. The
    // local copy also keeps each object alive for the call that follows Destroy.
    const auto roots = std::exchange(m_roots, {});
    for (const auto& root : roots) {
        Object::Destroy(root.get());
        root->SetSceneRecursive(nullptr);
    }
}

int SceneManager::AddToBuild(const std::string& path, SceneBuilder builder) {
    auto& build = Get().build;
    const int index = GetBuildIndexByScenePath(path);
    // Adding a known path again replaces its builder and keeps its index, so indices handed out
    // before stay valid.
    if (index >= 0) {
        build[static_cast<std::size_t>(index)].second = std::move(builder);
        return index;
    }
    build.emplace_back(path, std::move(builder));
    return static_cast<int>(build.size()) - 1;
}

int SceneManager::SceneCountInBuildSettings() { return static_cast<int>(Get().build.size()); }

std::string SceneManager::GetScenePathByBuildIndex(int buildIndex) {
    const auto& build = Get().build;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build.size())) return {};
    return build[static_cast<std::size_t>(buildIndex)].first;
}

int SceneManager::GetBuildIndexByScenePath(const std::string& path) {
    const auto& build = Get().build;
    // Needs the full path exactly, unlike Find, which also takes shorter forms.
    const auto it = std::find_if(build.begin(), build.end(), [&](const auto& entry) { return entry.first == path; });
    return it == build.end() ? -1 : static_cast<int>(it - build.begin());
}

Scene& SceneManager::GetActiveScene() { return *Get().active; }

void SceneManager::SetActiveScene(Scene& scene) {
    World& world = Get();
    // The survivors' scene is refused as well, since it is not in the loaded list.
    const bool loaded = std::any_of(world.loaded.begin(), world.loaded.end(),
                                    [&](const auto& s) { return s.get() == &scene; });
    if (!loaded) {
        Console::LogError("SetActiveScene failed: scene '" + scene.Name() + "' is not loaded.");
        return;
    }
    world.active = &scene;
}

int SceneManager::SceneCount() { return static_cast<int>(Get().loaded.size()); }

// An index out of range throws std::out_of_range; a negative one turns into a huge unsigned value
// and throws too.
Scene& SceneManager::GetSceneAt(int index) { return *Get().loaded.at(static_cast<std::size_t>(index)); }

Scene* SceneManager::GetSceneByName(const std::string& name) {
    // When several loaded scenes share a name, the one loaded first is returned.
    for (const auto& scene : Get().loaded) {
        if (scene->Name() == name) return scene.get();
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByHandle(int handle) {
    for (const auto& scene : Get().loaded) {
        if (scene->Handle() == handle) return scene.get();
    }
    return nullptr;
}

SceneManager::Source SceneManager::Find(const std::string& name) {
    const auto& build = Get().build;
    for (std::size_t i = 0; i < build.size(); ++i) {
        const std::string& path = build[i].first;
        // "Assets/Scenes/Main.unity" answers to its full path, to "Main" and to
        // "Assets/Scenes/Main". If two entries share a stem, the lower build index wins.
        if (path == name || StemOf(path) == name || path.substr(0, path.rfind('.')) == name) {
            return {path, StemOf(path), static_cast<int>(i), build[i].second};
        }
    }
    if (const std::shared_ptr<SceneAsset> asset = AssetBundle::FindScene(name)) {
        // Bundles are asked only after the build list. The builder captures the asset, which keeps
        // its templates alive until a queued load gets to run.
        return {asset->Name(), asset->sceneName(), -1, [asset](Scene&) { asset->InstantiateRoots(); }};
    }
    // A name found nowhere still gives a source, but without a builder, so it loads as an empty
    // scene. This is why loading by name reports success while loading by index can fail.
    return {name, StemOf(name), -1, {}};
}

std::optional<SceneManager::Source> SceneManager::Find(int buildIndex) {
    const auto& build = Get().build;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build.size())) {
        Console::LogError("Scene with build index " + std::to_string(buildIndex) +
                          " couldn't be loaded because it has not been added to the build settings.");
        return std::nullopt;
    }
    const auto& entry = build[static_cast<std::size_t>(buildIndex)];
    return Source{entry.first, StemOf(entry.first), buildIndex, entry.second};
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Load(Find(name), mode);
    return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    const std::optional<Source> source = Find(buildIndex);
    if (source) Load(*source, mode);
    return source.has_value();
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    return Enqueue(Find(name), mode);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    const std::optional<Source> source = Find(buildIndex);
    return source ? Enqueue(*source, mode) : nullptr;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::Enqueue(const Source& source, LoadSceneMode mode) {
    static const bool s_bTaskAdded = (Player::AddFrameTask(&SceneManager::RunPending), true);
    (void)s_bTaskAdded;
    auto load = std::make_shared<AsyncSceneLoad>();
    // The source is stored by value, so a builder replaced through AddToBuild afterwards does not
    // affect this load.
    Get().pending.push_back(Pending{load, source, mode, nullptr, 0});
    return load;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene, UnloadSceneOptions) {
    // Looking up the handle and comparing addresses proves the scene is in the loaded list, which
    // also rules out the survivors' scene.
    if (GetSceneByHandle(scene.Handle()) != &scene) {
        Console::LogError("UnloadSceneAsync failed: scene '" + scene.Name() + "' is not loaded.");
        return nullptr;
    }
    static const bool s_bTaskAdded = (Player::AddFrameTask(&SceneManager::RunPending), true);
    (void)s_bTaskAdded;
    auto unload = std::make_shared<SceneOperation>();
    Get().pending.push_back(Pending{nullptr, {}, LoadSceneMode::Single, unload, scene.Handle()});
    return unload;
}

void SceneManager::RunPending() {
    // Operations queued while these run wait for the next frame.
    std::size_t count = Get().pending.size();
    while (count-- > 0) {
        World& world = Get();
        Pending& next = world.pending.front();
        // A load that may not activate yet blocks the whole queue: it stays at the front with
        // progress 0.9, and later loads and unloads wait behind it.
        if (next.load && !next.load->allowSceneActivation()) {
            next.load->SetProgress(0.9f);
            return;
        }
        // Moved out and popped before it runs, so operations queued by builders or handlers meet a
        // queue that has already advanced.
        const Pending step = std::move(next);
        world.pending.pop_front();
        if (step.load) {
            Load(step.source, step.mode);
            // Completed only after the load, when the builder and the SceneLoaded handlers have
            // run.
            step.load->Complete();
        } else {
            // The scene may have been unloaded since it was queued; the operation then simply
            // completes.
            if (Scene* scene = GetSceneByHandle(step.handle)) Remove(*scene);
            step.unload->Complete();
        }
    }
}

void SceneManager::Remove(Scene& scene) {
    World& world = Get();
    scene.Unload();
    // Handlers see the scene already stripped of its roots but still in the loaded list.
    Guard([&] { SceneUnloaded().Invoke(scene); });
    // A handler may have loaded or unloaded scenes: look the scene up again.
    const auto it = std::find_if(world.loaded.begin(), world.loaded.end(),
                                 [&](const auto& s) { return s.get() == &scene; });
    if (it == world.loaded.end()) return;
    // Keeps the scene alive until the function returns, as its address is still compared after the
    // erase.
    const std::unique_ptr<Scene> gone = std::move(*it);
    world.loaded.erase(it);
    // The oldest remaining scene takes over as active; null lasts only until the Get() below.
    if (world.active == &scene) world.active = world.loaded.empty() ? nullptr : world.loaded.front().get();
    // The last scene gives way to an empty one, as at start.
    Get();
}

void SceneManager::Load(const Source& source, LoadSceneMode mode) {
    World& world = Get();
    // Keeps the old scenes alive to the end of the function, so SceneUnloaded handlers receive
    // valid references.
    std::vector<std::unique_ptr<Scene>> replaced;
    if (mode == LoadSceneMode::Single) {
        for (const auto& scene : world.loaded) scene->Unload();
        // The new scene must be pushed before anything calls Get(), which would otherwise find the
        // list empty and add an "Untitled" scene.
        replaced = std::exchange(world.loaded, {});
    }
    world.loaded.push_back(World::Make(source.path, source.name, source.buildIndex));
    Scene& scene = *world.loaded.back();
    // The builder's objects go into its scene; an additive load keeps the active scene.
    Scene* const active = mode == LoadSceneMode::Single ? &scene : world.active;
    world.active = &scene;
    // Unload handlers run once the new scene is in the list and active, but before its objects are
    // built.
    for (const auto& gone : replaced) Guard([&] { SceneUnloaded().Invoke(*gone); });
    if (source.builder) Guard([&] { source.builder(scene); });
    // Settles the active scene before SceneLoaded fires, replacing what the builder may have set;
    // a SceneLoaded handler can still change it afterwards.
    world.active = active;
    Guard([&] { SceneLoaded().Invoke(scene, mode); });
}

SceneManager::SceneLoadedEvent& SceneManager::SceneLoaded() {
    static SceneLoadedEvent event;
    return event;
}

SceneManager::SceneUnloadedEvent& SceneManager::SceneUnloaded() {
    static SceneUnloadedEvent event;
    return event;
}

void SceneManager::MoveGameObjectToScene(GameObject* gameObject, Scene& scene) {
    if (!gameObject || gameObject->IsDestroyed() || gameObject->m_scene == &scene) return;
    if (gameObject->Parent()) {
        Console::LogError("MoveGameObjectToScene: '" + gameObject->Name() + "' is not a root game object.");
        return;
    }
    // Read before the move, because OnActivationChanged needs the state the object had in its old
    // scene.
    const bool wasLive = gameObject->Live();
    if (auto root = gameObject->DetachFromOwner()) scene.AddRoot(std::move(root));
    gameObject->OnActivationChanged(wasLive);
}

void SceneManager::Reset() {
    // OnDestroy may create objects; those go in the next round.
    for (int round = 0; round < 4; ++round) {
        // Listed anew each round, since the destruction may have changed which scenes exist.
        // Rounds stop as soon as no scene has roots, and after the fourth in any case.
        const auto scenes = AllScenes();
        if (std::all_of(scenes.begin(), scenes.end(), [](const Scene* s) { return s->RootCount() == 0; })) break;
        for (Scene* scene : scenes) scene->Unload();
        Object::DestroyMarked();
    }
    World& world = Get();
    world.loaded.clear();
    world.survivors.reset();
    // Queued operations are dropped without being completed. The build list is left alone, so
    // build indices survive a reset.
    world.pending.clear();
    // Clearing the list left `active` pointing at a destroyed scene; this call creates the first
    // scene and repoints it.
    Get();
}

Scene& SceneManager::Survivors() { return *Get().survivors; }

std::vector<Scene*> SceneManager::AllScenes() {
    World& world = Get();
    std::vector<Scene*> scenes;
    for (const auto& scene : world.loaded) scenes.push_back(scene.get());
    // Survivors come last, so this list is one longer than SceneCount().
    scenes.push_back(world.survivors.get());
    return scenes;
}

namespace detail {
std::vector<std::shared_ptr<Component>> ActiveComponents() {
    // The result is a snapshot of shared pointers, so a caller can walk it while objects are being
    // destroyed or created.
    std::vector<std::shared_ptr<Component>> components;
    for (Scene* scene : SceneManager::AllScenes()) {
        for (const auto& root : scene->m_roots) root->CollectComponents(components, false);
    }
    // Components already marked destroyed can still hang in the trees, so they are filtered out
    // here.
    std::erase_if(components, [](const auto& component) { return component->IsDestroyed(); });
    return components;
}
}  // namespace detail

}  // namespace platform


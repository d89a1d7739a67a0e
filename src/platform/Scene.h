#pragma once
// Scenes and the scene manager: the loaded scenes own their root game
// objects; loading a scene singly destroys the objects of the scenes before
// it, except those kept by DontDestroyOnLoad. What a scene holds comes from
// the builder registered for its name (the build list), or else from the
// scene of that name in a loaded asset bundle (its root objects are cloned
// into it); any other name loads as an empty scene.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"

namespace platform {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A reference to a Scene stays valid while the scene is loaded.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return m_strName; }
    // Position in the build list; -1 for a scene outside it.
    int BuildIndex() const { return m_nBuildIndex; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class GameObject;
    friend class SceneManager;
    friend std::vector<std::shared_ptr<Component>> detail::ActiveComponents();

    Scene(std::string name, int buildIndex);
    void AddRoot(std::shared_ptr<GameObject> root);
    std::shared_ptr<GameObject> RemoveRoot(const GameObject* root);
    // Marks every root for destruction and hands them to the destroy queue.
    void Unload();

    std::string m_strName;
    int m_nBuildIndex;
    std::vector<std::shared_ptr<GameObject>> m_roots;
};

class SceneManager {
public:
    // Fills a freshly loaded scene (it is already the active scene).
    using SceneBuilder = std::function<void(Scene& scene)>;

    // Adds a scene to the build list, or replaces the builder of a listed
    // name; returns its build index.
    static int AddToBuild(const std::string& name, SceneBuilder builder);

    // Where new root game objects go.
    static Scene& GetActiveScene();
    static void SetActiveScene(Scene& scene);
    // Loaded scenes in load order, without the survivors' scene.
    static int SceneCount();
    static Scene& GetSceneAt(int index);
    // A loaded scene by name; null when none.
    static Scene* GetSceneByName(const std::string& name);

    // Loads at once. Single: the new scene becomes active and the objects of
    // the scenes before it are destroyed at the end of the frame; Additive:
    // it joins the loaded scenes. An index outside the build list logs an
    // error and returns false.
    static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

    // Raised after a scene was loaded and built.
    using SceneLoadedEvent = Event<Scene&, LoadSceneMode>;
    static SceneLoadedEvent& SceneLoaded();

    // Moves a root game object (with its children) into `scene`; a detached
    // one (GameObject::CreateDetached) comes to life there and its
    // components wake.
    static void MoveGameObjectToScene(GameObject* gameObject, Scene& scene);

    // Destroys every game object of every scene now (OnDestroy runs) and
    // starts again with one empty scene; the build list stays. The player
    // calls it when it ends.
    static void Reset();

private:
    friend class Object;
    friend class GameObject;
    friend std::vector<std::shared_ptr<Component>> detail::ActiveComponents();

    struct World;
    static World& Get();
    static bool Load(const std::string& name, int buildIndex, SceneBuilder builder, LoadSceneMode mode);
    // The scene of the objects that survive scene loads.
    static Scene& Survivors();
    // Loaded scenes, then the survivors' scene.
    static std::vector<Scene*> AllScenes();
};

}  // namespace platform

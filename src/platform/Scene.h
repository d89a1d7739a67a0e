#pragma once
// Scenes and the scene manager: the loaded scenes own their root game
// objects; loading a scene singly destroys the objects of the scenes before
// it, except those kept by DontDestroyOnLoad. What a scene holds comes from
// the builder registered for its path (the build list), or else from the
// scene of that name in a loaded asset bundle (its root objects are cloned
// into it); any other name loads as an empty scene.
//
// Asynchronous loads and unloads are queued and run in order, one step of
// the frame (the frame tasks) after the call: a load waits there while its
// scene activation is held back, and the operations behind it wait too.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Event.h"
#include "platform/Object.h"

namespace platform {

class GameObject;

enum class LoadSceneMode { Single, Additive };
// Scenes here embed no objects of their own (their contents are clones), so
// both options unload the same: the scene's game objects.
enum class UnloadSceneOptions { None, UnloadAllEmbeddedSceneObjects };

// A reference to a Scene stays valid while the scene is loaded.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // The file name of the path without its extension (a bundle's scene:
    // the name it carries).
    const std::string& Name() const { return m_strName; }
    // The build list's path, or the bundle's entry name (a lower-case
    // project path), or the name asked for.
    const std::string& Path() const { return m_strPath; }
    // Position in the build list; -1 for a scene outside it.
    int BuildIndex() const { return m_nBuildIndex; }
    // Unique for the run; finds the scene while it is loaded.
    int Handle() const { return m_nHandle; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class GameObject;
    friend class SceneManager;
    friend std::vector<std::shared_ptr<Component>> detail::ActiveComponents();

    Scene(std::string path, std::string name, int buildIndex);
    void AddRoot(std::shared_ptr<GameObject> root);
    std::shared_ptr<GameObject> RemoveRoot(const GameObject* root);
    // Marks every root for destruction and hands them to the destroy queue.
    void Unload();

    std::string m_strPath;
    std::string m_strName;
    int m_nBuildIndex;
    int m_nHandle;
    std::vector<std::shared_ptr<GameObject>> m_roots;
};

// A queued scene load. It stops at progress 0.9 while allowSceneActivation
// is false and completes once the scene is loaded (after SceneLoaded).
class AsyncSceneLoad : public AsyncOperation {
public:
    bool allowSceneActivation() const { return m_bAllowSceneActivation; }
    void allowSceneActivation(bool allow) { m_bAllowSceneActivation = allow; }

private:
    friend class SceneManager;
    bool m_bAllowSceneActivation = true;
};

class SceneManager {
public:
    // Fills a freshly loaded scene (it is already the active scene).
    using SceneBuilder = std::function<void(Scene& scene)>;

    // Adds a scene to the build list under its path ("Assets/Scenes/Login.unity",
    // or a bare name), or replaces the builder of a listed path; returns
    // its build index.
    static int AddToBuild(const std::string& path, SceneBuilder builder);
    static int SceneCountInBuildSettings();
    // The listed path; empty outside the list.
    static std::string GetScenePathByBuildIndex(int buildIndex);
    // The index of the listed path (compared exactly); -1 when not listed.
    static int GetBuildIndexByScenePath(const std::string& path);

    // Where new root game objects go.
    static Scene& GetActiveScene();
    static void SetActiveScene(Scene& scene);
    // Loaded scenes in load order, without the survivors' scene.
    static int SceneCount();
    static Scene& GetSceneAt(int index);
    // A loaded scene by name; null when none.
    static Scene* GetSceneByName(const std::string& name);
    // The loaded scene of that handle; null once it is unloaded.
    static Scene* GetSceneByHandle(int handle);

    // Loads at once. Single: the new scene becomes active and the scenes
    // before it are unloaded (SceneUnloaded for each; their objects are
    // destroyed at the end of the frame); Additive: it joins the loaded
    // scenes. A name finds a build entry by path, by path without extension
    // or by scene name, else a scene of a loaded bundle. An index outside
    // the build list logs an error and returns false.
    static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // The same load, queued (see the file comment). What the name finds is
    // settled now. Null, with the error above, for an index outside the list.
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Queues the unload of a loaded scene: its objects are destroyed, then
    // SceneUnloaded runs and the operation completes. When it was the last
    // loaded scene an empty one takes its place; when it was the active one
    // the first loaded scene becomes active. Null, with an error, for a
    // scene that is not loaded.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene,
                                                            UnloadSceneOptions options = UnloadSceneOptions::None);

    // Raised after a scene was loaded and built.
    using SceneLoadedEvent = Event<Scene&, LoadSceneMode>;
    static SceneLoadedEvent& SceneLoaded();
    // Raised while an unloaded scene is still readable, after its objects
    // were marked for destruction; the scene is gone once handlers return.
    using SceneUnloadedEvent = Event<Scene&>;
    static SceneUnloadedEvent& SceneUnloaded();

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
    struct Source;
    struct Pending;
    static World& Get();
    // What a name or an index loads; none (with the error) for a bad index.
    static Source Find(const std::string& name);
    static std::optional<Source> Find(int buildIndex);
    static void Load(const Source& source, LoadSceneMode mode);
    static std::shared_ptr<AsyncSceneLoad> Enqueue(const Source& source, LoadSceneMode mode);
    // Removes a loaded scene: its objects marked, SceneUnloaded raised.
    static void Remove(Scene& scene);
    // Runs the queued operations that may run (a frame task).
    static void RunPending();
    // The scene of the objects that survive scene loads.
    static Scene& Survivors();
    // Loaded scenes, then the survivors' scene.
    static std::vector<Scene*> AllScenes();
};

}  // namespace platform

/*
 * Checks how scenes are loaded, unloaded and replaced, and what becomes of the objects in them.
 * Tests register builder callbacks under a scene name, and loading that scene runs the builder,
 * whose new objects land in it. Direct loads switch scenes at once, while asynchronous loads and
 * unloads wait for a frame. Destroyed objects are marked first and get their OnDestroy at the end
 * of a frame, so many checks come in pairs around a call to Frames.
 */
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace platform::test {
namespace {

// Counts OnDestroy calls into a shared counter.
class Marker : public Component {
public:
    // Without a counter the component serves merely as something to search for.
    explicit Marker(int* destroyed = nullptr) : m_destroyed(destroyed) {}

protected:
    void OnDestroy() override {
        if (m_destroyed) ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

// Loads another scene from its own Update, unloading the scene it lives in.
class Loader : public Component {
protected:
    // The load happens while the frame is still updating this object, so its memory must last
    // beyond the call.
    void Update() override { SceneManager::LoadScene("Elsewhere"); }
};

class SceneManagerTest : public PlayerTest {
protected:
    int destroyed = 0;
};

TEST_F(SceneManagerTest, SingleLoadDestroysAllButTheSurvivors) {
    const int levelIndex = SceneManager::AddToBuild("Level", [](Scene&) {
        GameObject::Create("LevelObject")->AddComponent<Marker>();
    });
    std::vector<std::string> loaded;
    // The handler refers to a local vector, so it has to be removed before the test returns. The
    // same holds for the other handlers here.
    const auto handle = SceneManager::SceneLoaded().Add(
        [&](Scene& scene, LoadSceneMode) { loaded.push_back(scene.Name()); });

    GameObject* old = GameObject::Create("Old");
    old->AddComponent<Marker>(&destroyed);
    GameObject* survivor = GameObject::Create("Survivor");
    // Passing a component keeps its whole game object.
    Object::DontDestroyOnLoad(survivor->AddComponent<Marker>(&destroyed));
    const auto weakOld = WeakRef(old);

    ASSERT_TRUE(SceneManager::LoadScene("Level"));
    SceneManager::SceneLoaded().Remove(handle);
    EXPECT_EQ(loaded, std::vector<std::string>{"Level"});
    Scene& active = SceneManager::GetActiveScene();
    EXPECT_EQ(active.Name(), "Level");
    EXPECT_EQ(active.BuildIndex(), levelIndex);
    ASSERT_EQ(active.RootCount(), 1);
    EXPECT_EQ(active.GetRootGameObjects().front()->Name(), "LevelObject");
    // The pointer is still readable because the object is only marked; after the next frame
    // weakOld has to be asked instead.
    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_EQ(destroyed, 0);  // OnDestroy waits for the end of the frame

    Frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weakOld.expired());
    EXPECT_FALSE(survivor->IsDestroyed());
    EXPECT_EQ(survivor->GetScene()->Name(), "DontDestroyOnLoad");
    // The scene that holds the survivors is not included in the count.
    EXPECT_EQ(SceneManager::SceneCount(), 1);

    // Objects of the active scene come before the survivors.
    const auto markers = Object::FindObjectsOfType<Marker>();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->Name(), "LevelObject");
    EXPECT_EQ(markers[1]->Name(), "Survivor");
}

TEST_F(SceneManagerTest, FindObjectsOfTypeSkipsInactiveAndDestroyed) {
    GameObject::Create("a")->AddComponent<Marker>();
    GameObject* inactive = GameObject::Create("b");
    inactive->AddComponent<Marker>();
    inactive->SetActive(false);
    GameObject* gone = GameObject::Create("c");
    gone->AddComponent<Marker>();
    Object::Destroy(gone);

    const auto markers = Object::FindObjectsOfType<Marker>();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->Name(), "a");
    EXPECT_EQ(Object::FindObjectOfType<Marker>(), markers[0]);
    // Each game object brings its own Transform. Three were created, but the inactive and the
    // destroyed one are skipped, which leaves one.
    EXPECT_EQ(Object::FindObjectsOfType<Transform>().size(), 1u);
}

TEST_F(SceneManagerTest, AdditiveLoadKeepsObjectsAndTheActiveScene) {
    GameObject* kept = GameObject::Create("Kept");
    Scene& first = SceneManager::GetActiveScene();
    SceneManager::AddToBuild("Extra", [](Scene&) { GameObject::Create("ExtraObject"); });

    ASSERT_TRUE(SceneManager::LoadScene("Extra", LoadSceneMode::Additive));
    EXPECT_EQ(SceneManager::SceneCount(), 2);
    // Compared by address: an additive load leaves the same scene active and does not move it.
    EXPECT_EQ(&SceneManager::GetActiveScene(), &first);
    Scene* extra = SceneManager::GetSceneByName("Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->RootCount(), 1);  // the builder's object went into its own scene
    Frames(1);
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(GameObject::Find("ExtraObject")->GetScene(), extra);
}

TEST_F(SceneManagerTest, UnknownBuildIndexAndChildSurvivorsAreRefused) {
    EXPECT_FALSE(SceneManager::LoadScene(1000));
    EXPECT_TRUE(m_log.Has(LogType::Error, "build index 1000"));

    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->SetParent(parent);
    // Only root objects can be kept. The child gets a warning and stays in the active scene.
    Object::DontDestroyOnLoad(child);
    EXPECT_EQ(m_log.Count(LogType::Warning), 1);
    EXPECT_EQ(child->GetScene(), &SceneManager::GetActiveScene());
}

TEST_F(SceneManagerTest, LoadingFromInsideTheUnloadedSceneIsSafe) {
    GameObject* loader = GameObject::Create("Loader");
    loader->AddComponent<Loader>();
    loader->AddComponent<Marker>(&destroyed);
    const auto weakLoader = WeakRef(loader);
    // The object's update, the scene switch and the clean-up all fall into this one frame, and
    // OnDestroy must have run exactly once by its end.
    Frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weakLoader.expired());
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Elsewhere");
    // The test has not added this scene to the build. It is loaded by name all the same and
    // reports -1 as its index.
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), -1);
}

TEST_F(SceneManagerTest, AsyncLoadsRunInOrderAFrameLaterAndWaitForActivation) {
    // Registered by its whole path, the scene answers to the bare name AsyncLevel when loaded or
    // looked up by name.
    const int index = SceneManager::AddToBuild("Assets/Scenes/AsyncLevel.unity", [](Scene&) {
        GameObject::Create("AsyncObject");
    });
    EXPECT_EQ(SceneManager::GetBuildIndexByScenePath("Assets/Scenes/AsyncLevel.unity"), index);
    EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(index), "Assets/Scenes/AsyncLevel.unity");
    EXPECT_EQ(SceneManager::GetBuildIndexByScenePath("AsyncLevel"), -1) << "only the whole path";
    std::vector<std::string> loaded;
    const auto handle = SceneManager::SceneLoaded().Add([&](Scene& scene, LoadSceneMode) {
        loaded.push_back(scene.Path());
    });

    const auto first = SceneManager::LoadSceneAsync("AsyncLevel", LoadSceneMode::Additive);
    const auto second = SceneManager::LoadSceneAsync("Extra2", LoadSceneMode::Additive);
    ASSERT_NE(first, nullptr);
    // Holding activation lets the load advance to 0.9 and no further.
    first->allowSceneActivation(false);
    EXPECT_FALSE(first->IsDone());
    Frames(2);
    EXPECT_FALSE(first->IsDone());
    EXPECT_FLOAT_EQ(first->Progress(), 0.9f);
    EXPECT_FALSE(second->IsDone()) << "it waits behind the held load";
    EXPECT_TRUE(loaded.empty());

    first->allowSceneActivation(true);
    // One frame is enough for both: the released load finishes first and the one queued behind it
    // follows.
    Frames(1);
    SceneManager::SceneLoaded().Remove(handle);
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    // A scene that was not registered has the name it was loaded by as its path.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Assets/Scenes/AsyncLevel.unity", "Extra2"}));
    Scene* level = SceneManager::GetSceneByName("AsyncLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->BuildIndex(), index);
    EXPECT_EQ(SceneManager::GetSceneByHandle(level->Handle()), level);
    EXPECT_EQ(GameObject::Find("AsyncObject")->GetScene(), level);
    // An unknown index gives no operation to wait on, so callers have to check for null.
    EXPECT_EQ(SceneManager::LoadSceneAsync(1000), nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Error, "build index 1000"));
}

TEST_F(SceneManagerTest, UnloadingRaisesTheUnloadedEventAndTheLastSceneGivesWayToAnEmptyOne) {
    std::vector<std::string> unloaded;
    const auto handle = SceneManager::SceneUnloaded().Add([&](Scene& scene) { unloaded.push_back(scene.Name()); });
    Scene& first = SceneManager::GetActiveScene();
    SceneManager::AddToBuild("Extra", [](Scene&) { GameObject::Create("ExtraObject")->AddComponent<Marker>(); });
    ASSERT_TRUE(SceneManager::LoadScene("Extra", LoadSceneMode::Additive));
    Scene* extra = SceneManager::GetSceneByName("Extra");
    // Copied now because the scene is gone after the unload and extra must not be used then. The
    // handle can still be looked up and gives null.
    const int extraHandle = extra->Handle();
    const auto weakObject = WeakRef(GameObject::Find("ExtraObject"));

    const auto unload = SceneManager::UnloadSceneAsync(*extra, UnloadSceneOptions::UnloadAllEmbeddedSceneObjects);
    ASSERT_NE(unload, nullptr);
    // Asking for the unload changes nothing yet; the scene goes in the next frame.
    EXPECT_FALSE(unload->IsDone());
    Frames(1);
    EXPECT_TRUE(unload->IsDone());
    EXPECT_EQ(unloaded, std::vector<std::string>{"Extra"});
    EXPECT_EQ(SceneManager::GetSceneByHandle(extraHandle), nullptr);
    EXPECT_TRUE(weakObject.expired());
    EXPECT_EQ(SceneManager::SceneCount(), 1);

    const int firstHandle = first.Handle();
    // This is the last scene. A fresh empty one takes its place, so there is an active scene at
    // any time and the count stays at 1.
    SceneManager::UnloadSceneAsync(first);
    Frames(1);
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneByHandle(firstHandle), nullptr);
    EXPECT_NE(SceneManager::GetActiveScene().Handle(), firstHandle) << "a new empty scene";

    ASSERT_TRUE(SceneManager::LoadScene("Extra"));
    SceneManager::SceneUnloaded().Remove(handle);
    // The three are Extra, the first scene and the empty scene that the single load has just
    // replaced. The last event is raised inside LoadScene, so the handler could already be
    // removed.
    EXPECT_EQ(unloaded.size(), 3u) << "a single load unloads the scenes it replaces";
}

// Uses no fixture because the player's end is what is tested. No frame runs, so its destruction
// alone has to call OnDestroy, also for the object kept across loads.
TEST(SceneManagerReset, EndingThePlayerDestroysEverything) {
    LogCapture log;
    int destroyed = 0;
    {
        Player player(std::make_unique<ManualClock>());
        GameObject::Create("a")->AddComponent<Marker>(&destroyed);
        Object::DontDestroyOnLoad(GameObject::Create("b")->AddComponent<Marker>(&destroyed));
    }
    EXPECT_EQ(destroyed, 2);
    // The scene manager can still be asked without a player and answers with an empty scene.
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 0);
    EXPECT_EQ(Object::FindObjectOfType<Transform>(), nullptr);
}

}  // namespace
}  // namespace platform::test

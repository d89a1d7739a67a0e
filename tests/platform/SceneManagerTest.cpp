#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace platform::test {
namespace {

// Counts OnDestroy calls into a shared counter.
class Marker : public Component {
public:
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
    const auto handle = SceneManager::SceneLoaded().Add(
        [&](Scene& scene, LoadSceneMode) { loaded.push_back(scene.Name()); });

    GameObject* old = GameObject::Create("Old");
    old->AddComponent<Marker>(&destroyed);
    GameObject* survivor = GameObject::Create("Survivor");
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
    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_EQ(destroyed, 0);  // OnDestroy waits for the end of the frame

    Frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weakOld.expired());
    EXPECT_FALSE(survivor->IsDestroyed());
    EXPECT_EQ(survivor->GetScene()->Name(), "DontDestroyOnLoad");
    EXPECT_EQ(SceneManager::SceneCount(), 1);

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
    EXPECT_EQ(Object::FindObjectsOfType<Transform>().size(), 1u);
}

TEST_F(SceneManagerTest, AdditiveLoadKeepsObjectsAndTheActiveScene) {
    GameObject* kept = GameObject::Create("Kept");
    Scene& first = SceneManager::GetActiveScene();
    SceneManager::AddToBuild("Extra", [](Scene&) { GameObject::Create("ExtraObject"); });

    ASSERT_TRUE(SceneManager::LoadScene("Extra", LoadSceneMode::Additive));
    EXPECT_EQ(SceneManager::SceneCount(), 2);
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
    Object::DontDestroyOnLoad(child);
    EXPECT_EQ(m_log.Count(LogType::Warning), 1);
    EXPECT_EQ(child->GetScene(), &SceneManager::GetActiveScene());
}

TEST_F(SceneManagerTest, LoadingFromInsideTheUnloadedSceneIsSafe) {
    GameObject* loader = GameObject::Create("Loader");
    loader->AddComponent<Loader>();
    loader->AddComponent<Marker>(&destroyed);
    const auto weakLoader = WeakRef(loader);
    Frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weakLoader.expired());
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Elsewhere");
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), -1);
}

TEST(SceneManagerReset, EndingThePlayerDestroysEverything) {
    LogCapture log;
    int destroyed = 0;
    {
        Player player(std::make_unique<ManualClock>());
        GameObject::Create("a")->AddComponent<Marker>(&destroyed);
        Object::DontDestroyOnLoad(GameObject::Create("b")->AddComponent<Marker>(&destroyed));
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 0);
    EXPECT_EQ(Object::FindObjectOfType<Transform>(), nullptr);
}

}  // namespace
}  // namespace platform::test

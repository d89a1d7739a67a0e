/*
 * Checks when plain and component singletons are made, initialized and torn down, and how child
 * nodes are found or made by path. Two small singletons append their hook calls to one shared
 * list, so a test can compare the exact order of events. The component singleton runs against real
 * game objects, and its tests step a frame where a scene load or a destruction has to take effect
 * before the check. The last test stands outside the fixture and expects destruction with no frame
 * at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorrinFixture.h"
#include "korrin/EngineComponentExtention.h"
#include "korrin/Singleton.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace korrintest {
namespace {

using Korrin::Common::Singleton;
using Korrin::Common::SingletonComponent;
using Korrin::Common::Singletons;
using Korrin::Extention::EngineComponentExtention;

std::vector<std::string> g_calls;

class Manager : public Singleton<Manager> {
public:
    // Logged apart from Initialize, so the list shows that the constructor has run before the
    // hook.
    Manager() { g_calls.push_back("construct"); }

protected:
    void Initialize() override { g_calls.push_back("init"); }
    void UnInitialize() override { g_calls.push_back("uninit"); }
};

class Service : public SingletonComponent<Service> {
protected:
    void Initialize() override { g_calls.push_back("service init"); }
    void UnInitialize() override { g_calls.push_back("service uninit"); }
};

// Has no state: the lookups below find it by type and compare pointers.
class Marker : public platform::Component {};

class SingletonTest : public KorrinTest {
protected:
    // Runs before the test body, so entries an earlier test left, even during its teardown, cannot
    // enter a comparison of the whole list.
    SingletonTest() { g_calls.clear(); }
};

TEST_F(SingletonTest, APlainSingletonIsMadeOnFirstUseAndDroppedByDestroy) {
    Manager& first = Manager::Instance();
    EXPECT_EQ(&Manager::Instance(), &first);
    EXPECT_TRUE(Manager::Inited());
    Manager::Destroy();
    // A second Destroy does nothing: the list below holds one "uninit" between the two
    // constructions.
    Manager::Destroy();
    EXPECT_FALSE(Manager::Inited());
    // Makes a new object, constructed and initialized again; `first` is not the current instance
    // from here on.
    Manager::Instance();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"construct", "init", "uninit", "construct", "init"}));
    Singletons::DestroyAll();
    EXPECT_FALSE(Manager::Inited());
    EXPECT_EQ(g_calls.back(), "uninit");
}

TEST_F(SingletonTest, AComponentSingletonGetsAHostOfItsOwnThatSurvivesSceneLoads) {
    Service* service = Service::Instance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(Service::Instance(), service);
    EXPECT_EQ(service->GetGameObject()->Name(), "[Service]");
    platform::SceneManager::AddToBuild("Other", [](platform::Scene&) {});
    platform::SceneManager::LoadScene("Other");
    Frames(1);
    // Asks Live, which makes nothing; Instance would create a replacement and hide a lost service.
    EXPECT_EQ(Service::Live(), service);
    // Fetched before Destroy, since the service cannot be asked for its host afterwards.
    platform::GameObject* host = service->GetGameObject();
    Service::Destroy();
    EXPECT_EQ(Service::Live(), nullptr);
    EXPECT_TRUE(host->IsDestroyed()) << "the host it made goes with it";
    Frames(1);
    // Still a single "service uninit" after the frame: Destroy and the end of the host do not each
    // call the hook.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"service init", "service uninit"}));
}

// Create puts the given host under the given parent. As the singleton did not make that host,
// Destroy removes only its component.
TEST_F(SingletonTest, OnAGivenHostOnlyTheComponentGoes) {
    platform::GameObject* parent = platform::GameObject::Create("parent");
    platform::GameObject* host = platform::GameObject::Create("host");
    Service* service = Service::Create(parent->GetTransform(), host);
    EXPECT_EQ(service->GetGameObject(), host);
    EXPECT_EQ(host->Parent(), parent);
    Service::Destroy();
    // Gives a deferred destruction time to show before the host is checked.
    Frames(1);
    EXPECT_FALSE(host->IsDestroyed());
    EXPECT_EQ(host->GetComponent<Service>(), nullptr);
}

TEST_F(SingletonTest, AComponentAddedByHandRegistersItself) {
    platform::GameObject* host = platform::GameObject::Create("by hand");
    Service* added = host->AddComponent<Service>();
    EXPECT_EQ(Service::Live(), added);
    EXPECT_TRUE(Service::Inited());
    EXPECT_EQ(Service::Instance(), added);
}

TEST_F(SingletonTest, ADestroyedInstanceIsForgottenSoTheNextOneInitializesAgain) {
    Service* first = Service::Instance();
    // Goes round Service::Destroy, so the component's own end has to run UnInitialize and clear
    // the registration.
    platform::Object::Destroy(first->GetGameObject());
    Frames(1);
    EXPECT_FALSE(Service::Inited());
    Service* second = Service::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Service::Inited());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"service init", "service uninit", "service init"}));
}

TEST_F(SingletonTest, RequireChildMakesTheMissingNodesOfAPathOnce) {
    platform::GameObject* root = platform::GameObject::Create("root");
    platform::Transform* b = EngineComponentExtention::RequireChild(root->GetTransform(), "a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetGameObject()->Name(), "b");
    EXPECT_EQ(root->FindChild("a/b"), b->GetGameObject());
    EXPECT_EQ(EngineComponentExtention::RequireChild(root->GetTransform(), "a/b"), b);
    // An empty path names the starting node itself and makes nothing.
    EXPECT_EQ(EngineComponentExtention::RequireChild(root->GetTransform(), ""), root->GetTransform());
    EXPECT_EQ(root->ChildCount(), 1);
    // Reuses the existing "a" and adds only "c" beside "b", then puts the Marker on "c".
    Marker* marker = EngineComponentExtention::RequireComponentInChild<Marker>(root->GetTransform(), "a/c");
    EXPECT_EQ(EngineComponentExtention::FindComponentInChild<Marker>(root, "a/c"), marker);
    EXPECT_EQ(EngineComponentExtention::FindComponentInChild<Marker>(root, "a/b"), nullptr);
    // The direct children of "a" are "b" and "c"; only "c" carries a Marker, so the list has one
    // entry.
    EXPECT_EQ(EngineComponentExtention::GetComponentsInTopChildren<Marker>(root->FindChild("a")->GetTransform()),
              std::vector<Marker*>{marker});
}

TEST(EngineComponentExtentionWithoutPlayer, DestroysAtOnce) {
    struct Watched : platform::Component {
        bool* destroyed = nullptr;
        void OnDestroy() override { *destroyed = true; }
    };
    bool destroyed = false;
    platform::GameObject* go = platform::GameObject::Create("no player");
    // The flag lives in the test, so it can still be read once the component is gone.
    go->AddComponent<Watched>()->destroyed = &destroyed;
    EngineComponentExtention::Destroy(go);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(platform::GameObject::Find("no player"), nullptr);
    // No fixture cleans up here, so the test resets the scenes itself.
    platform::SceneManager::Reset();
}

}  // namespace
}  // namespace korrintest

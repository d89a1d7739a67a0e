/*
 * Drives the object model frame by frame and compares what it did with an expected record. Small
 * components append their engine calls to a shared journal, and calls made before the first
 * Frames() carry frame 0. Exceptions and refused operations are checked through the captured
 * console in m_log instead. Most tests build a small hierarchy, step the manual clock, then read
 * the journal, weak references or transforms. The order of setup matters, because Awake runs
 * inside AddComponent on an active object while Start waits for a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "PlayerFixture.h"
#include "platform/GameObject.h"
#include "platform/LayerMask.h"
#include "platform/Scene.h"

namespace platform::test {
namespace {

using Journal = std::vector<std::string>;

// Notes each engine call as "<object>.<call>@<frame>".
class Recorder : public Component {
public:
    // The default of -1 matches no frame count, so such a recorder does not destroy its object.
    explicit Recorder(Journal* journal, int destroyAtFrame = -1)
        : m_journal(journal), m_nDestroyAtFrame(destroyAtFrame) {}

protected:
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // Runs after the Update note, so the last Update is in the journal. Destroy only marks the
        // object here; OnDestroy follows at the end of the same frame.
        if (Time::FrameCount() == m_nDestroyAtFrame) Destroy(GetGameObject());
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Name() on a component gives the name of its object, which is why entries start with "p." or
    // "c.".
    void Note(const char* call) { m_journal->push_back(Name() + "." + call + "@" + std::to_string(Time::FrameCount())); }

    // Not owned. OnDestroy still writes through it, so the journal must outlive the component.
    Journal* m_journal;
    int m_nDestroyAtFrame;
};

// Adds a Recorder to its own object in the first Update.
class Spawner : public Component {
public:
    explicit Spawner(Journal* journal) : m_journal(journal) {}

protected:
    void Update() override {
        // The new component's Awake runs inside this call, in the middle of the Update pass. The
        // flag keeps the second frame from adding another Recorder.
        if (!m_bSpawned) GetGameObject()->AddComponent<Recorder>(m_journal);
        m_bSpawned = true;
    }

private:
    Journal* m_journal;
    bool m_bSpawned = false;
};

// Throws from four callbacks and leaves LateUpdate alone, so one full life of this component gives
// four exceptions.
class Thrower : public Component {
protected:
    void Awake() override { throw std::runtime_error("awake failed"); }
    void Start() override { throw std::runtime_error("start failed"); }
    void Update() override { throw std::runtime_error("update failed"); }
    void OnDestroy() override { throw std::runtime_error("destroy failed"); }
};

class Receiver : public Component {
public:
    std::vector<std::string> m_received;

protected:
    // Registering in Awake means the handlers exist as soon as AddComponent returns on an active
    // object, without a frame being run.
    void Awake() override {
        RegisterMessage("OnSDKInit", [this](const std::string& text) { m_received.push_back(text); });
        RegisterMessage("Fail", [](const std::string&) { throw std::runtime_error("handler failed"); });
    }
};

class GameObjectTest : public PlayerTest {
protected:
    // A fixture member rather than a local of each test, so it is still there when TearDown
    // destroys the remaining objects and their OnDestroy writes to it.
    Journal journal;
};

TEST_F(GameObjectTest, LifecycleRunsInEngineOrderAndDestroysChildrenAtEndOfFrame) {
    GameObject* parent = GameObject::Create("p");
    parent->AddComponent<Recorder>(&journal, 2);
    GameObject* child = GameObject::Create("c");
    child->SetParent(parent);
    child->AddComponent<Recorder>(&journal);
    const auto weakChild = WeakRef(child);

    // Frame 1 gives both recorders their Start, Update and LateUpdate; p only acts on its destroy
    // frame, 2, in the next one.
    Frames(1);
    m_clock->Advance(0.25);
    m_player.RunFrame();  // p destroys itself (and c) in Update
    EXPECT_TRUE(weakChild.expired());
    // A further frame shows that nothing of p or c runs after they are gone.
    Frames(1);

    // Each phase finishes for all objects before the next begins: both Starts, both Updates, both
    // LateUpdates. In frame 2, p's Destroy takes effect for callbacks at once, so c.Update@2 and
    // both LateUpdate@2 entries are absent, and the parent's OnDestroy comes before the child's.
    const Journal expected{"p.Awake@0",      "c.Awake@0",      "p.Start@1",     "c.Start@1",
                           "p.Update@1",     "c.Update@1",     "p.LateUpdate@1", "c.LateUpdate@1",
                           "p.Update@2",     "p.OnDestroy@2",  "c.OnDestroy@2"};
    EXPECT_EQ(journal, expected);
}

TEST_F(GameObjectTest, DestroyedObjectReadsAsGoneThroughWeakRef) {
    GameObject* object = GameObject::Create("doomed");
    auto* transform = object->GetTransform();
    const auto weakObject = WeakRef(object);
    const auto weakTransform = WeakRef(transform);

    Object::Destroy(object);
    ASSERT_FALSE(weakObject.expired());  // freed at the end of the frame, not before
    EXPECT_TRUE(weakObject.lock()->IsDestroyed());
    // Marking the object marks its components as well, so a held transform reads as destroyed
    // before its memory goes.
    EXPECT_TRUE(weakTransform.lock()->IsDestroyed());
    Frames(1);
    EXPECT_TRUE(weakObject.expired());
    EXPECT_TRUE(weakTransform.expired());
    EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty());
}

TEST_F(GameObjectTest, ComponentAddedDuringUpdateStartsNextFrame) {
    GameObject::Create("s")->AddComponent<Spawner>(&journal);
    Frames(2);
    // Awake is stamped 1 because it runs inside the Spawner's Update. Start misses frame 1 and
    // comes in frame 2, ahead of the first Update.
    const Journal expected{"s.Awake@1", "s.Start@2", "s.Update@2", "s.LateUpdate@2"};
    EXPECT_EQ(journal, expected);
}

TEST_F(GameObjectTest, InactiveObjectsWaitForActivation) {
    GameObject* parent = GameObject::Create("p");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("c");
    // The child must be under the inactive parent before it gets its Recorder; otherwise Awake
    // would run at once and be stamped 0.
    child->SetParent(parent);
    child->AddComponent<Recorder>(&journal);
    GameObject* never = GameObject::Create("n");
    never->SetActive(false);
    never->AddComponent<Recorder>(&journal);
    Frames(1);
    EXPECT_TRUE(journal.empty());
    // The child's own flag stays on; only the parent's makes it inactive in the hierarchy.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    // Activation runs the child's delayed Awake immediately, while the frame count is still 1.
    // Start then waits for frame 2.
    parent->SetActive(true);
    Frames(1);
    Object::Destroy(never);  // never awake, so no OnDestroy
    Frames(1);
    const Journal expected{"c.Awake@1", "c.Start@2", "c.Update@2", "c.LateUpdate@2", "c.Update@3", "c.LateUpdate@3"};
    EXPECT_EQ(journal, expected);
}

TEST_F(GameObjectTest, ExceptionsAreLoggedAndTheFrameGoesOn) {
    GameObject* failing = GameObject::Create("f");
    failing->AddComponent<Thrower>();
    GameObject::Create("ok")->AddComponent<Recorder>(&journal);
    Frames(1);
    Object::Destroy(failing);
    Frames(1);
    // One each from Awake, Start, Update and OnDestroy. The object is already marked when frame 2
    // runs, so its Update does not throw a second time.
    EXPECT_EQ(m_log.Count(LogType::Exception), 4);
    EXPECT_TRUE(m_log.Has(LogType::Exception, "destroy failed"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ok.Update@2"), 1);
}

TEST_F(GameObjectTest, FindByPath) {
    GameObject* ui = GameObject::Create("UI");
    GameObject* panel = GameObject::Create("Panel");
    panel->SetParent(ui);
    GameObject* button = GameObject::Create("Button");
    button->SetParent(panel);
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    GameObject* hiddenChild = GameObject::Create("Child");
    hiddenChild->SetParent(hidden);

    struct Case {
        const char* path;
        GameObject* expected;
    };
    // A path without a leading slash may start at any depth, so "Button" and "Panel/Button" are
    // found below UI. A leading slash ties the first name to a root, so "/Panel" fails. Find also
    // skips Hidden and everything under it because Hidden is inactive, and a doubled slash matches
    // nothing.
    const Case global[] = {
        {"UI", ui},           {"Panel/Button", button}, {"/UI/Panel", panel}, {"/Panel", nullptr},
        {"Button", button},   {"Hidden", nullptr},      {"Child", nullptr},   {"", nullptr},
        {"UI//Panel", nullptr}, {"UI/Missing", nullptr},
    };
    for (const auto& c : global) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GameObject::Find(c.path), c.expected);
    }
    // The path is relative to ui, so its first name has to be a direct child.
    EXPECT_EQ(ui->FindChild("Panel/Button"), button);
    EXPECT_EQ(ui->FindChild("Button"), nullptr);  // not a direct child
    EXPECT_EQ(hidden->FindChild("Child"), hiddenChild);  // inactive objects are found below an object
    EXPECT_EQ(ui->GetChild(0), panel);
    // An index past the last child gives null.
    EXPECT_EQ(ui->GetChild(1), nullptr);
}

TEST_F(GameObjectTest, SetParentKeepsWorldPlacementAndRefusesCycles) {
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform()->SetPosition({10, 0, 0});
    parent->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* kept = GameObject::Create("kept");
    kept->GetTransform()->SetPosition({0, 0, 5});
    GameObject* local = GameObject::Create("local");
    local->GetTransform()->SetPosition({0, 0, 5});

    kept->SetParent(parent);
    // Without keeping the world placement, (0, 0, 5) becomes an offset in the parent's space. The
    // yaw of 90 turns it into (5, 0, 0), and the parent's x of 10 makes 15.
    local->SetParent(parent, false);
    // To stay in place, the kept object's local position has become (-5, 0, -10). The comparison
    // works despite rounding because Vector3 equality has a tolerance.
    EXPECT_EQ(kept->GetTransform()->Position(), (Vector3{0, 0, 5}));
    EXPECT_EQ(local->GetTransform()->Position(), (Vector3{15, 0, 0}));
    EXPECT_EQ(local->GetTransform()->Forward(), Vector3::Right());
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 1);

    // kept is a child of parent, so this would close a loop. It is refused with one logged error
    // and parent stays a root.
    parent->SetParent(kept);
    EXPECT_EQ(parent->Parent(), nullptr);
    EXPECT_EQ(m_log.Count(LogType::Error), 1);

    kept->SetParent(nullptr);
    EXPECT_EQ(kept->GetTransform()->Position(), (Vector3{0, 0, 5}));
    // The roots are now parent and kept; local is still a child.
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 2);
}

TEST_F(GameObjectTest, SetParentKeepsWorldScaleAndACollapsedAxisStaysFinite) {
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform()->SetLocalScale({2, 0, 4});
    GameObject* child = GameObject::Create("child");
    child->GetTransform()->SetLocalScale({1, 3, 2});

    child->SetParent(parent);
    // The collapsed axis cannot be kept; it reads 0, never NaN or infinity.
    EXPECT_EQ(child->GetTransform()->LocalScale(), (Vector3{0.5f, 0, 0.5f}));
    // Per axis this is the parent's scale times the local one: 2 * 0.5, 0 * 0 and 4 * 0.5. The
    // child's x and z are back at 1 and 2.
    EXPECT_EQ(child->GetTransform()->LossyScale(), (Vector3{1, 0, 2}));
    // Dividing by the scale gives 4 / 2 and 8 / 4, while the collapsed y axis yields 0 instead of
    // 7 / 0.
    EXPECT_EQ(parent->GetTransform()->InverseTransformPoint({4, 7, 8}), (Vector3{2, 0, 2}));
}

TEST_F(GameObjectTest, SendMessageReachesRegisteredHandlers) {
    GameObject* host = GameObject::Create("SDKHost");
    auto* receiver = host->AddComponent<Receiver>();

    EXPECT_TRUE(host->SendMessage("OnSDKInit", "ready"));
    EXPECT_EQ(receiver->m_received, std::vector<std::string>{"ready"});

    EXPECT_FALSE(host->SendMessage("OnMissing", "x"));
    EXPECT_TRUE(m_log.Has(LogType::Error, "SendMessage OnMissing has no receiver!"));

    // The result tells that a handler was found, not that it succeeded.
    EXPECT_TRUE(receiver->SendMessage("Fail"));  // the handler's exception is logged
    EXPECT_EQ(m_log.Count(LogType::Exception), 1);

    host->SetActive(false);
    EXPECT_FALSE(host->SendMessage("OnSDKInit", "late"));
    EXPECT_EQ(receiver->m_received.size(), 1u);
    EXPECT_EQ(m_log.Count(LogType::Error), 1);  // inactive objects drop messages quietly
}

TEST_F(GameObjectTest, LayersAndTags) {
    struct Case {
        int layer;
        const char* name;
    };
    // Slot 3 has no name, and -1 and 32 lie just outside the range of 0 to 31.
    const Case cases[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {3, ""},
                          {4, "Water"},   {5, "UI"},            {-1, ""},              {32, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
        if (*c.name) {
            EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
        }
    }
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Nothing"), -1);
    // The names of built-in layers cannot be replaced.
    EXPECT_FALSE(LayerMask::SetLayerName(5, "Mine"));
    ASSERT_TRUE(LayerMask::SetLayerName(8, "Hero"));
    EXPECT_EQ(LayerMask::NameToLayer("Hero"), 8);
    // Layer names are static state, so the slot is cleared for the tests that follow.
    LayerMask::SetLayerName(8, "");

    GameObject* object = GameObject::Create();
    EXPECT_EQ(object->Name(), "New Game Object");
    object->SetLayer(LayerMask::NameToLayer("UI"));
    object->SetLayer(32);
    EXPECT_EQ(object->Layer(), 5);
    // The single error comes from SetLayer(32), which leaves layer 5 in place. The lookups and the
    // refused rename above log none.
    EXPECT_EQ(m_log.Count(LogType::Error), 1);
    EXPECT_TRUE(object->CompareTag("Untagged"));
}

TEST_F(GameObjectTest, TransformCannotBeDestroyed) {
    GameObject* object = GameObject::Create("o");
    // Refused with an error, since an object cannot exist without its transform.
    Object::Destroy(object->GetTransform());
    Frames(1);
    EXPECT_FALSE(object->IsDestroyed());
    EXPECT_NE(object->GetTransform(), nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Error, "Destroying the transform component is not allowed."));
}

TEST_F(GameObjectTest, DestroyingOneComponentKeepsTheObject) {
    GameObject* object = GameObject::Create("o");
    auto* recorder = object->AddComponent<Recorder>(&journal);
    EXPECT_EQ(object->GetComponent<Recorder>(), recorder);
    Object::Destroy(recorder);
    Frames(1);
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    EXPECT_FALSE(object->IsDestroyed());
    // The recorder is marked before frame 1, so it gets neither Start nor Update, only OnDestroy
    // at the end of that frame.
    EXPECT_EQ(journal, (Journal{"o.Awake@0", "o.OnDestroy@1"}));
}

}  // namespace
}  // namespace platform::test

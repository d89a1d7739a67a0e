// Presses at screen points under a UI root that maps virtual pixels to the
// screen's own (1280 × 720): a point (x, y) from the bottom-left is the
// virtual point (x - 640, y - 360) below the root.

#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/Screen.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"
#include "ui/UIInput.h"
#include "ui/UIPanel.h"
#include "ui/UIRoot.h"
#include "ui/UISprite.h"
#include "ui/UITouch.h"

namespace ui::test {
namespace {

using platform::GameObject;
using platform::Vector3;

class UIInputTest : public UiTest {
protected:
    void SetUp() override {
        platform::Screen::SetSize(1280, 720);
        m_root = Make("UI Root");
        m_root->AddComponent<UIRoot>()->UpdateScale(false);
    }

    // An object at virtual (x, y) below `parent` (the root without one) with
    // a collider of `w` × `h` around it.
    GameObject* Collider(const std::string& name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        GameObject* object = Make(name, parent ? parent : m_root);
        object->GetTransform()->SetLocalPosition({x, y, 0.f});
        auto* collider = object->AddComponent<UIBoxCollider>();
        collider->size = {w, h, 0.f};
        return object;
    }

    // A button with a collider, counting its clicks in `clicks`.
    UIButton* Button(const std::string& name, float x, float y, float w, float h, int& clicks, GameObject* parent = nullptr) {
        auto* button = Collider(name, x, y, w, h, parent)->AddComponent<UIButton>();
        button->SetDimensions(static_cast<int>(w), static_cast<int>(h));
        button->OnClick().Add([&clicks] { ++clicks; });
        return button;
    }

    GameObject* Panel(const std::string& name, int depth) {
        GameObject* object = Make(name, m_root);
        object->AddComponent<UIPanel>()->depth = depth;
        return object;
    }

    GameObject* m_root = nullptr;
};

TEST_F(UIInputTest, APressInsideAButtonPressesItAndOneOutsidePressesNothing) {
    int clicks = 0;
    // 200 × 60 around the screen point (740, 460).
    UIButton* button = Button("OK", 100.f, 100.f, 200.f, 60.f, clicks);
    struct Row {
        Vector3 point;
        bool pressed;
    };
    const Row rows[] = {
        {{740.f, 460.f, 0.f}, true},   // the centre
        {{641.f, 431.f, 0.f}, true},   // just inside the bottom-left corner
        {{839.f, 489.f, 0.f}, true},   // just inside the top-right corner
        {{639.f, 460.f, 0.f}, false},  // left of it
        {{740.f, 491.f, 0.f}, false},  // above it
        {{740.f, 260.f, 0.f}, false},  // where it would be counted from the top
        {{10.f, 10.f, 0.f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.point.x) + "," + std::to_string(row.point.y));
        clicks = 0;
        const UIInput::Hit hit = UIInput::Press(row.point);
        EXPECT_EQ(clicks, row.pressed ? 1 : 0);
        EXPECT_EQ(hit.button, row.pressed ? button : nullptr);
        EXPECT_EQ(hit.collider, row.pressed ? button->GetComponent<UIBoxCollider>() : nullptr);
    }
}

TEST_F(UIInputTest, TheTopMostColliderTakesThePress) {
    // A button and a blocker over the same spot; which one is drawn on top
    // takes the press.
    struct Row {
        const char* name;
        int buttonPanel, blockerPanel;    // panel depths
        int buttonWidget, blockerWidget;  // depths of the widgets on the collider objects
        bool blockerFirst;                // the blocker comes first in the hierarchy
        bool buttonWins;
    };
    const Row rows[] = {
        {"a nearer panel wins over the widget depth", 0, 5, 50, 0, true, false},
        {"a farther panel loses whatever its depths", 5, 0, 0, 50, false, true},
        {"in one panel the widget depth decides", 1, 1, 3, 7, false, false},
        {"in one panel the higher widget wins", 1, 1, 7, 3, true, true},
        {"at equal depths the later one wins", 1, 1, 2, 2, false, false},
        {"at equal depths the later button wins", 1, 1, 2, 2, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool samePanel = row.buttonPanel == row.blockerPanel;
        GameObject* buttonPanel = Panel("ButtonPanel", row.buttonPanel);
        GameObject* blockerPanel = samePanel ? buttonPanel : Panel("BlockerPanel", row.blockerPanel);
        int clicks = 0;
        const auto addBlocker = [&] {
            GameObject* blocker = Collider("Blocker", 0.f, 0.f, 400.f, 400.f, blockerPanel);
            blocker->AddComponent<UISprite>()->SetDepth(row.blockerWidget);
            return blocker;
        };
        GameObject* blocker = row.blockerFirst ? addBlocker() : nullptr;
        UIButton* button = Button("Btn", 0.f, 0.f, 100.f, 40.f, clicks, buttonPanel);
        button->SetDepth(row.buttonWidget);
        if (!blocker) blocker = addBlocker();

        const UIInput::Hit hit = UIInput::Press({640.f, 360.f, 0.f});
        EXPECT_EQ(clicks, row.buttonWins ? 1 : 0);
        EXPECT_EQ(hit.collider, (row.buttonWins ? button->GetGameObject() : blocker)->GetComponent<UIBoxCollider>());
        platform::Object::Destroy(buttonPanel);
        if (!samePanel) platform::Object::Destroy(blockerPanel);
        platform::Object::DestroyMarked();
    }
}

TEST_F(UIInputTest, HiddenOrDisabledCollidersAreNotThere) {
    int below = 0;
    Button("Below", 0.f, 0.f, 100.f, 40.f, below);
    GameObject* group = Panel("Dialog", 10);
    int above = 0;
    UIButton* top = Button("Above", 0.f, 0.f, 100.f, 40.f, above, group);

    group->SetActive(false);
    UIInput::Press({640.f, 360.f, 0.f});
    group->SetActive(true);
    top->GetComponent<UIBoxCollider>()->SetEnabled(false);
    UIInput::Press({640.f, 360.f, 0.f});
    EXPECT_EQ(below, 2);
    EXPECT_EQ(above, 0);

    top->GetComponent<UIBoxCollider>()->SetEnabled(true);
    UIInput::Press({640.f, 360.f, 0.f});
    EXPECT_EQ(below, 2);
    EXPECT_EQ(above, 1);
}

// A collider reaching past the clip of a panel above it takes presses only
// inside the clip, as it is drawn only there; outside, the press goes to
// what lies below (a text page's touch area over its Back button).
TEST_F(UIInputTest, AColliderTakesPressesOnlyInsideItsPanelsClip) {
    int back = 0;
    Button("Back", 0.f, -150.f, 200.f, 60.f, back, Panel("Page", 1));
    GameObject* view = Panel("View", 2);
    auto* clip = view->GetComponent<UIPanel>();
    clip->clipping = UIPanel::Clipping::SoftClip;
    clip->baseClipRegion = {0.f, 50.f, 400.f, 200.f};  // y -50 to 150
    // The text's area under a child panel that does not clip itself.
    GameObject* text = Make("Text", view);
    text->AddComponent<UIPanel>()->depth = 3;
    int touched = 0;
    Collider("Area", 0.f, -100.f, 400.f, 500.f, text)->GetComponent<UIBoxCollider>()->SetOnClick([&touched] { ++touched; });

    UIInput::Press({640.f, 360.f + 100.f, 0.f});
    EXPECT_EQ(touched, 1) << "inside the clip the area takes the press";
    UIInput::Press({640.f, 360.f - 150.f, 0.f});
    EXPECT_EQ(back, 1) << "outside it, the button below does";
    EXPECT_EQ(touched, 1);

    clip->clipOffset = {0.f, -200.f};  // scrolled: the clip now spans y -250 to -50
    UIInput::Press({640.f, 360.f - 150.f, 0.f});
    EXPECT_EQ(touched, 2);
    EXPECT_EQ(back, 1);
}

TEST_F(UIInputTest, AColliderWithoutAButtonRunsItsHandlerAndABlockerSwallowsThePress) {
    int clicks = 0;
    Button("Behind", 0.f, 0.f, 300.f, 300.f, clicks);
    GameObject* link = Collider("Link", -50.f, 0.f, 80.f, 30.f);
    int handled = 0;
    link->GetComponent<UIBoxCollider>()->SetOnClick([&handled] { ++handled; });
    GameObject* blocker = Collider("Blocker", 50.f, 0.f, 80.f, 30.f);

    const UIInput::Hit onLink = UIInput::Press({590.f, 360.f, 0.f});
    EXPECT_EQ(onLink.collider, link->GetComponent<UIBoxCollider>());
    EXPECT_EQ(onLink.button, nullptr);
    EXPECT_EQ(handled, 1);

    const UIInput::Hit onBlocker = UIInput::Press({690.f, 360.f, 0.f});
    EXPECT_EQ(onBlocker.collider, blocker->GetComponent<UIBoxCollider>());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(handled, 1);
}

TEST_F(UIInputTest, TheTouchKeepsThePointOnTheScreenAndInTheWorld) {
    // The handler asks where the touch landed, as a link lookup does.
    Vector3 seenScreen, seenWorld;
    Collider("Area", 0.f, 0.f, 1280.f, 720.f)->GetComponent<UIBoxCollider>()->SetOnClick([&] {
        seenScreen = UITouch::lastScreenPosition;
        seenWorld = UITouch::lastWorldPosition;
    });
    UIInput::Press({1000.f, 540.f, 3.f});
    EXPECT_EQ(seenScreen, (Vector3{1000.f, 540.f, 0.f}));
    EXPECT_EQ(seenWorld, (Vector3{1.f, 0.5f, 0.f}));  // 360 screen pixels to one world unit

    UIInput::Press({5.f, 5.f, 0.f});  // a press on nothing still lands somewhere
    EXPECT_EQ(UITouch::lastScreenPosition, (Vector3{5.f, 5.f, 0.f}));
}

TEST_F(UIInputTest, ARotatedOrScaledColliderIsHitWhereItIsDrawn) {
    int clicks = 0;
    UIButton* button = Button("Tall", 0.f, 0.f, 200.f, 20.f, clicks);
    // Turned a quarter about z: 20 wide and 200 tall on the screen.
    button->GetTransform()->SetLocalRotation(platform::Quaternion::AngleAxis(90.f, {0.f, 0.f, 1.f}));
    UIInput::Press({640.f, 450.f, 0.f});
    EXPECT_EQ(clicks, 1);
    UIInput::Press({720.f, 360.f, 0.f});
    EXPECT_EQ(clicks, 1);

    button->GetTransform()->SetLocalRotation(platform::Quaternion::Identity());
    button->GetTransform()->SetLocalScale({2.f, 2.f, 1.f});
    UIInput::Press({830.f, 360.f, 0.f});
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace ui::test

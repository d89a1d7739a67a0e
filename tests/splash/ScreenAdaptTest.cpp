/*
 * Covers the pieces that fit the UI to a screen and the hooks around them: the anchor shrink for a
 * cut-out, the root's active height and scale, widgets with an offset, groups that move inside a
 * panel, the forwarding of camera notices, and a cover that survives scene loads. The shrink
 * travels from the ModelX flag or the setting's switch to a static flag on the toolkit's widget,
 * and anchored widgets follow on the next frame. The root and widget calculations are called
 * directly, with no frame between a change and its check.
 */
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/PlayerFixture.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "splash/CLogicIPhoneXSetting.h"
#include "splash/CLogicIXXUICamera.h"
#include "splash/CUIPortraitCoverMask.h"
#include "splash/Config_HybridPre.h"
#include "splash/UIMovePanel.h"
#include "splash/UIRootEx.h"
#include "splash/UIWidgetEx.h"
#include "ui/UIPanel.h"
#include "ui/UIProjection.h"

namespace {

using platform::GameObject;
using platform::Screen;
using platform::Vector3;

// A player on a manual clock; the screen, its safe area, the shared flags
// and the anchor-shrink switch are put back afterwards.
class ScreenAdaptTest : public platform::test::PlayerTest {
protected:
    // The flags live in singletons and a static, so a test starts by clearing whatever ran before
    // it in the same process.
    void SetUp() override { ResetSwitch(); }
    void TearDown() override {
        PlayerTest::TearDown();
        Screen::SetSize(m_nWidth, m_nHeight);
        Screen::SetSafeArea(std::nullopt);
        ResetSwitch();
        CLogicIXXUICamera::Destroy();
    }
    static void ResetSwitch() {
        Config_HybridPre::Destroy();
        // Inst() would create the setting if there were none, hence the check. DestroyIns also
        // turns the toolkit's static shrink flag off, which dropping the config alone is not
        // relied on to do.
        if (CLogicIPhoneXSetting::IsExist()) CLogicIPhoneXSetting::Inst().DestroyIns();
    }

    // A widget under a root, its top edge anchored 20 pixels below the screen's top.
    static ui::UIWidget* MakeTopBar(GameObject* root) {
        GameObject* object = GameObject::Create("TopBar");
        object->SetParent(root, false);
        auto* widget = object->AddComponent<ui::UIWidget>();
        // Each anchor is a fraction of the screen plus a pixel offset. Left 0 and right 1 span the
        // full width; both vertical edges hang from the top, at -20 and -100, so the bar is 80
        // high.
        widget->leftAnchor.SetToScreen(0.f, 0);
        widget->rightAnchor.SetToScreen(1.f, 0);
        widget->topAnchor.SetToScreen(1.f, -20);
        widget->bottomAnchor.SetToScreen(1.f, -100);
        return widget;
    }
    static float TopOnScreen(const ui::UIWidget& widget) {
        // Corner 2 is the top right one; its y counts upwards from the bottom of the screen.
        return ui::UIProjection{}.WorldToScreen(widget.worldCorners()[2]).y;
    }

private:
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
};

TEST_F(ScreenAdaptTest, ModelXMovesTopAnchoredWidgetsOutOfTheCutOut) {
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea(platform::Rect{0, 0, 1280, 640});  // 80 pixels cut at the top
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<ui::UIRoot>();
    const ui::UIWidget* bar = MakeTopBar(root);
    // Anchors are resolved during a frame, so each change below needs one before the bar is
    // measured. Without the shrink the top is 720 - 20 = 700, inside the cut-out.
    Frames(1);
    EXPECT_NEAR(TopOnScreen(*bar), 700.f, 0.5f);

    // Setting the flag is enough to turn the shrink on. The bar then hangs from the safe area's
    // top: 640 - 20 = 620.
    Config_HybridPre::Inst().SetModelX(true);
    Frames(1);
    EXPECT_NEAR(TopOnScreen(*bar), 620.f, 0.5f);

    // The call flips the current state. ModelX has already turned the shrink on, so this one turns
    // it off and the bar returns to 700.
    CLogicIPhoneXSetting::Inst().SwitchOpenUIAnchorShrink();
    Frames(1);
    EXPECT_NEAR(TopOnScreen(*bar), 700.f, 0.5f);
}

TEST_F(ScreenAdaptTest, SwitchOpenUIAnchorShrinkSaysWhereItGoes) {
    CLogicIPhoneXSetting& setting = CLogicIPhoneXSetting::Inst();
    setting.SwitchOpenUIAnchorShrink();
    EXPECT_TRUE(setting.IsOpenUIAnchorShrink());
    EXPECT_TRUE(ui::UIWidget::AnchorShrink());
    setting.SwitchOpenUIAnchorShrink();
    EXPECT_FALSE(ui::UIWidget::AnchorShrink());
    // The log names the state after the flip. The whole list is compared, so another plain log
    // entry in this test would fail it.
    EXPECT_EQ(m_log.Texts(platform::LogType::Log),
              (std::vector<std::string>{"SwitchIPhoneXAnchorShrink -> True", "SwitchIPhoneXAnchorShrink -> False"}));
}

TEST_F(ScreenAdaptTest, TheSwitchReachesTheToolkitFromModelXAndLeavesWithTheSetting) {
    Config_HybridPre::Inst().SetModelX(true);
    EXPECT_TRUE(ui::UIWidget::AnchorShrink());
    // Only the setting goes; the config keeps ModelX, which is why the next Inst() turns the
    // shrink on again.
    CLogicIPhoneXSetting::Inst().DestroyIns();
    EXPECT_FALSE(ui::UIWidget::AnchorShrink());
    CLogicIPhoneXSetting::Inst();  // starts from ModelX again
    EXPECT_TRUE(ui::UIWidget::AnchorShrink());
}

TEST_F(ScreenAdaptTest, UIRootExActiveHeightCaresForTheWidth) {
    // The flexible style starts from the screen height, the constrained one from manualHeight
    // (720). With the width cared for, that is multiplied by the initial width / height and
    // divided by the screen's: 720 * 1 / (1280 / 720) = 405, and for the constrained row 720 * (16
    // / 9) / (2400 / 1080) = 576. The flexible result is clamped to 320..1536 after this step:
    // 1280 * 1280 / 720 is about 2276 and ends at 1536, while 3000 x 400 gives about 53 and ends
    // at 320.
    const struct {
        const char* name;
        int width, height;
        bool careWidth, constrained;
        platform::Vector2 initial;
        int expected;
    } cases[] = {
        {"landscape from 1 x 1", 1280, 720, true, false, {1, 1}, 405},
        {"without the width", 1280, 720, false, false, {1, 1}, 720},
        {"portrait from 1 x 1, clamped to the maximum", 720, 1280, true, false, {1, 1}, 1536},
        {"the initial shape itself", 1920, 1080, true, false, {16, 9}, 1080},
        {"wider than the initial shape", 2400, 1080, true, false, {16, 9}, 864},
        {"raised to the minimum", 3000, 400, true, false, {1, 1}, 320},
        {"constrained starts from the manual height", 2400, 1080, true, true, {16, 9}, 576},
        {"constrained without the width", 1080, 1920, false, true, {1, 1}, 720},
        {"a tiny screen counts at least 2", 1, 1, false, false, {1, 1}, 320},
    };
    // One root serves all cases, so every case sets the three fields that vary; the limits and the
    // manual height stay at their defaults.
    auto* root = GameObject::Create("Root")->AddComponent<UIRootEx>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(c.width, c.height);
        root->m_bCareWidth = c.careWidth;
        root->m_vInitialSize = c.initial;
        root->scalingStyle = c.constrained ? ui::UIRoot::Scaling::Constrained : ui::UIRoot::Scaling::Flexible;
        EXPECT_EQ(root->activeHeight(), c.expected);
    }
}

// The expected numbers in the other root tests rest on these defaults, so changing one here means
// working those out again.
TEST_F(ScreenAdaptTest, UIRootExSetsTheRootsDefaults) {
    const auto* root = GameObject::Create("Root")->AddComponent<UIRootEx>();
    EXPECT_TRUE(root->m_bCareWidth);
    EXPECT_EQ(root->m_vInitialSize, (platform::Vector2{1, 1}));
    EXPECT_FALSE(root->m_bUsingScale_ScreenPortrait);
    EXPECT_EQ(root->fixedHeight, 720);
    EXPECT_TRUE(root->fitHeight);
    EXPECT_EQ(root->manualWidth, 1280);
    EXPECT_EQ(root->manualHeight, 720);
    EXPECT_EQ(root->minimumHeight, 320);
    EXPECT_EQ(root->maximumHeight, 1536);
    EXPECT_FLOAT_EQ(root->scaleFactor, 1.f);
}

TEST_F(ScreenAdaptTest, UIRootExPortraitScaleFollowsTheScreensRatio) {
    // Scale x and y are ratio * 2 / active height * scaleFactor, where the ratio is height / width
    // but at least 1. Depth divides by fixedHeight instead, or by the active height when
    // fixedHeight is 0. Portrait: 1920 / 1080 * 2 / 1536 is about 0.0023.
    const struct {
        const char* name;
        int width, height;
        int fixedHeight;
        float scaleFactor;
        Vector3 expected;
    } cases[] = {
        // 1920 high: active height 1536; ratio 16:9.
        {"portrait", 1080, 1920, 720, 1.f, {1920.f / 1080 * 2 / 1536, 1920.f / 1080 * 2 / 1536, 1920.f / 1080 * 2 / 720}},
        {"landscape counts a ratio of 1", 1920, 1080, 720, 1.f, {2.f / 1080, 2.f / 1080, 2.f / 720}},
        {"no fixed height: depth by the active height", 1920, 1080, 0, 1.f, {2.f / 1080, 2.f / 1080, 2.f / 1080}},
        {"scale factor", 1920, 1080, 720, 2.f, {4.f / 1080, 4.f / 1080, 4.f / 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(c.width, c.height);
        // A root of its own starts without an earlier case's scale, which UpdateScale would keep
        // if the change were within its tolerance.
        auto* root = GameObject::Create("Root")->AddComponent<UIRootEx>();
        // Without the width the active height is just the clamped screen height: 1080 for the
        // landscape rows, where caring for it would give about 608.
        root->m_bCareWidth = false;
        root->m_bUsingScale_ScreenPortrait = true;
        root->fixedHeight = c.fixedHeight;
        root->scaleFactor = c.scaleFactor;
        root->UpdateScale(false);
        const Vector3 scale = root->GetTransform()->LocalScale();
        EXPECT_NEAR(scale.x, c.expected.x, 1e-7f);
        EXPECT_NEAR(scale.y, c.expected.y, 1e-7f);
        EXPECT_NEAR(scale.z, c.expected.z, 1e-7f);
    }
}

TEST_F(ScreenAdaptTest, UIRootExUpdatesAnchorsOnlyWhenTheScaleMovesByMoreThanTheTolerance) {
    Screen::SetSize(1920, 1080);
    GameObject* rootObject = GameObject::Create("Root");
    auto* root = rootObject->AddComponent<UIRootEx>();
    root->m_bCareWidth = false;
    root->m_bUsingScale_ScreenPortrait = true;
    auto* frame = rootObject->AddComponent<ui::UIWidget>();
    frame->SetDimensions(400, 400);
    GameObject* childObject = GameObject::Create("Child");
    childObject->SetParent(rootObject, false);
    auto* child = childObject->AddComponent<ui::UIWidget>();
    // The child's left and right edges follow the frame, so resolving the anchors makes it as wide
    // as the frame. Its width therefore tells whether UpdateScale updated them.
    child->leftAnchor.Set(frame, 0.f, 0);
    child->rightAnchor.Set(frame, 1.f, 0);
    // The scale the root works out for this screen: ratio 1, active height 1080 across and the
    // default fixedHeight of 720 in depth.
    const float s = 2.f / 1080;
    const float z = 2.f / 720;
    // The rows give the scale before the call. Differences of 5e-5 on two axes are ignored, while
    // 2e-4 on the depth alone is enough to act. The width stays 100 in the first row because
    // nothing moved, in the last because anchors were not asked for.
    const struct {
        const char* name;
        Vector3 before;
        bool updateAnchors;
        int expectedWidth;
    } cases[] = {
        {"within 1e-4: nothing", {s + 5e-5f, s, z - 5e-5f}, true, 100},
        {"beyond it: set and anchored", {s, s, z + 2e-4f}, true, 300},
        {"beyond it without anchors", {1, 1, 1}, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sizes are put back for each case, since the second one leaves the child at 300. No
        // frame runs here, as it could resolve the anchors by itself.
        child->SetDimensions(100, 100);
        frame->SetDimensions(300, 400);
        rootObject->GetTransform()->SetLocalScale(c.before);
        root->UpdateScale(c.updateAnchors);
        EXPECT_EQ(child->width(), c.expectedWidth);
    }
}

TEST_F(ScreenAdaptTest, UIWidgetExCornersAndBoundsCarryTheOffset) {
    // The bottom left corner is where the pivot puts it on a 100 x 40 widget, plus the offset.
    // Center gives (-50, -20), and with (10, -5) it becomes (-40, -25); TopRight gives (-100,
    // -40), and with (-10, 0) it becomes (-110, -40).
    const struct {
        ui::Pivot pivot;
        int offX, offY;
        Vector3 bottomLeft;
    } cases[] = {
        {ui::Pivot::Center, 0, 0, {-50, -20, 0}},
        {ui::Pivot::Center, 10, -5, {-40, -25, 0}},
        {ui::Pivot::BottomLeft, 30, 40, {30, 40, 0}},
        {ui::Pivot::TopRight, -10, 0, {-110, -40, 0}},
    };
    GameObject* parent = GameObject::Create("Parent");
    GameObject* object = GameObject::Create("Widget");
    object->SetParent(parent, false);
    object->GetTransform()->SetLocalPosition({100, 200, 0});
    object->GetTransform()->SetLocalScale({2, 2, 1});
    auto* widget = object->AddComponent<UIWidgetEx>();
    widget->SetDimensions(100, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.pivot) << " " << c.offX << "," << c.offY);
        // The world corners below count from (100, 200) for every pivot, so changing the pivot
        // must not move the transform.
        widget->SetPivot(c.pivot);
        widget->m_nOffSetX = c.offX;
        widget->m_nOffSetY = c.offY;
        const Vector3 bl = c.bottomLeft;
        // Corners run bottom left, top left, top right, bottom right.
        const auto local = widget->localCorners2();
        EXPECT_EQ(local[0], bl);
        EXPECT_EQ(local[1], (Vector3{bl.x, bl.y + 40, 0}));
        EXPECT_EQ(local[2], (Vector3{bl.x + 100, bl.y + 40, 0}));
        EXPECT_EQ(local[3], (Vector3{bl.x + 100, bl.y, 0}));
        // The offset is in local units and is scaled with the widget. For (-40, -25) the world
        // corner is 100 + 2 * -40 = 20 and 200 + 2 * -25 = 150.
        const auto world = widget->worldCorners2();
        EXPECT_EQ(world[0], (Vector3{100 + 2 * bl.x, 200 + 2 * bl.y, 0}));
        EXPECT_EQ(world[2], (Vector3{100 + 2 * (bl.x + 100), 200 + 2 * (bl.y + 40), 0}));
        const ui::Bounds own = widget->CalculateBounds();
        EXPECT_EQ(own.min, bl);
        EXPECT_EQ(own.max, (Vector3{bl.x + 100, bl.y + 40, 0}));
        // The parent was never moved or scaled, so bounds in its space equal the world corners.
        const ui::Bounds inParent = widget->CalculateBounds(parent->GetTransform());
        EXPECT_EQ(inParent.min, world[0]);
        EXPECT_EQ(inParent.max, world[2]);
    }
}

TEST_F(ScreenAdaptTest, UIMovePanelRegistersWithItsPanelAndTracksItsPlace) {
    GameObject* panelObject = GameObject::Create("Panel");
    panelObject->GetTransform()->SetPosition({100, 0, 0});
    GameObject* groupObject = GameObject::Create("Group");
    groupObject->SetParent(panelObject, false);
    groupObject->GetTransform()->SetLocalPosition({50, 20, 0});
    auto* group = groupObject->AddComponent<UIMovePanel>();
    GameObject* inside = GameObject::Create("Inside");
    inside->SetParent(groupObject, false);
    auto* insideWidget = inside->AddComponent<ui::UIWidget>();
    GameObject* nested = GameObject::Create("Nested");
    nested->SetParent(groupObject, false);
    nested->AddComponent<ui::UIPanel>();
    auto* nestedWidget = nested->AddComponent<ui::UIWidget>();

    // No panel yet: it looks again each frame.
    Frames(1);
    EXPECT_EQ(group->panel(), nullptr);
    auto* panel = panelObject->AddComponent<ui::UIPanel>();
    Frames(1);
    ASSERT_EQ(group->panel(), panel);
    EXPECT_EQ(panel->MovePanels(), (std::vector<platform::Component*>{group}));
    EXPECT_EQ(group->cachedGameObject(), groupObject);
    EXPECT_EQ(group->cachedTransform(), groupObject->GetTransform());

    // The place was already recorded by the time the group found its panel, so the first call
    // reports no change.
    EXPECT_FALSE(group->UpdateSelf());
    // Counted from the panel, not the world, where the group stands at x = 100 + 50 = 150.
    EXPECT_EQ(group->OffSet(), (Vector3{50, 20, 0}));
    groupObject->GetTransform()->SetLocalPosition({70, 20, 0});
    EXPECT_TRUE(group->UpdateSelf());
    EXPECT_EQ(group->OffSet(), (Vector3{70, 20, 0}));
    // The matrix has followed the move: world x 170 is the panel's 100 plus the group's new 70,
    // the group's own origin.
    EXPECT_EQ(group->worldToLocal().MultiplyPoint({170, 20, 0}), Vector3::Zero());
    // UpdateSelf reports a move once; the call above has taken in the new place.
    EXPECT_FALSE(group->UpdateSelf());

    group->FindAllChild();
    EXPECT_EQ(insideWidget->moveGroup(), group);
    EXPECT_EQ(nestedWidget->moveGroup(), nullptr);  // it belongs to its own panel

    platform::Object::Destroy(groupObject);
    // The frame lets the destruction take effect. The panel's list holds plain pointers, so the
    // group has to be out of it by then.
    Frames(1);
    EXPECT_TRUE(panel->MovePanels().empty());
}

TEST_F(ScreenAdaptTest, UIMovePanelLooksForAPanelOnItsOwnLayer) {
    GameObject* panelObject = GameObject::Create("Panel");
    panelObject->SetLayer(5);
    panelObject->AddComponent<ui::UIPanel>();
    GameObject* groupObject = GameObject::Create("Group");
    groupObject->SetParent(panelObject, false);
    auto* group = groupObject->AddComponent<UIMovePanel>();
    Frames(1);
    // The panel is on the direct parent, yet the group is still on the default layer and passes it
    // over.
    EXPECT_EQ(group->panel(), nullptr);
    groupObject->SetLayer(5);
    Frames(1);
    EXPECT_NE(group->panel(), nullptr);
}

TEST_F(ScreenAdaptTest, ReceiveUICameraNotifyForwardsMembersByExactName) {
    // The match is on the whole name, with its case and without trimming. "3" is the value behind
    // OnClick, as checked after the loop, but a number is not taken for a name.
    const struct {
        const char* funcName;
        std::optional<EM_MessageName> expected;
    } cases[] = {
        {"OnClick", EM_MessageName::OnClick}, {"OnHover", EM_MessageName::OnHover},
        {"OnKey", EM_MessageName::OnKey},     {"OnDragEnd", EM_MessageName::OnDragEnd},
        {"onclick", std::nullopt},            {"OnClick ", std::nullopt},
        {"3", std::nullopt},                  {"", std::nullopt},
    };
    GameObject* object = GameObject::Create("Button");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.funcName);
        std::vector<EM_MessageName> received;
        CLogicIXXUICamera::Inst().m_dgOnNotify = [&](GameObject* go, EM_MessageName name, const std::any& obj) {
            EXPECT_EQ(go, object);
            // The payload has to arrive as the int that was passed; any_cast throws on another
            // type.
            EXPECT_EQ(std::any_cast<int>(obj), 7);
            received.push_back(name);
        };
        CLogicIXXUICamera::Inst().ReceiveUICameraNotify(object, c.funcName, 7);
        if (c.expected) {
            EXPECT_EQ(received, (std::vector<EM_MessageName>{*c.expected}));
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
    EXPECT_EQ(static_cast<int>(EM_MessageName::OnClick), 3);
    // The last handler refers to a `received` that ended with its loop pass, so it must be gone
    // before the next call. The new instance starts with no handler.
    CLogicIXXUICamera::Destroy();
    CLogicIXXUICamera::Inst().ReceiveUICameraNotify(object, "OnClick", 7);  // no handler: nothing
}

TEST_F(ScreenAdaptTest, ThePortraitCoverMaskOutlivesSceneLoads) {
    // An empty scene, registered so that LoadScene can find it by name.
    platform::SceneManager::AddToBuild("PortraitCoverMaskNext", [](platform::Scene&) {});
    GameObject* cover = GameObject::Create("Cover");
    cover->AddComponent<CUIPortraitCoverMask>();
    // An ordinary object as the counterpart: its expiry shows that the load really cleared the old
    // scene, without which the cover's survival would prove nothing.
    const auto other = platform::WeakRef(GameObject::Create("Other"));
    ASSERT_TRUE(platform::SceneManager::LoadScene("PortraitCoverMaskNext"));
    Frames(1);
    EXPECT_TRUE(other.expired());
    EXPECT_FALSE(cover->IsDestroyed());
    EXPECT_EQ(cover->GetScene()->Name(), "DontDestroyOnLoad");
}

}  // namespace

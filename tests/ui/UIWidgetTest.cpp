/*
 * Builds small object trees with the fixture and checks the numbers a widget reports about its own
 * geometry, its anchored layout and the panels above it. A widget's pivot is the origin of its
 * local space, and the tests that set none rely on the centre being the default. Expected
 * positions are compared exactly. Layout and panel lists are checked after the explicit calls that
 * change them, with no frame loop in between.
 */
#include <array>

#include "UiTest.h"
#include "platform/Object.h"
#include "ui/UIPanel.h"
#include "ui/UISprite.h"
#include "ui/UIWidget.h"

namespace ui::test {
namespace {

using platform::Vector3;
using UIWidgetTest = UiTest;

// Corners run from bottom left to top left, top right and bottom right. For the 100 x 40 widget a
// Top pivot lies in the middle of the upper edge, so the bottom left corner is 50 to the left and
// 40 down.
TEST_F(UIWidgetTest, CornersSurroundThePivot) {
    const struct {
        Pivot pivot;
        Vector3 bottomLeft;
    } cases[] = {
        {Pivot::Center, {-50, -20, 0}},  {Pivot::TopLeft, {0, -40, 0}},     {Pivot::BottomRight, {-100, 0, 0}},
        {Pivot::Top, {-50, -40, 0}},     {Pivot::Left, {0, -20, 0}},        {Pivot::BottomLeft, {0, 0, 0}},
    };
    auto* widget = Make("W")->AddComponent<UIWidget>();
    widget->SetDimensions(100, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pivot));
        widget->SetPivot(c.pivot);
        const auto corners = widget->localCorners();
        const Vector3 bl = c.bottomLeft;
        EXPECT_EQ(corners[0], bl);
        EXPECT_EQ(corners[1], (Vector3{bl.x, bl.y + 40, 0}));
        EXPECT_EQ(corners[2], (Vector3{bl.x + 100, bl.y + 40, 0}));
        EXPECT_EQ(corners[3], (Vector3{bl.x + 100, bl.y, 0}));
    }
}

TEST_F(UIWidgetTest, SizeHasAMinimumOfTwoPixels) {
    auto* widget = Make("W")->AddComponent<UIWidget>();
    // Zero and negative sizes are raised to the minimum, not refused.
    widget->SetDimensions(0, -7);
    EXPECT_EQ(widget->width(), 2);
    EXPECT_EQ(widget->height(), 2);
}

TEST_F(UIWidgetTest, BoundsInTheParentFollowTheTransform) {
    platform::GameObject* parent = Make("Parent");
    platform::GameObject* child = Make("Child", parent);
    child->GetTransform()->SetLocalPosition({10, 20, 0});
    child->GetTransform()->SetLocalScale({2, 2, 1});
    auto* widget = child->AddComponent<UIWidget>();
    widget->SetDimensions(100, 40);

    // Without an argument the bounds stay in the widget's own space, so the position and scale set
    // above have no effect.
    const Bounds local = widget->CalculateBounds();
    EXPECT_EQ(local.min, (Vector3{-50, -20, 0}));
    EXPECT_EQ(local.max, (Vector3{50, 20, 0}));
    // In the parent's space x runs from 10 - 2 * 50 = -90 to 110, and y from 20 - 2 * 20 = -20 to
    // 60.
    const Bounds inParent = widget->CalculateBounds(parent->GetTransform());
    EXPECT_EQ(inParent.min, (Vector3{-90, -20, 0}));
    EXPECT_EQ(inParent.max, (Vector3{110, 60, 0}));
}

TEST_F(UIWidgetTest, AnchoredEdgesFollowTheTargetOnUpdateAnchors) {
    platform::GameObject* screen = Make("Screen");
    auto* frame = screen->AddComponent<UIWidget>();
    frame->SetDimensions(1280, 720);
    platform::GameObject* barObject = Make("Bar", screen);
    auto* bar = barObject->AddComponent<UISprite>();
    bar->SetPivot(Pivot::BottomLeft);
    // Full width less 40 pixels each side, 30 pixels high at the bottom.
    bar->leftAnchor.Set(frame, 0.f, 40);
    // Each anchor is a fraction of the frame plus an offset in pixels. The centred frame spans x
    // from -640 to 640, so the bar runs from -600 to 600 and is 1200 wide.
    bar->rightAnchor.Set(frame, 1.f, -40);
    bar->bottomAnchor.Set(frame, 0.f, 10);
    // The top edge also hangs on the frame's bottom (fraction 0), so the height stays 40 - 10 = 30
    // however tall the frame is.
    bar->topAnchor.Set(frame, 0.f, 40);
    ASSERT_TRUE(bar->isAnchored());

    barObject->SendMessage("UpdateAnchors");
    EXPECT_EQ(bar->width(), 1200);
    EXPECT_EQ(bar->height(), 30);
    EXPECT_EQ(barObject->GetTransform()->LocalPosition(), (Vector3{-600, -350, 0}));

    frame->SetDimensions(1000, 720);
    // The frame's left edge is now at -500, so the bar starts at -460 and is 1000 - 80 = 920 wide.
    bar->UpdateAnchors();
    EXPECT_EQ(bar->width(), 920);
    EXPECT_EQ(barObject->GetTransform()->LocalPosition(), (Vector3{-460, -350, 0}));
}

TEST_F(UIWidgetTest, PanelIsFoundUpwardsOnTheAskedLayer) {
    platform::GameObject* outer = Make("Outer");
    outer->SetLayer(5);
    auto* outerPanel = outer->AddComponent<UIPanel>();
    platform::GameObject* inner = Make("Inner", outer);
    auto* innerPanel = inner->AddComponent<UIPanel>();
    auto* widget = Make("W", inner)->AddComponent<UIWidget>();

    EXPECT_EQ(widget->panel(), innerPanel);
    // The inner panel is nearer but not on layer 5, so the search passes it and goes on to the
    // outer one.
    EXPECT_EQ(UIPanel::Find(widget->GetGameObject(), 5), outerPanel);
    EXPECT_EQ(UIPanel::Find(widget->GetGameObject(), 7), nullptr);
}

TEST_F(UIWidgetTest, MovePanelsAreKeptOnceAndForgottenWhenGone) {
    auto* panel = Make("Panel")->AddComponent<UIPanel>();
    platform::GameObject* groupObject = Make("Group", panel->GetGameObject());
    auto* group = groupObject->AddComponent<UIWidget>();
    panel->AddMovePanel(group);
    panel->AddMovePanel(group);
    EXPECT_EQ(panel->MovePanels().size(), 1u);

    platform::Object::Destroy(groupObject);
    platform::Object::DestroyMarked();
    // A group left in the list here would be a pointer to a destroyed object.
    EXPECT_TRUE(panel->MovePanels().empty());
}

}  // namespace
}  // namespace ui::test

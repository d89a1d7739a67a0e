// The scroll view: what may move, how scrolling moves the content under a
// fixed clip, the way back to the start and the spring that brings content
// scrolled past its end back within the clip.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/PlayerFixture.h"
#include "ui/UIPanel.h"
#include "ui/UIScrollView.h"
#include "ui/UIWidget.h"

namespace ui::test {
namespace {

using platform::Vector3;

// A view with a 400 x 200 clip centred on its object and one content widget
// of `contentWidth` x `contentHeight` whose top left corner sits at the
// clip's top left corner.
class UIScrollViewTest : public platform::test::PlayerTest {
protected:
    void Build(int contentWidth, int contentHeight, UIScrollView::Movement movement) {
        platform::GameObject* object = platform::GameObject::Create("View");
        clip = object->AddComponent<UIPanel>();
        clip->clipping = UIPanel::Clipping::SoftClip;
        clip->baseClipRegion = {0.f, 0.f, 400.f, 200.f};
        view = object->AddComponent<UIScrollView>();
        view->movement = movement;
        platform::GameObject* child = platform::GameObject::Create("Content");
        child->SetParent(object, false);
        content = child->AddComponent<UIWidget>();
        content->SetPivot(Pivot::TopLeft);
        content->SetDimensions(contentWidth, contentHeight);
        child->GetTransform()->SetLocalPosition({-200.f, 100.f, 0.f});
    }

    // The content's box in world space.
    Bounds WorldBox() const {
        const auto corners = content->worldCorners();
        return Bounds::Around(corners.data(), 4);
    }
    // The clip in world space: it must stay where it is whatever the content does.
    Bounds ClipInWorld() const {
        const Bounds local = view->clipBounds();
        const auto* transform = view->GetTransform();
        return {transform->TransformPoint(local.min), transform->TransformPoint(local.max)};
    }

    UIPanel* clip = nullptr;
    UIScrollView* view = nullptr;
    UIWidget* content = nullptr;
};

TEST_F(UIScrollViewTest, MovementSaysWhichAxesMove) {
    struct Case {
        UIScrollView::Movement movement;
        bool horizontal, vertical;
    };
    const Case cases[] = {{UIScrollView::Movement::Horizontal, true, false},
                          {UIScrollView::Movement::Vertical, false, true},
                          {UIScrollView::Movement::Unrestricted, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.movement));
        UIScrollView scroll;
        scroll.movement = c.movement;
        EXPECT_EQ(scroll.canMoveHorizontally(), c.horizontal);
        EXPECT_EQ(scroll.canMoveVertically(), c.vertical);
    }
}

// Without disableDragIfFits everything moves; with it, only content that
// sticks out of the clip on an axis the view moves on; the hook overrides both.
TEST_F(UIScrollViewTest, ShouldMoveWhenTheContentSticksOutAlongItsAxis) {
    struct Case {
        const char* name;
        int width, height;
        UIScrollView::Movement movement;
        bool disableIfFits;
        bool expected;
    };
    const Case cases[] = {
        {"fits, not disabled", 100, 100, UIScrollView::Movement::Vertical, false, true},
        {"fits", 100, 100, UIScrollView::Movement::Vertical, true, false},
        {"exactly the clip", 400, 200, UIScrollView::Movement::Unrestricted, true, false},
        {"taller, vertical", 100, 500, UIScrollView::Movement::Vertical, true, true},
        {"taller, horizontal", 100, 500, UIScrollView::Movement::Horizontal, true, false},
        {"wider, horizontal", 900, 100, UIScrollView::Movement::Horizontal, true, true},
        {"wider, vertical", 900, 100, UIScrollView::Movement::Vertical, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.width, c.height, c.movement);
        view->disableDragIfFits = c.disableIfFits;
        EXPECT_EQ(view->shouldMove(), c.expected);
        view->onShouldMove = [&c] { return !c.expected; };
        EXPECT_EQ(view->shouldMove(), !c.expected);
        platform::SceneManager::Reset();
    }
}

// Scrolling moves the object and the clip offset against each other: the
// content slides up in the world, the clip stays put.
TEST_F(UIScrollViewTest, ScrollMovesTheContentUnderAFixedClip) {
    Build(400, 600, UIScrollView::Movement::Vertical);
    view->disableDragIfFits = true;
    const Bounds clipBefore = ClipInWorld();
    const float topBefore = WorldBox().max.y;
    view->Scroll(150.f);
    EXPECT_TRUE(view->isShouldMove());
    EXPECT_FLOAT_EQ(WorldBox().max.y, topBefore + 150.f);
    EXPECT_FLOAT_EQ(clip->clipOffset.y, -150.f);
    EXPECT_FLOAT_EQ(ClipInWorld().min.y, clipBefore.min.y);
    EXPECT_FLOAT_EQ(ClipInWorld().max.y, clipBefore.max.y);
    EXPECT_FALSE(view->isSpringing());  // still within its limits
}

TEST_F(UIScrollViewTest, ContentThatFitsDoesNotScroll) {
    Build(300, 150, UIScrollView::Movement::Vertical);
    view->disableDragIfFits = true;
    view->Scroll(80.f);
    EXPECT_FALSE(view->isShouldMove());
    EXPECT_FLOAT_EQ(view->GetTransform()->LocalPosition().y, 0.f);
    EXPECT_FLOAT_EQ(clip->clipOffset.y, 0.f);
}

// Past the end the content springs back until its bottom meets the clip's
// bottom; stopping the spring leaves it where it is.
TEST_F(UIScrollViewTest, ContentScrolledPastItsEndSpringsBack) {
    Build(400, 600, UIScrollView::Movement::Vertical);
    view->Scroll(700.f);  // 300 beyond the last line
    ASSERT_TRUE(view->isSpringing());
    Frames(60, 0.05);
    EXPECT_FALSE(view->isSpringing());
    EXPECT_NEAR(WorldBox().min.y, ClipInWorld().min.y, 0.11f);

    view->Scroll(-900.f);  // above the start: back to the top
    Frames(2, 0.05);
    const float stoppedAt = WorldBox().max.y;
    view->DisableSpring();
    Frames(20, 0.05);
    EXPECT_FLOAT_EQ(WorldBox().max.y, stoppedAt);
    EXPECT_LT(WorldBox().max.y, ClipInWorld().max.y - 1.f);  // short of the top
}

TEST_F(UIScrollViewTest, ResetPositionPutsTheStartAtTheClipsTopLeft) {
    struct Case {
        UIScrollView::Movement movement;
        bool horizontal, vertical;
    };
    const Case cases[] = {{UIScrollView::Movement::Vertical, false, true},
                          {UIScrollView::Movement::Horizontal, true, false},
                          {UIScrollView::Movement::Unrestricted, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.movement));
        Build(900, 600, c.movement);
        const Bounds start = WorldBox();
        view->MoveRelative({-250.f, 320.f, 0.f});
        view->ResetPosition();
        const Bounds box = WorldBox();
        // The content started at the clip's top left corner; an axis the
        // view does not move on keeps the move.
        EXPECT_FLOAT_EQ(box.max.y, c.vertical ? ClipInWorld().max.y : start.max.y + 320.f);
        EXPECT_FLOAT_EQ(box.min.x, c.horizontal ? ClipInWorld().min.x : start.min.x - 250.f);
        platform::SceneManager::Reset();
    }
}

TEST_F(UIScrollViewTest, RestrictWithinBoundsAtOnce) {
    Build(400, 600, UIScrollView::Movement::Vertical);
    EXPECT_FALSE(view->RestrictWithinBounds(true));
    view->MoveRelative({0.f, -60.f, 0.f});  // the top has dropped below the clip's top
    EXPECT_TRUE(view->RestrictWithinBounds(true));
    EXPECT_FALSE(view->isSpringing());
    EXPECT_FLOAT_EQ(WorldBox().max.y, ClipInWorld().max.y);
}

}  // namespace
}  // namespace ui::test

/*
 * Checks how the portrait solution fits a 720 x 1440 design onto screens of other shapes: the
 * usable area in pixels, the point for an anchor side, the size of a widget, and the component
 * that stretches a widget to that size. The first three tests set a screen size and call the
 * static calculations directly with the fixture's camera. The last two build a root with a
 * stretched widget and run frames before they measure it.
 */
#include <gtest/gtest.h>

#include "platform/PlayerFixture.h"
#include "platform/Screen.h"
#include "splash/CScreenPortraitSolution.h"
#include "splash/UIStretch_PortraitSolution.h"
#include "ui/UICamera.h"
#include "ui/UIProjection.h"
#include "ui/UIRoot.h"

namespace {

using platform::GameObject;
using platform::Screen;
using platform::Vector2;
using platform::Vector3;

// A player on a manual clock and a UI camera on the default layer; the
// screen size is put back afterwards.
class PortraitSolutionTest : public platform::test::PlayerTest {
protected:
    void SetUp() override { m_camera = ui::UICamera::Create("UICamera", 0)->camera(); }
    void TearDown() override {
        PlayerTest::TearDown();
        Screen::SetSize(m_nWidth, m_nHeight);
    }

    // A widget under a flexible root, sized by the portrait solution to `design`.
    static ui::UIWidget* MakeStretched(Vector2 design) {
        GameObject* root = GameObject::Create("Root");
        root->AddComponent<ui::UIRoot>();
        GameObject* object = GameObject::Create("Stretched");
        object->SetParent(root, false);
        auto* widget = object->AddComponent<ui::UIWidget>();
        object->AddComponent<UIStretch_PortraitSolution>()->sizeInPortraitScreen = design;
        return widget;
    }

    // Not owned: the pointer has to be renewed whenever the scene is reset, as the frame test does
    // after each case.
    platform::Camera* m_camera = nullptr;

private:
    // Read while the fixture is constructed, which is before a test body can change the size.
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
};

TEST_F(PortraitSolutionTest, TheUsableAreaFollowsTheScreensShape) {
    // The flags compare height over width with the design's 1440 / 720 = 2: 1920 / 1080 is about
    // 1.78 (less), 2400 / 1080 about 2.22 (neither). A less tall screen keeps its full height and
    // takes half of it as width: 1920 / 2 = 960, leaving (1080 - 960) / 2 = 60 on each side. A
    // taller one keeps its width and gives up 60 below and 120 above, so the centre is (60 + 2280)
    // / 2 = 1170.
    const struct {
        const char* name;
        int width, height;
        bool equal, less;
        CScreenPortraitSolution::Corners expected;
    } cases[] = {
        {"wider: side margins of 60", 1080, 1920, false, true, {60, 1020, 540, 960, 1920, 0}},
        {"taller: 2.5% below, 5% above", 1080, 2400, false, false, {0, 1080, 540, 1170, 2280, 60}},
        {"the design's shape: the whole screen", 720, 1440, true, false, {0, 720, 360, 720, 1440, 0}},
        {"landscape: the design's width at full height", 1920, 1080, false, true, {690, 1230, 960, 540, 1080, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(c.width, c.height);
        EXPECT_EQ(CScreenPortraitSolution::IsScreenRatioEqualThanStander(), c.equal);
        EXPECT_EQ(CScreenPortraitSolution::IsScreenRatioLessThanStander(), c.less);
        const CScreenPortraitSolution::Corners got = CScreenPortraitSolution::CalcScreenCornersPoints(*m_camera);
        EXPECT_FLOAT_EQ(got.left, c.expected.left);
        EXPECT_FLOAT_EQ(got.right, c.expected.right);
        EXPECT_FLOAT_EQ(got.centreX, c.expected.centreX);
        EXPECT_FLOAT_EQ(got.centreY, c.expected.centreY);
        EXPECT_FLOAT_EQ(got.top, c.expected.top);
        EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom);
    }
    // Asked once, with the last case's landscape screen still set.
    EXPECT_TRUE(CScreenPortraitSolution::IsUsingPortraitSolution());
}

TEST_F(PortraitSolutionTest, ScreenPositionsByAnchorSide) {
    using ui::Side;
    Screen::SetSize(1080, 1920);  // area x 60..1020, y 0..1920
    // A value outside the enum, such as 42, gets the centre x and the bottom y, the same point as
    // Bottom.
    const struct {
        Side side;
        Vector2 expected;
    } cases[] = {
        {Side::BottomLeft, {60, 0}},     {Side::Left, {60, 960}},      {Side::TopLeft, {60, 1920}},
        {Side::Top, {540, 1920}},        {Side::TopRight, {1020, 1920}}, {Side::Right, {1020, 960}},
        {Side::BottomRight, {1020, 0}},  {Side::Bottom, {540, 0}},     {Side::Center, {540, 960}},
        {static_cast<Side>(42), {540, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        EXPECT_EQ(CScreenPortraitSolution::CalcScreenPosition(*m_camera, c.side), c.expected);
    }
}

TEST_F(PortraitSolutionTest, AWidgetSizeIsClampedToTheDesignAndWrittenBack) {
    Screen::SetSize(1080, 1920);
    // Without a parent the size is in world units: 960 pixels wide is 1 unit, the full height 2.
    const GameObject* object = GameObject::Create("Widget");
    // Each side is first limited to 720 x 1440, then scaled by its share of the design: 360 / 720
    // of 1 unit is 0.5, and 2000 becomes 1440, the full 2 units.
    const struct {
        Vector2 design, clamped, size;
    } cases[] = {
        {{800, 100}, {720, 100}, {1.f, 100.f / 1440.f * 2.f}},
        {{360, 2000}, {360, 1440}, {0.5f, 2.f}},
        {{720, 1440}, {720, 1440}, {1.f, 2.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.design.x << "x" << c.design.y);
        // A copy, because the call writes the clamped design back into its argument.
        Vector2 design = c.design;
        const Vector2 size = CScreenPortraitSolution::CalcWidgetSizeInScreen(*m_camera, *object->GetTransform(), design);
        EXPECT_EQ(design, c.clamped);
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
    }
}

TEST_F(PortraitSolutionTest, AStretchedWidgetCoversTheUsableAreaOnScreenAfterAFrame) {
    // For 1080 x 2400 the height is 2400 less 7.5%, which is 2220.
    const struct {
        int width, height;
        float left, right, screenHeight;
    } cases[] = {
        {1080, 1920, 60, 1020, 1920},
        {1080, 2400, 0, 1080, 2220},
        {720, 1440, 0, 720, 1440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Screen::SetSize(c.width, c.height);
        const ui::UIWidget* widget = MakeStretched({720, 1440});
        Frames(1);
        const auto corners = widget->worldCorners();
        const Vector3 bottomLeft = ui::UIProjection{}.WorldToScreen(corners[0]);
        const Vector3 topRight = ui::UIProjection{}.WorldToScreen(corners[2]);
        // The widget's size is a whole number of virtual pixels: within 2 screen pixels.
        EXPECT_NEAR(bottomLeft.x, c.left, 2.f);
        EXPECT_NEAR(topRight.x, c.right, 2.f);
        // Only the height is compared, not where the widget sits vertically.
        EXPECT_NEAR(topRight.y - bottomLeft.y, c.screenHeight, 2.f);
        // The next case needs a scene of its own and, after the reset, a new camera on the
        // widget's layer to be stretched at all.
        platform::SceneManager::Reset();
        m_camera = ui::UICamera::Create("UICamera", 0)->camera();
    }
}

TEST_F(PortraitSolutionTest, AStretchWithoutACameraLeavesTheWidgetAlone) {
    Screen::SetSize(1080, 1920);
    m_camera->GetGameObject()->SetLayer(5);  // no UI camera on the widget's layer
    const ui::UIWidget* widget = MakeStretched({720, 1440});
    Frames(2);
    // 100 x 100 is what the widget starts with, as MakeStretched sets no size itself.
    EXPECT_EQ(widget->width(), 100);
    EXPECT_EQ(widget->height(), 100);
}

}  // namespace

/*
 * Checks where anchored widgets land on the screen, and when their anchors are worked out again,
 * as the screen size, the safe area, the anchor shrink and the root's scale change. Tests set
 * these values, run one frame so that the anchors are applied, and convert the widget's world
 * corners back to pixels through UIProjection. The camera tests tie UICamera to that same
 * projection and to its layer. Screen and the shrink switch are shared by the whole process, so
 * the fixture has to restore them.
 */
#include <functional>
#include <optional>

#include "platform/PlayerFixture.h"
#include "platform/Screen.h"
#include "ui/UICamera.h"
#include "ui/UIProjection.h"
#include "ui/UIRoot.h"
#include "ui/UIWidget.h"

namespace ui::test {
namespace {

using platform::GameObject;
using platform::Rect;
using platform::Vector3;

// A widget that counts the anchor passes that reach it.
class CountingWidget : public UIWidget {
public:
    // Counts first and then hands on to the base class, so the widget is still laid out like any
    // other while it is being counted.
    void UpdateAnchors() override {
        ++passes;
        UIWidget::UpdateAnchors();
    }
    int passes = 0;
};

// A player on a manual clock; the screen, its safe area and the anchor
// shrink are put back afterwards.
class UIAnchorScreenTest : public platform::test::PlayerTest {
protected:
    // The base class ends its player before the shared values are restored. Without the restoring,
    // a later test in the same process would start with this one's screen size, cut-out or shrink.
    void TearDown() override {
        PlayerTest::TearDown();
        Screen::SetSize(m_nWidth, m_nHeight);
        Screen::SetSafeArea(std::nullopt);
        UIWidget::SetAnchorShrink(false);
    }

    // A root with a 200 x 100 widget whose top edge sits 20 pixels below the
    // screen's top and whose left edge sits 20 pixels right of its left.
    UIWidget* MakeTopLeftWidget() {
        GameObject* root = GameObject::Create("Root");
        root->AddComponent<UIRoot>();
        GameObject* object = GameObject::Create("TopLeft");
        object->SetParent(root, false);
        auto* widget = object->AddComponent<UIWidget>();
        // The first argument picks the edge, 0 for left or bottom and 1 for right or top, and the
        // second is an offset in pixels from it. On a 1280 x 720 screen the top is 720 - 20 = 700
        // and the bottom 720 - 120 = 600, which gives the box {20, 600, 200, 100}.
        widget->leftAnchor.SetToScreen(0.f, 20);
        widget->rightAnchor.SetToScreen(0.f, 220);
        widget->topAnchor.SetToScreen(1.f, -20);
        widget->bottomAnchor.SetToScreen(1.f, -120);
        return widget;
    }

    // The widget's box on the screen in pixels from the bottom-left.
    static Rect OnScreen(const UIWidget& widget) {
        // Corners 0 and 2 are opposite each other, bottom-left and top-right, so these two are
        // enough to give position and size.
        const auto corners = widget.worldCorners();
        const Vector3 bottomLeft = UIProjection{}.WorldToScreen(corners[0]);
        const Vector3 topRight = UIProjection{}.WorldToScreen(corners[2]);
        return {bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y};
    }

    // Half a pixel of tolerance absorbs the float rounding on the way from pixels to world units
    // and back, yet still catches a shift of one whole pixel.
    static void ExpectRect(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.x, expected.x, 0.5f);
        EXPECT_NEAR(actual.y, expected.y, 0.5f);
        EXPECT_NEAR(actual.width, expected.width, 0.5f);
        EXPECT_NEAR(actual.height, expected.height, 0.5f);
    }

private:
    // Read while the fixture is constructed, before a test body can call SetSize, so these hold
    // the size that TearDown has to put back.
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
};

TEST_F(UIAnchorScreenTest, AUICameraSetUpForTheUIGivesTheProjectionsPoints) {
    const struct {
        int width, height;
    } screens[] = {{1280, 720}, {1080, 1920}, {2400, 1080}};
    const Vector3 worlds[] = {{0, 0, 0}, {1, 1, 0}, {-1.5f, -0.25f, 0}, {0.3f, -1, 0}};
    // The camera is created once, before the sizes change, so it also has to follow the screen
    // from one size to the next.
    const platform::Camera* camera = UICamera::Create("UICamera", 5)->camera();
    ASSERT_NE(camera, nullptr);
    for (const auto& s : screens) {
        Screen::SetSize(s.width, s.height);
        // Built after SetSize in each round, so it cannot carry over the previous screen.
        const UIProjection projection;
        for (const Vector3& world : worlds) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " at " << world.x << "," << world.y);
            const Vector3 viaCamera = camera->WorldToScreenPoint(world);
            const Vector3 viaProjection = projection.WorldToScreen(world);
            EXPECT_NEAR(viaCamera.x, viaProjection.x, 1e-2f);
            EXPECT_NEAR(viaCamera.y, viaProjection.y, 1e-2f);
            // The way back starts from the projection's point, not the camera's own, so an error
            // that cancels itself out within the camera would still show.
            const Vector3 back = camera->ScreenToWorldPoint(viaProjection);
            EXPECT_NEAR(back.x, world.x, 1e-4f);
            EXPECT_NEAR(back.y, world.y, 1e-4f);
        }
    }
}

TEST_F(UIAnchorScreenTest, FindCameraForLayerFindsTheEnabledUICameraOfThatLayer) {
    EXPECT_EQ(UICamera::FindCameraForLayer(5), nullptr);
    UICamera* uiCamera = UICamera::Create("UICamera", 5);
    EXPECT_EQ(UICamera::FindCameraForLayer(5), uiCamera->camera());
    EXPECT_EQ(UICamera::FindCameraForLayer(0), nullptr);
    // Disabling the component is enough to take the camera out of the search; its object and
    // camera still exist.
    uiCamera->SetEnabled(false);
    EXPECT_EQ(UICamera::FindCameraForLayer(5), nullptr);
    // A mark without a camera on its object marks nothing.
    GameObject* bare = GameObject::Create("Bare");
    bare->SetLayer(8);
    bare->AddComponent<UICamera>();
    EXPECT_EQ(UICamera::FindCameraForLayer(8), nullptr);
}

TEST_F(UIAnchorScreenTest, ScreenAnchorsKeepToTheSafeAreaWhileTheShrinkIsOn) {
    // 1280 x 720: the root's virtual pixels are screen pixels.
    const struct {
        const char* name;
        bool shrink;
        std::optional<Rect> safeArea;
        bool uiCamera;
        // With the shrink on, the anchors count from the safe area's edges: a top at 640 puts the
        // bottom edge at 640 - 120 = 520, and a left edge at 90 puts the widget at 90 + 20 = 110.
        // The size stays 200 x 100 because opposite anchors share the same edge.
        Rect expected;
    } cases[] = {
        {"whole screen", false, std::nullopt, false, {20, 600, 200, 100}},
        {"a cut-out is ignored while the shrink is off", false, Rect{0, 0, 1280, 640}, false, {20, 600, 200, 100}},
        {"the shrink without a cut-out", true, std::nullopt, false, {20, 600, 200, 100}},
        {"80 pixels cut at the top move it down by 80", true, Rect{0, 0, 1280, 640}, false, {20, 520, 200, 100}},
        {"a cut-out at the left moves it right", true, Rect{90, 0, 1190, 720}, false, {110, 600, 200, 100}},
        {"through the layer's UI camera", true, Rect{0, 0, 1280, 640}, true, {20, 520, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea(c.safeArea);
        UIWidget::SetAnchorShrink(c.shrink);
        // Layer 0 matches the widget, whose layer is never set here. The result must be the same
        // as without a camera.
        if (c.uiCamera) UICamera::Create("UICamera", 0);
        const UIWidget* widget = MakeTopLeftWidget();
        // The anchors are applied by the frame, so the box is measured after it.
        Frames(1);
        ExpectRect(OnScreen(*widget), c.expected);
        // Removes this case's root, widget and camera, so that the next one starts without them.
        // The widget pointer is not usable after this.
        platform::SceneManager::Reset();
    }
}

TEST_F(UIAnchorScreenTest, ChangesOfTheScreenRerunTheAnchorsNextFrame) {
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea(Rect{0, 0, 1280, 640});
    const UIWidget* widget = MakeTopLeftWidget();
    Frames(1);
    // The cut-out is already set, but the shrink is still off, so the whole height counts: 720 -
    // 120 = 600. The steps below move the same widget to 640 - 120 = 520 and then to 700 - 120 =
    // 580.
    ExpectRect(OnScreen(*widget), {20, 600, 200, 100});

    UIWidget::SetAnchorShrink(true);
    Frames(1);
    ExpectRect(OnScreen(*widget), {20, 520, 200, 100});

    Screen::SetSafeArea(Rect{0, 0, 1280, 700});
    Frames(1);
    ExpectRect(OnScreen(*widget), {20, 580, 200, 100});

    // A taller screen (still one virtual pixel per screen pixel): the top moves up.
    Screen::SetSafeArea(std::nullopt);
    Screen::SetSize(1280, 1000);
    Frames(1);
    ExpectRect(OnScreen(*widget), {20, 880, 200, 100});
}

TEST_F(UIAnchorScreenTest, EachChangeOfTheScreenRunsTheAnchorsOnce) {
    Screen::SetSize(1280, 720);
    GameObject* rootObject = GameObject::Create("Root");
    auto* root = rootObject->AddComponent<UIRoot>();
    GameObject* object = GameObject::Create("Counting");
    object->SetParent(rootObject, false);
    auto* widget = object->AddComponent<CountingWidget>();
    // Lets the first layout happen before counting starts, so that it is not charged to the first
    // case.
    Frames(1);
    const struct {
        const char* change;
        std::function<void()> apply;
        int passes;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a taller screen changes the scale and the layout", [] { Screen::SetSize(1280, 900); }, 1},
        {"a wider screen changes the layout only", [] { Screen::SetSize(1600, 900); }, 1},
        {"a new scale factor changes the scale only", [root] { root->scaleFactor = 2.f; }, 1},
        {"a new safe area under the shrink", [] {
             UIWidget::SetAnchorShrink(true);
             Screen::SetSafeArea(Rect{0, 0, 1600, 800});
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Cleared before the change is applied, so a pass made at once by the setter would be
        // counted together with the one in the frame.
        widget->passes = 0;
        c.apply();
        Frames(1);
        EXPECT_EQ(widget->passes, c.passes);
    }
}

}  // namespace
}  // namespace ui::test

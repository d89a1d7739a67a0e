/*
 * Checks how UIRoot turns the screen size into a virtual height and into the scale of its object.
 * The first test runs the scaling styles and fit settings against fixed screens; the second checks
 * that a changed scale also updates the anchors below the root. Screen size and platform are
 * process-wide, so the fixture puts both back after each test.
 */
#include "UiTest.h"
#include "platform/Application.h"
#include "ui/UIRoot.h"
#include "ui/UIWidget.h"

namespace ui::test {
namespace {

class UIRootTest : public UiTest {
protected:
    void TearDown() override {
        Screen::SetSize(m_nWidth, m_nHeight);
        platform::Application::SetPlatform(m_platform);
        UiTest::TearDown();
    }

private:
    // Read when the fixture is built, before a test body can change them.
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
    platform::RuntimePlatform m_platform = platform::Application::Platform();
};

TEST_F(UIRootTest, ActiveHeightFollowsTheScalingStyle) {
    using S = UIRoot::Scaling;
    // At 1440 × 1080, fitting the width gives 1280 × 1080 / 1440 = 960 and fitting the height
    // gives 720. Fitting both takes the larger of the two; fitting neither takes the smaller, as
    // with 540 against 720 at 2560 × 1080.
    const struct {
        const char* name;
        int screenWidth, screenHeight;
        S style;
        bool fitWidth, fitHeight;
        int expected;
    } cases[] = {
        {"flexible uses the screen", 1920, 1080, S::Flexible, false, true, 1080},
        {"flexible raised to the minimum", 640, 200, S::Flexible, false, true, 320},
        {"flexible lowered to the maximum", 3840, 2160, S::Flexible, false, true, 1536},
        {"constrained fit height", 1920, 1080, S::Constrained, false, true, 720},
        {"constrained fit width on a narrow screen", 1440, 1080, S::Constrained, true, false, 960},
        {"fit both picks the width on a narrow screen", 1440, 1080, S::Constrained, true, true, 960},
        {"fit both picks the height on a wide screen", 2400, 1080, S::Constrained, true, true, 720},
        {"fill picks the width on a wide screen", 2560, 1080, S::Constrained, false, false, 540},
        {"mobiles-only style is flexible on the desktop", 1920, 1080, S::ConstrainedOnMobiles, false, true, 1080},
    };
    auto* root = Make("Root")->AddComponent<UIRoot>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(c.screenWidth, c.screenHeight);
        root->scalingStyle = c.style;
        root->fitWidth = c.fitWidth;
        root->fitHeight = c.fitHeight;
        EXPECT_EQ(root->activeHeight(), c.expected);
    }
    // The style that gave 1080 on the desktop now counts as constrained and gives 720 on the same
    // screen.
    platform::Application::SetPlatform(platform::RuntimePlatform::Android);
    Screen::SetSize(1920, 1080);
    root->scalingStyle = S::ConstrainedOnMobiles;
    root->fitWidth = false;
    root->fitHeight = true;
    EXPECT_EQ(root->activeHeight(), 720);
}

TEST_F(UIRootTest, UpdateScaleSetsTheScaleAndUpdatesAnchorsOnChange) {
    Screen::SetSize(1280, 720);
    platform::GameObject* rootObject = Make("Root");
    auto* root = rootObject->AddComponent<UIRoot>();
    auto* frame = rootObject->AddComponent<UIWidget>();
    frame->SetDimensions(400, 400);
    auto* child = Make("Child", rootObject)->AddComponent<UIWidget>();
    // Ties both side edges to the frame's, so an anchor update makes the child as wide as the
    // frame.
    child->leftAnchor.Set(frame, 0.f, 0);
    child->rightAnchor.Set(frame, 1.f, 0);

    // The root scaled itself when it was made; a scale that moves updates the anchors.
    rootObject->GetTransform()->SetLocalScale({1.f, 1.f, 1.f});
    root->scalingStyle = UIRoot::Scaling::Constrained;
    root->UpdateScale(true);
    EXPECT_NEAR(rootObject->GetTransform()->LocalScale().x, 2.f / 720.f, 1e-7f);
    EXPECT_EQ(child->width(), 400);

    // An anchor update would now make the child 300 wide, so a width of 400 shows that none ran.
    frame->SetDimensions(300, 400);
    root->UpdateScale(true);  // scale unchanged: anchors stay as they were
    EXPECT_EQ(child->width(), 400);
}

}  // namespace
}  // namespace ui::test

// The screen adaptations seen in the drawn picture: the portrait solution
// fits a 720 × 1440 design into the usable area of a wider screen, and the
// anchor shrink moves widgets anchored to the screen out of a cut-out.

#include <gtest/gtest.h>

#include <optional>

#include "platform/PlayerFixture.h"
#include "platform/Screen.h"
#include "splash/CLogicIPhoneXSetting.h"
#include "splash/Config_HybridPre.h"
#include "splash/UIStretch_PortraitSolution.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"
#include "ui/UICamera.h"
#include "ui/UIRoot.h"
#include "ui/UISprite.h"

namespace {

using platform::GameObject;
using platform::Screen;

const platform::Color kWhite = platform::Color::White();

class AdaptationPictureTest : public platform::test::PlayerTest {
protected:
    void SetUp() override { ResetSwitch(); }
    void TearDown() override {
        PlayerTest::TearDown();
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea(std::nullopt);
        ResetSwitch();
    }
    static void ResetSwitch() {
        Config_HybridPre::Destroy();
        if (CLogicIPhoneXSetting::IsExist()) CLogicIPhoneXSetting::Inst().DestroyIns();
    }

    static ui::UISprite* MakeSprite(const char* name) {
        GameObject* root = GameObject::Create("Root");
        root->AddComponent<ui::UIRoot>();
        GameObject* object = GameObject::Create(name);
        object->SetParent(root, false);
        return object->AddComponent<ui::UISprite>();
    }
    ui::Frame Draw() {
        Frames(1);
        ui::Frame frame;
        m_renderer.Render(frame);
        return frame;
    }
    // Whether the pixel at (x, y), counted from the bottom-left, is the sprite's.
    static bool Lit(const ui::Frame& frame, int x, int y) { return frame.At(x, frame.height - 1 - y) == kWhite; }

    ui::PictureRenderer m_renderer;
};

TEST_F(AdaptationPictureTest, ThePortraitSolutionDrawsTheDesignInsideTheSideMargins) {
    Screen::SetSize(1080, 1920);  // wider than 1 : 2, so 60 pixels stay free on each side
    ui::UICamera::Create("UICamera", 0);
    MakeSprite("Stretched")->GetGameObject()->AddComponent<UIStretch_PortraitSolution>();
    const ui::Frame frame = Draw();
    ASSERT_EQ(frame.width, 1080);
    for (const int y : {10, 960, 1910}) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(Lit(frame, 57, y));
        EXPECT_TRUE(Lit(frame, 63, y));
        EXPECT_TRUE(Lit(frame, 1016, y));
        EXPECT_FALSE(Lit(frame, 1023, y));
    }
}

TEST_F(AdaptationPictureTest, TheAnchorShrinkMovesATopBarOutOfTheCutOut) {
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea(platform::Rect{0, 0, 1280, 640});  // 80 pixels cut at the top
    ui::UISprite* bar = MakeSprite("TopBar");
    bar->leftAnchor.SetToScreen(0.f, 0);
    bar->rightAnchor.SetToScreen(1.f, 0);
    bar->topAnchor.SetToScreen(1.f, -20);
    bar->bottomAnchor.SetToScreen(1.f, -100);

    ui::Frame frame = Draw();  // without the shrink: 620 to 700
    EXPECT_TRUE(Lit(frame, 640, 690));
    EXPECT_FALSE(Lit(frame, 640, 610));

    Config_HybridPre::Inst().SetModelX(true);  // a device with a cut-out: 540 to 620
    frame = Draw();
    EXPECT_FALSE(Lit(frame, 640, 690));
    EXPECT_TRUE(Lit(frame, 640, 610));
    EXPECT_TRUE(Lit(frame, 640, 545));
    EXPECT_FALSE(Lit(frame, 640, 535));
}

}  // namespace

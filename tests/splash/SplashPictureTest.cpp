// The real start-up screen drawn as a picture.

#include <gtest/gtest.h>

#include <string>

#include "platform/Screen.h"
#include "splash/CUILoading_Static.h"
#include "splash/SplashScreenFixture.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"

namespace {

class SplashPictureTest : public splash_test::SplashScreenTest {
protected:
    void SetUp() override {
        SplashScreenTest::SetUp();
        platform::Screen::SetSize(1280, 720);
        m_splash = CUISplash::CreateScreen();
        ASSERT_NE(m_splash, nullptr);
        CUILoading_Static::Inst()->SetVisible(true);
        Frames(2, 0.1);
    }

    ui::Frame Draw() {
        ui::Frame frame;
        m_renderer.Render(frame);
        return frame;
    }

    CUISplash* m_splash = nullptr;
    ui::PictureRenderer m_renderer;
};

TEST_F(SplashPictureTest, LoadingBarFillsItsFractionAndTheTitleShowsInChinese) {
    m_splash->SetTitle("正在检查更新");
    // The bar is 1000 pixels wide, 280 below the screen's centre, on a
    // 1280 × 720 screen laid out for 1280 × 720.
    const int row = 720 - 1 - (360 - 280);
    for (float fraction : {0.01f, 0.25f, 0.3f, 0.5f, 0.87f, 1.f}) {
        SCOPED_TRACE(fraction);
        m_splash->SetProgress("下载资源 3/10", fraction);
        Frames(1, 0.1);
        const ui::Frame frame = Draw();
        int filled = 0;
        for (int x = 0; x < frame.width; ++x) filled += frame.At(x, row) == platform::Color::White() ? 1 : 0;
        EXPECT_NEAR(filled, 1000.f * fraction, 1.f);
        EXPECT_EQ(frame.At(140, row), platform::Color::White());  // from the bar's left end
    }
    // The title's label (800 × 40 around 240 below the centre) holds glyphs.
    const ui::Frame frame = Draw();
    int inked = 0;
    for (int y = 600 - 20; y < 600 + 20; ++y)
        for (int x = 240; x < 1040; ++x) inked += frame.At(x, y).r > 0.5f ? 1 : 0;
    EXPECT_GT(inked, 200);
    EXPECT_LT(inked, 800 * 40 / 4);
}

}  // namespace

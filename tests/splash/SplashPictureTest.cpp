// The real start-up screen drawn as a picture.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/Screen.h"
#include "ui/UIProgressBar.h"
#include "splash/CUILoading_Static.h"
#include "splash/Config_HybridPre.h"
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

    // The row of the frame at `y` pixels above the screen's bottom edge.
    static int RowOf(int y) { return platform::Screen::height() - 1 - y; }
    // Whether a pixel shows the bar's filled part.
    static bool IsBar(platform::Color pixel) {
        const platform::Color bar = CUILoading_Static::Inst()->m_pbPercent01.lock()->color();
        const auto near = [](float a, float b) { return std::fabs(a - b) < 1.f / 255.f; };
        return near(pixel.r, bar.r) && near(pixel.g, bar.g) && near(pixel.b, bar.b);
    }
    // The height above the screen's bottom edge of the bar's middle row in the picture.
    int BarHeight() {
        m_splash->SetProgress("", 1.f);
        Frames(1, 0.1);
        const ui::Frame frame = Draw();
        for (int y = 0; y < frame.height; ++y) {
            if (IsBar(frame.At(640, RowOf(y))) && !IsBar(frame.At(640, RowOf(y + 12)))) return y;
        }
        return -1;
    }

    CUISplash* m_splash = nullptr;
    ui::PictureRenderer m_renderer;
};

TEST_F(SplashPictureTest, LoadingBarFillsItsFractionAndTheTitleShowsInChinese) {
    m_splash->SetTitle("正在检查更新");
    // The bar is 1000 pixels wide, 80 above the screen's bottom edge, on a
    // 1280 × 720 screen laid out for 1280 × 720.
    const int row = RowOf(80);
    for (float fraction : {0.01f, 0.25f, 0.3f, 0.5f, 0.87f, 1.f}) {
        SCOPED_TRACE(fraction);
        m_splash->SetProgress("下载资源 3/10", fraction);
        Frames(1, 0.1);
        const ui::Frame frame = Draw();
        int filled = 0;
        for (int x = 0; x < frame.width; ++x) filled += IsBar(frame.At(x, row)) ? 1 : 0;
        EXPECT_NEAR(filled, 1000.f * fraction, 1.f);
        EXPECT_TRUE(IsBar(frame.At(140, row)));  // from the bar's left end
    }
    // The title's label (800 × 40 around 240 below the centre) holds glyphs.
    const ui::Frame frame = Draw();
    int inked = 0;
    for (int y = 600 - 20; y < 600 + 20; ++y)
        for (int x = 240; x < 1040; ++x) inked += frame.At(x, y).r > 0.5f ? 1 : 0;
    EXPECT_GT(inked, 200);
    EXPECT_LT(inked, 800 * 40 / 4);
}

TEST_F(SplashPictureTest, OnADeviceWithACutOutTheBarKeepsToTheSafeArea) {
    const int plain = BarHeight();
    EXPECT_NEAR(plain, 80, 1);
    platform::Screen::SetSafeArea(platform::Rect{0.f, 60.f, 1280.f, 660.f});  // 60 pixels cut at the bottom
    Config_HybridPre::Inst().SetModelX(true);
    Frames(1, 0.1);
    EXPECT_NEAR(BarHeight(), plain + 60, 1);
    Config_HybridPre::Inst().SetModelX(false);
    platform::Screen::SetSafeArea(std::nullopt);
    Frames(1, 0.1);
    EXPECT_NEAR(BarHeight(), plain, 1);
}

}  // namespace

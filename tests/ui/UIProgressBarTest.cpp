/*
 * Checks how UIProgressBar stores a value: clamped to 0..1, snapped to its steps, and announced
 * only when the stored value moves. The sprite's fill amount is held to the same clamping.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "UiTest.h"
#include "ui/UIProgressBar.h"
#include "ui/UISprite.h"

namespace ui::test {
namespace {

using UIProgressBarTest = UiTest;

TEST_F(UIProgressBarTest, ValueIsClampedToTheUnitRange) {
    const struct {
        float in;
        float out;
    } cases[] = {{0.f, 0.f}, {0.47f, 0.47f}, {1.f, 1.f}, {-0.5f, 0.f}, {3.f, 1.f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.f}, {std::numeric_limits<float>::infinity(), 1.f}};
    auto* bar = Make("Bar")->AddComponent<UIProgressBar>();
    auto* sprite = Make("Fill")->AddComponent<UISprite>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Starts each case from a value no row expects, so an input that is simply ignored, NaN
        // for one, would show up.
        bar->SetValue(0.5f);
        bar->SetValue(c.in);
        EXPECT_FLOAT_EQ(bar->Value(), c.out);
        sprite->SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(sprite->fillAmount(), c.out);
    }
}

TEST_F(UIProgressBarTest, ChangeIsRaisedOnlyWhenTheValueMoves) {
    auto* bar = Make("Bar")->AddComponent<UIProgressBar>();
    std::vector<float> heard;
    bar->OnChange().Add([&](float value) { heard.push_back(value); });
    bar->SetValue(0.f);   // already 0
    bar->SetValue(0.25f);
    bar->SetValue(0.25f);
    bar->SetValue(2.f);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.f}));
}

TEST_F(UIProgressBarTest, StepsSnapTheValue) {
    auto* bar = Make("Bar")->AddComponent<UIProgressBar>();
    // Five steps make four intervals, and a value goes to the nearest step: 0.3 × 4 = 1.2 gives
    // step 1, 0.9 × 4 = 3.6 gives step 4.
    bar->SetNumberOfSteps(5);  // 0, 0.25, 0.5, 0.75, 1
    bar->SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    bar->SetValue(0.9f);
    EXPECT_FLOAT_EQ(bar->Value(), 1.f);
}

}  // namespace
}  // namespace ui::test

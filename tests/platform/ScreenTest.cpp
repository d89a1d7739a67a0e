/*
 * Checks the lower limit on the screen size and the sleep timeout's starting value.
 */
#include "platform/Screen.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Puts the screen facts back for the tests that follow.
class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        Screen::SetSize(m_nWidth, m_nHeight);
        Screen::SetSleepTimeout(m_nSleepTimeout);
    }

private:
    // These initializers read the shared screen state when the fixture is constructed, before the
    // test body changes it, and TearDown writes it back. A new setting changed by a test needs the
    // same treatment.
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
    int m_nSleepTimeout = Screen::sleepTimeout();
};

TEST_F(ScreenTest, SizeNeverDropsBelowOnePixel) {
    // Layout divides by both sides.
    Screen::SetSize(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    Screen::SetSize(1080, 2340);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2340);
}

TEST_F(ScreenTest, SleepTimeoutKeepsTheDeviceSettingUntilChanged) {
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace platform

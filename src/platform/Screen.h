#pragma once
// Screen: the engine's screen facts: the size in pixels (the game window on
// the desktop) and the sleep time-out. The player sets the size; the
// start-up keeps the screen from sleeping.

#include <algorithm>

namespace platform {

// Values of Screen::sleepTimeout other than a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    static int width() { return s_nWidth; }
    static int height() { return s_nHeight; }
    // Sizes below 1 are raised to 1.
    static void SetSize(int width, int height) {
        s_nWidth = std::max(width, 1);
        s_nHeight = std::max(height, 1);
    }

    // Seconds without input before the device dims the screen, or one of
    // the SleepTimeout values; the device's own setting until changed.
    static int sleepTimeout() { return s_nSleepTimeout; }
    static void SetSleepTimeout(int timeout) { s_nSleepTimeout = timeout; }

private:
    static inline int s_nWidth = 1280;
    static inline int s_nHeight = 720;
    static inline int s_nSleepTimeout = SleepTimeout::SystemSetting;
};

}  // namespace platform

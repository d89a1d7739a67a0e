#pragma once
// Screen: the engine's screen facts: the size in pixels (the game window on
// the desktop), the safe area (the part a notch or cut-out leaves free) and
// the sleep time-out. The player sets the size and safe area; the start-up
// keeps the screen from sleeping.

#include <algorithm>
#include <optional>

#include "platform/Math.h"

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

    // Pixels from the bottom-left corner; the whole screen unless a safe
    // area was set.
    static Rect safeArea() {
        return s_safeArea.value_or(Rect{0.f, 0.f, static_cast<float>(s_nWidth), static_cast<float>(s_nHeight)});
    }
    // None: the whole screen again.
    static void SetSafeArea(std::optional<Rect> area) { s_safeArea = area; }

    // Seconds without input before the device dims the screen, or one of
    // the SleepTimeout values; the device's own setting until changed.
    static int sleepTimeout() { return s_nSleepTimeout; }
    static void SetSleepTimeout(int timeout) { s_nSleepTimeout = timeout; }

private:
    static inline int s_nWidth = 1280;
    static inline int s_nHeight = 720;
    static inline std::optional<Rect> s_safeArea;
    static inline int s_nSleepTimeout = SleepTimeout::SystemSetting;
};

}  // namespace platform

/*
 * Sizes the UI root from the screen: activeHeight gives the virtual height, and the portrait
 * branch of UpdateScale turns it into a scale; otherwise the base class does the scaling.
 */
#include "splash/UIRootEx.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"

namespace {
// Scales closer than this in every part count as unchanged.
constexpr float kScaleEpsilon = 1e-4f;
}  // namespace

UIRootEx::UIRootEx() {
    fixedHeight = 720;
    fitHeight = true;
    manualWidth = 1280;
    manualHeight = 720;
    minimumHeight = 320;
    maximumHeight = 1536;
    scaleFactor = 1.f;
}

int UIRootEx::activeHeight() const {
    const float screenWidth = static_cast<float>(platform::Screen::width());
    const float screenHeight = static_cast<float>(platform::Screen::height());
    float height = std::max(2.f, screenHeight);
    if (activeScaling() == Scaling::Constrained) height = static_cast<float>(manualHeight);
    if (m_bCareWidth) {
        // With an initial size of 1 x 1 and no constraint, a 1440 x 720 screen is twice this
        // width, so 720 becomes 360; 720 x 1440 gives 2880, which the clamp cuts to 1536.
        const float widthAtInitialShape = screenHeight / m_vInitialSize.y * m_vInitialSize.x;
        height = std::trunc(height / (screenWidth / widthAtInitialShape));
    }
    // std::clamp requires low <= high, so the minimum wins when the two limits are crossed.
    return std::clamp(static_cast<int>(height), minimumHeight, std::max(minimumHeight, maximumHeight));
}

void UIRootEx::UpdateScale(bool updateAnchors) {
    if (!m_bUsingScale_ScreenPortrait) {
        UIRoot::UpdateScale(updateAnchors);
        return;
    }
    platform::Transform* transform = GetTransform();
    const int height = activeHeight();
    if (!transform || height <= 0) return;
    const float screenWidth = static_cast<float>(platform::Screen::width());
    const float screenHeight = static_cast<float>(platform::Screen::height());
    const float ratio = screenHeight >= screenWidth ? screenHeight / screenWidth : 1.f;
    // For a 720 x 1440 screen, active height 1440 and scale factor 1, the ratio 2 gives s = 4 /
    // 1440 and, with fixedHeight 720, z = 4 / 720.
    const float s = ratio * 2.f / static_cast<float>(height) * scaleFactor;
    const float depthHeight = static_cast<float>(fixedHeight > 0 ? fixedHeight : height);
    const float z = ratio * 2.f / depthHeight * scaleFactor;
    ApplyScale({s, s, z}, kScaleEpsilon, updateAnchors);
}

/*
 * Works out the screen's height in virtual pixels and scales the root so that this height fills
 * the screen. Refresh, run at start and on updates, rescales with broadcasting off, compares the
 * scale and screen layout with their earlier values, and sends a single anchor update down if
 * either changed. UpdateScale relies on the virtual activeHeight, so a derived root can replace
 * the sizing alone.
 */
#include "ui/UIRoot.h"

#include <algorithm>
#include <cmath>

#include "platform/Application.h"

namespace ui {

namespace {
constexpr float kScaleEpsilon = 1e-6f;
}  // namespace

UIRoot::Scaling UIRoot::activeScaling() const {
    if (scalingStyle != Scaling::ConstrainedOnMobiles) return scalingStyle;
    const platform::RuntimePlatform platform = platform::Application::Platform();
    const bool mobile = platform == platform::RuntimePlatform::Android || platform == platform::RuntimePlatform::IPhonePlayer;
    return mobile ? Scaling::Constrained : Scaling::Flexible;
}

int UIRoot::activeHeight() const {
    const float screenWidth = static_cast<float>(Screen::width());
    const float screenHeight = static_cast<float>(Screen::height());
    const float aspect = screenWidth / screenHeight;
    if (activeScaling() == Scaling::Flexible) {
        // The upper bound is raised to at least minimumHeight, because std::clamp needs its bounds
        // in order.
        const float height = std::clamp(screenHeight, static_cast<float>(minimumHeight),
                                        static_cast<float>(std::max(minimumHeight, maximumHeight)));
        const bool portrait = screenHeight > screenWidth;
        // A 1080 x 1920 screen is clamped to 1536; with portrait shrinking, dividing by the aspect
        // 0.5625 gives 2731.
        return static_cast<int>(std::lround(shrinkPortraitUI && portrait ? height / aspect : height));
    }
    const int manualH = std::max(manualHeight, 1);
    // The height at which manualWidth exactly spans the screen: 1280 on a 4:3 screen gives 960.
    const float fromWidth = static_cast<float>(manualWidth) / aspect;
    const float designAspect = static_cast<float>(manualWidth) / static_cast<float>(manualH);
    // Fitting both takes the larger height, so the whole design stays visible: 1280 x 720 gets 960
    // on a 4:3 screen and 720 on one wider than the design.
    if (fitWidth && fitHeight) return designAspect > aspect ? static_cast<int>(std::lround(fromWidth)) : manualH;
    if (fitWidth) return static_cast<int>(std::lround(fromWidth));
    if (fitHeight) return manualH;
    // Fitting neither takes the smaller height, so the design covers the screen and may run past
    // its edges: 720 on that 4:3 screen.
    return designAspect < aspect ? static_cast<int>(std::lround(fromWidth)) : manualH;
}

float UIRoot::pixelSizeAdjustment() const {
    return static_cast<float>(activeHeight()) / static_cast<float>(Screen::height());
}

void UIRoot::UpdateScale(bool updateAnchors) {
    platform::Transform* transform = GetTransform();
    const int height = activeHeight();
    if (!transform || height <= 0) return;
    // The UI's world is two units high, so a height of 720 gives a scale of about 0.00278.
    const float size = 2.f / static_cast<float>(height) * scaleFactor;
    ApplyScale({size, size, size}, kScaleEpsilon, updateAnchors);
}

void UIRoot::ApplyScale(const platform::Vector3& scale, float epsilon, bool updateAnchors) {
    platform::Transform* transform = GetTransform();
    const platform::Vector3 current = transform->LocalScale();
    if (std::fabs(current.x - scale.x) <= epsilon && std::fabs(current.y - scale.y) <= epsilon &&
        std::fabs(current.z - scale.z) <= epsilon)
        return;
    transform->SetLocalScale(scale);
    if (updateAnchors) BroadcastUpdateAnchors();
}

void UIRoot::Refresh() {
    const platform::Transform* transform = GetTransform();
    if (!transform) return;
    const platform::Vector3 before = transform->LocalScale();
    UpdateScale(false);
    // Exact: the scale is written only when it moved beyond its epsilon.
    const platform::Vector3 after = transform->LocalScale();
    const bool rescaled = before.x != after.x || before.y != after.y || before.z != after.z;
    const ScreenLayout layout{Screen::width(), Screen::height(), UIWidget::AnchorScreenRect()};
    // The stored layout starts empty and so differs from any real one, which makes the first call
    // broadcast.
    const bool moved = m_lastLayout != layout;
    m_lastLayout = layout;
    // One pass serves both changes.
    if (rescaled || moved) BroadcastUpdateAnchors();
}

void UIRoot::BroadcastUpdateAnchors() const {
    const platform::GameObject* object = GetGameObject();
    if (!object) return;
    for (UIWidget* widget : object->GetComponentsInChildren<UIWidget>(true)) widget->UpdateAnchors();
}

}  // namespace ui

/*
 * Projects world points to pixels and back through the camera's view space. Both directions take
 * the half height from HalfHeightAt and widen it by Aspect, so they must keep sharing those two
 * for one to undo the other. The z of a screen point is the view-space depth, passed through
 * unscaled.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"

namespace platform {

int Camera::PixelWidth() const { return m_nPixelWidth > 0 ? m_nPixelWidth : Screen::width(); }
int Camera::PixelHeight() const { return m_nPixelHeight > 0 ? m_nPixelHeight : Screen::height(); }

void Camera::SetPixelSize(int width, int height) {
    // Clamping to 1 keeps Aspect from dividing by zero. It also means no call brings back the
    // stored 0 that stands for the screen's size.
    m_nPixelWidth = std::max(width, 1);
    m_nPixelHeight = std::max(height, 1);
}

float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

Rect Camera::pixelRect() const {
    return {0.f, 0.f, static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
}

float Camera::HalfHeightAt(float depth) const {
    if (m_bOrthographic) return m_fOrthographicSize;
    // A point in the camera's plane has no projection; keep it finite.
    constexpr float kMinDepth = 1e-6f;
    // The sign of the depth survives, so behind the camera the half height is negative and the
    // projected x and y come out mirrored.
    const float clamped = std::fabs(depth) > kMinDepth ? depth : kMinDepth;
    return std::tan(m_fFieldOfView * math::kDegToRad * 0.5f) * clamped;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Transform* transform = GetTransform();
    const Vector3 position = transform ? transform->Position() : Vector3::Zero();
    const Quaternion rotation = transform ? transform->Rotation() : Quaternion::Identity();
    const Vector3 view = Quaternion::Inverse(rotation) * (world - position);

    const float halfHeight = HalfHeightAt(view.z);
    const float halfWidth = halfHeight * Aspect();
    // Maps -1..1 across the view to 0..size. With an orthographic size of 5 and a height of 600, a
    // view y of 2.5 gives (0.5 + 1) * 0.5 * 600 = 450.
    return {(view.x / halfWidth + 1.f) * 0.5f * static_cast<float>(PixelWidth()),
            (view.y / halfHeight + 1.f) * 0.5f * static_cast<float>(PixelHeight()), view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const float halfHeight = HalfHeightAt(screen.z);
    const float halfWidth = halfHeight * Aspect();
    const Vector3 view{(screen.x / static_cast<float>(PixelWidth()) * 2.f - 1.f) * halfWidth,
                       (screen.y / static_cast<float>(PixelHeight()) * 2.f - 1.f) * halfHeight, screen.z};
    const Transform* transform = GetTransform();
    // Without a transform, view space is world space, matching the zero position and identity
    // rotation used in WorldToScreenPoint.
    if (!transform) return view;
    return transform->Position() + transform->Rotation() * view;
}

Camera* Camera::Main() {
    for (Camera* camera : FindObjectsOfType<Camera>()) {
        if (camera->Enabled() && camera->GetGameObject()->CompareTag("MainCamera")) return camera;
    }
    return nullptr;
}

}  // namespace platform

#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

namespace platform {

void Camera::SetPixelSize(int width, int height) {
    m_nPixelWidth = std::max(width, 1);
    m_nPixelHeight = std::max(height, 1);
}

float Camera::Aspect() const { return static_cast<float>(m_nPixelWidth) / static_cast<float>(m_nPixelHeight); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Transform* transform = GetTransform();
    const Vector3 position = transform ? transform->Position() : Vector3::Zero();
    const Quaternion rotation = transform ? transform->Rotation() : Quaternion::Identity();
    const Vector3 view = Quaternion::Inverse(rotation) * (world - position);

    float halfHeight = m_fOrthographicSize;
    if (!m_bOrthographic) {
        // A point in the camera's plane has no projection; keep it finite.
        constexpr float kMinDepth = 1e-6f;
        const float depth = std::fabs(view.z) > kMinDepth ? view.z : kMinDepth;
        halfHeight = std::tan(m_fFieldOfView * math::kDegToRad * 0.5f) * depth;
    }
    const float halfWidth = halfHeight * Aspect();
    return {(view.x / halfWidth + 1.f) * 0.5f * static_cast<float>(m_nPixelWidth),
            (view.y / halfHeight + 1.f) * 0.5f * static_cast<float>(m_nPixelHeight), view.z};
}

Camera* Camera::Main() {
    for (Camera* camera : FindObjectsOfType<Camera>()) {
        if (camera->Enabled() && camera->GetGameObject()->CompareTag("MainCamera")) return camera;
    }
    return nullptr;
}

}  // namespace platform

#include "splash/UIWidgetEx.h"

std::array<platform::Vector3, 4> UIWidgetEx::ShiftedLocalCorners() const {
    const platform::Vector2 offset = pivotOffset();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    const float x0 = static_cast<float>(m_nOffSetX) - offset.x * w;
    const float y0 = static_cast<float>(m_nOffSetY) - offset.y * h;
    return {{{x0, y0, 0.f}, {x0, y0 + h, 0.f}, {x0 + w, y0 + h, 0.f}, {x0 + w, y0, 0.f}}};
}

std::array<platform::Vector3, 4> UIWidgetEx::ShiftedWorldCorners() const {
    std::array<platform::Vector3, 4> corners = ShiftedLocalCorners();
    if (const platform::Transform* transform = GetTransform()) {
        for (platform::Vector3& corner : corners) corner = transform->TransformPoint(corner);
    }
    return corners;
}

std::array<platform::Vector3, 4> UIWidgetEx::localCorners2() { return mCorners = ShiftedLocalCorners(); }

std::array<platform::Vector3, 4> UIWidgetEx::worldCorners2() { return mCorners = ShiftedWorldCorners(); }

ui::Bounds UIWidgetEx::CalculateBounds(const platform::Transform* relativeParent) const {
    std::array<platform::Vector3, 4> corners = relativeParent ? ShiftedWorldCorners() : ShiftedLocalCorners();
    if (relativeParent) {
        for (platform::Vector3& corner : corners) corner = relativeParent->InverseTransformPoint(corner);
    }
    return ui::Bounds::Around(corners.data(), static_cast<int>(corners.size()));
}

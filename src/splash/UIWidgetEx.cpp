/*
 * Adds the pixel offset to the base widget's corners before they are returned or boxed. The public
 * methods all start from ShiftedLocalCorners, so the offset is applied in local space, ahead of
 * the conversion to world or parent space.
 */
#include "splash/UIWidgetEx.h"

std::array<platform::Vector3, 4> UIWidgetEx::ShiftedLocalCorners() const {
    std::array<platform::Vector3, 4> corners = localCorners();
    const platform::Vector3 shift{static_cast<float>(m_nOffSetX), static_cast<float>(m_nOffSetY), 0.f};
    for (platform::Vector3& corner : corners) corner = corner + shift;
    return corners;
}

std::array<platform::Vector3, 4> UIWidgetEx::localCorners2() { return mCorners = ShiftedLocalCorners(); }

std::array<platform::Vector3, 4> UIWidgetEx::worldCorners2() { return mCorners = ToWorld(ShiftedLocalCorners()); }

ui::Bounds UIWidgetEx::CalculateBounds(const platform::Transform* relativeParent) const {
    return BoundsAround(ShiftedLocalCorners(), relativeParent);
}

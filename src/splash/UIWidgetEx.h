#pragma once
// UIWidgetEx: a widget whose corners, and the bounds made from them, are
// shifted by a fixed offset in pixels of its own space.

#include <array>

#include "platform/Math.h"
#include "ui/UIWidget.h"

class UIWidgetEx : public ui::UIWidget {
public:
    int m_nOffSetX = 0;
    int m_nOffSetY = 0;

    // Corners bottom-left, top-left, top-right, bottom-right, shifted by the
    // offset, in the widget's own space and in world space; each call also
    // keeps them as the widget's last corners.
    std::array<platform::Vector3, 4> localCorners2();
    std::array<platform::Vector3, 4> worldCorners2();

    // The box around the shifted corners: in the widget's own space without
    // `relativeParent`, otherwise in that transform's space.
    ui::Bounds CalculateBounds(const platform::Transform* relativeParent = nullptr) const override;

private:
    std::array<platform::Vector3, 4> ShiftedLocalCorners() const;
};

/*
 * Finds the usable rectangle of a portrait screen and places and sizes UI against it. The screen's
 * height-to-width ratio, compared with 2, picks one of three layouts; the corners then come from
 * the camera's pixel rectangle. CalcScreenPosition and CalcWidgetSizeInScreen both start from
 * those corners, so a change to them moves anchors and sizes together.
 */
#include "splash/CScreenPortraitSolution.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"

namespace {

float ScreenRatio() {
    // Converting before dividing keeps the fraction: 1920 by 1080 gives about 1.78, where whole
    // numbers would give 1.
    return static_cast<float>(platform::Screen::height()) / static_cast<float>(platform::Screen::width());
}

constexpr float kStandardRatio = 2.f;

}  // namespace

bool CScreenPortraitSolution::IsScreenRatioEqualThanStander() {
    return std::fabs(ScreenRatio() - kStandardRatio) < m_fFloatCompare;
}

bool CScreenPortraitSolution::IsScreenRatioLessThanStander() { return ScreenRatio() < kStandardRatio; }

CScreenPortraitSolution::Corners CScreenPortraitSolution::CalcScreenCornersPoints(const platform::Camera& uiCamera) {
    const platform::Rect r = uiCamera.pixelRect();
    Corners c;
    // Tested before the less-than check, since a ratio just under 2 passes both.
    if (IsScreenRatioEqualThanStander()) {
        c.left = r.xMin();
        c.right = r.xMin() + r.width;
        c.bottom = r.yMin();
        c.top = r.yMin() + r.height;
    } else if (IsScreenRatioLessThanStander()) {
        // Wider than the design: the design's width at full height, centred.
        const float margin = std::fabs(r.height / 2.f - r.width) / 2.f;
        // For a 1080 by 1920 rectangle at the origin the margin is (1080 - 960) / 2 = 60, so left
        // is 60 and right is 1020.
        c.left = r.xMin() + margin;
        c.right = r.xMax() - margin;
        c.bottom = r.yMin();
        c.top = r.yMax();
    } else {
        // Taller than the design: the full width, with reserves at the bottom and the top.
        c.left = r.xMin();
        c.right = r.xMax();
        // With a 1000 by 2400 rectangle at the origin, bottom is 60 and top is 2280.
        c.bottom = r.yMin() + 0.025f * r.height;
        c.top = r.yMax() - 0.05f * r.height;
    }
    c.centreX = c.left + (c.right - c.left) / 2.f;
    c.centreY = c.bottom + (c.top - c.bottom) / 2.f;
    return c;
}

platform::Vector2 CScreenPortraitSolution::CalcScreenPosition(const platform::Camera& uiCamera, ui::Side side) {
    using ui::Side;
    const Corners c = CalcScreenCornersPoints(uiCamera);
    platform::Vector2 point{c.centreX, c.bottom};
    switch (side) {
        case Side::BottomLeft: point = {c.left, c.bottom}; break;
        case Side::Left: point = {c.left, c.centreY}; break;
        case Side::TopLeft: point = {c.left, c.top}; break;
        case Side::Top: point = {c.centreX, c.top}; break;
        case Side::TopRight: point = {c.right, c.top}; break;
        case Side::Right: point = {c.right, c.centreY}; break;
        case Side::BottomRight: point = {c.right, c.bottom}; break;
        case Side::Bottom: point = {c.centreX, c.bottom}; break;
        case Side::Center: point = {c.centreX, c.centreY}; break;
    }
    return point;
}

platform::Vector2 CScreenPortraitSolution::CalcWidgetSizeInScreen(const platform::Camera& uiCamera,
                                                                  const platform::Transform& trWidget,
                                                                  platform::Vector2& designSize) {
    // This changes the caller's variable: it comes back capped at the standard size, so a widget
    // larger than the design fills the usable area and no more.
    designSize = {std::min(designSize.x, static_cast<float>(m_nStandardWidth)),
                  std::min(designSize.y, static_cast<float>(m_nStandardHeight))};
    const Corners c = CalcScreenCornersPoints(uiCamera);
    const platform::Transform* parent = trWidget.Parent();
    const auto toParent = [&](float x, float y) {
        // The corners are taken into the parent's space, so the size comes out in the parent's
        // units; without a parent it is in world units.
        const platform::Vector3 world = uiCamera.ScreenToWorldPoint({x, y, 0.f});
        return parent ? parent->InverseTransformPoint(world) : world;
    };
    const platform::Vector3 topLeft = toParent(c.left, c.top);
    const platform::Vector3 topRight = toParent(c.right, c.top);
    const platform::Vector3 bottomLeft = toParent(c.left, c.bottom);
    // The widget's share of the design is applied to the area: half the standard width over an
    // area 10 wide gives 5.
    return {designSize.x / static_cast<float>(m_nStandardWidth) * std::fabs(topLeft.x - topRight.x),
            designSize.y / static_cast<float>(m_nStandardHeight) * std::fabs(topLeft.y - bottomLeft.y)};
}

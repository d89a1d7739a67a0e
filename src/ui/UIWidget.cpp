/*
 * Works out a widget's rectangle and resolves its edge anchors. The corners follow from size and
 * pivot in the widget's own space, and ToWorld() and BoundsAround() carry them into other spaces.
 * UpdateAnchors() brings the widget, its targets and the screen rectangle into the parent's space,
 * replaces the anchored edges there, and writes the result back as size and local position.
 * Awake() makes that pass reachable by message. Anchor targets and the move group are held weakly,
 * so they may vanish at any time and then count as unset.
 */
#include "ui/UIWidget.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"
#include "ui/UICamera.h"
#include "ui/UIPanel.h"

namespace ui {

namespace {
constexpr int kMinSize = 2;

// A widget's box in `space`; world space without one.
Bounds BoxIn(const UIWidget& widget, const platform::Transform* space) {
    // CalculateBounds() without a transform answers in the widget's own space, not in world space,
    // so a root widget has to go through its world corners instead.
    if (space) return widget.CalculateBounds(space);
    const auto corners = widget.worldCorners();
    return Bounds::Around(corners.data(), static_cast<int>(corners.size()));
}

// The anchor screen rectangle as the UI on `layer` sees it, in `space`
// (world space without one).
Bounds ScreenBoxIn(int layer, const platform::Transform* space) {
    const platform::Rect rect = UIWidget::AnchorScreenRect();
    platform::Vector3 corners[2] = {UICamera::ScreenToWorldPoint(layer, {rect.xMin(), rect.yMin(), 0.f}),
                                    UICamera::ScreenToWorldPoint(layer, {rect.xMax(), rect.yMax(), 0.f})};
    if (space) {
        for (platform::Vector3& corner : corners) corner = space->InverseTransformPoint(corner);
    }
    return Bounds::Around(corners, 2);
}
}  // namespace

Bounds Bounds::Around(const platform::Vector3* points, int count) {
    if (count <= 0) return {};
    // Starting from the first point keeps the origin out of the box unless a point lies there. The
    // z range is kept as well.
    Bounds box{points[0], points[0]};
    for (int i = 1; i < count; ++i) {
        box.min = {std::min(box.min.x, points[i].x), std::min(box.min.y, points[i].y), std::min(box.min.z, points[i].z)};
        box.max = {std::max(box.max.x, points[i].x), std::max(box.max.y, points[i].y), std::max(box.max.z, points[i].z)};
    }
    return box;
}

void UIWidget::AnchorPoint::Set(UIWidget* widget, float fRelative, int nAbsolute) {
    // A null widget clears the target. Otherwise the widget must already be owned by a shared_ptr,
    // or shared_from_this() throws.
    target = widget ? std::static_pointer_cast<UIWidget>(widget->shared_from_this()) : std::weak_ptr<UIWidget>();
    // UpdateAnchors() looks at this flag before the target, so a leftover true would make it
    // ignore the new widget.
    screen = false;
    relative = fRelative;
    absolute = nAbsolute;
}

void UIWidget::AnchorPoint::SetToScreen(float fRelative, int nAbsolute) {
    target.reset();
    screen = true;
    relative = fRelative;
    absolute = nAbsolute;
}

platform::Rect UIWidget::AnchorScreenRect() {
    using platform::Screen;
    if (s_bAnchorShrink) return Screen::safeArea();
    return {0.f, 0.f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void UIWidget::SetWidth(int width) { m_nWidth = std::max(width, kMinSize); }
void UIWidget::SetHeight(int height) { m_nHeight = std::max(height, kMinSize); }

void UIWidget::SetDimensions(int width, int height) {
    SetWidth(width);
    SetHeight(height);
}

platform::Vector2 UIWidget::PivotOffset(Pivot pivot) {
    switch (pivot) {
        case Pivot::TopLeft: return {0.f, 1.f};
        case Pivot::Top: return {0.5f, 1.f};
        case Pivot::TopRight: return {1.f, 1.f};
        case Pivot::Left: return {0.f, 0.5f};
        case Pivot::Center: return {0.5f, 0.5f};
        case Pivot::Right: return {1.f, 0.5f};
        case Pivot::BottomLeft: return {0.f, 0.f};
        case Pivot::Bottom: return {0.5f, 0.f};
        case Pivot::BottomRight: return {1.f, 0.f};
    }
    return {0.5f, 0.5f};
}

bool UIWidget::isAnchored() const {
    return leftAnchor.IsSet() || rightAnchor.IsSet() || bottomAnchor.IsSet() || topAnchor.IsSet();
}

std::array<platform::Vector3, 4> UIWidget::localCorners() const {
    const platform::Vector2 offset = pivotOffset();
    // The pivot is the local origin. A 100 by 40 widget with a TopLeft pivot has offset (0, 1), so
    // x runs from 0 to 100 and y from -40 to 0.
    const float x0 = -offset.x * static_cast<float>(m_nWidth);
    const float y0 = -offset.y * static_cast<float>(m_nHeight);
    const float x1 = x0 + static_cast<float>(m_nWidth);
    const float y1 = y0 + static_cast<float>(m_nHeight);
    return {{{x0, y0, 0.f}, {x0, y1, 0.f}, {x1, y1, 0.f}, {x1, y0, 0.f}}};
}

std::array<platform::Vector3, 4> UIWidget::worldCorners() const { return ToWorld(localCorners()); }

Bounds UIWidget::CalculateBounds(const platform::Transform* relativeParent) const {
    return BoundsAround(localCorners(), relativeParent);
}

std::array<platform::Vector3, 4> UIWidget::ToWorld(std::array<platform::Vector3, 4> corners) const {
    if (const platform::Transform* transform = GetTransform()) {
        for (platform::Vector3& corner : corners) corner = transform->TransformPoint(corner);
    }
    return corners;
}

Bounds UIWidget::BoundsAround(std::array<platform::Vector3, 4> corners, const platform::Transform* relativeParent) const {
    if (relativeParent) {
        // The way leads through world space because the widget need not be a direct child of the
        // given transform.
        corners = ToWorld(corners);
        for (platform::Vector3& corner : corners) corner = relativeParent->InverseTransformPoint(corner);
    }
    return Bounds::Around(corners.data(), static_cast<int>(corners.size()));
}

void UIWidget::UpdateAnchors() {
    platform::Transform* transform = GetTransform();
    if (!transform || !isAnchored()) return;
    const platform::Transform* parent = transform->Parent();
    // Edges in the parent's space (world space for a root).
    const Bounds own = BoxIn(*this, parent);
    // The edges start where the widget lies now, so a side without an anchor keeps its place while
    // the others move.
    float edges[4] = {own.min.x, own.max.x, own.min.y, own.max.y};  // left, right, bottom, top
    const AnchorPoint* anchors[4] = {&leftAnchor, &rightAnchor, &bottomAnchor, &topAnchor};
    const int layer = GetGameObject()->Layer();
    for (int i = 0; i < 4; ++i) {
        // The lock keeps the target alive while its box is read. A vanished target, or the widget
        // itself as target, leaves the edge where it is.
        const std::shared_ptr<UIWidget> target = anchors[i]->target.lock();
        if (!anchors[i]->screen && (!target || target.get() == this)) continue;
        const Bounds box = anchors[i]->screen ? ScreenBoxIn(layer, parent) : BoxIn(*target, parent);
        const bool horizontal = i < 2;
        const float from = horizontal ? box.min.x : box.min.y;
        const float to = horizontal ? box.max.x : box.max.y;
        // With a target from 100 to 300, a relative of 0.5 and an absolute of -10, the edge lands
        // at 100 + 200 * 0.5 - 10 = 190. A relative outside 0 to 1 is not clamped and places the
        // edge outside the target.
        edges[i] = from + (to - from) * anchors[i]->relative + static_cast<float>(anchors[i]->absolute);
    }
    // Edges are in parent units; the local scale turns them into own pixels.
    const platform::Vector3 scale = transform->LocalScale();
    // Anchors that cross, with the right edge left of the left one, give a span of 0, which
    // SetDimensions() then raises to the minimum size.
    const float spanX = std::max(edges[1] - edges[0], 0.f);
    const float spanY = std::max(edges[3] - edges[2], 0.f);
    // A mirrored widget has a negative scale but still needs a positive size, and a scale near 0
    // is treated as 1 to avoid dividing by it. A span of 200 at scale 0.5 becomes 400 pixels.
    const float sx = std::fabs(scale.x) > 1e-6f ? std::fabs(scale.x) : 1.f;
    const float sy = std::fabs(scale.y) > 1e-6f ? std::fabs(scale.y) : 1.f;
    SetDimensions(static_cast<int>(std::lround(spanX / sx)), static_cast<int>(std::lround(spanY / sy)));
    const platform::Vector2 offset = pivotOffset();
    const platform::Vector3 local = transform->LocalPosition();
    // The position is where the pivot falls between the edges: left edge 100, span 200 and a
    // Center pivot give 200. It uses the exact span, not the rounded width.
    const float px = edges[0] + offset.x * spanX;
    const float py = edges[2] + offset.y * spanY;
    transform->SetLocalPosition({px, py, local.z});
}

UIPanel* UIWidget::panel() const { return UIPanel::Find(GetGameObject()); }

void UIWidget::SetMoveGroup(platform::Component* group) {
    m_moveGroup = group ? std::static_pointer_cast<platform::Component>(group->shared_from_this())
                        : std::weak_ptr<platform::Component>();
}

void UIWidget::Awake() {
    // The message's text is ignored. The call is virtual, so a derived widget's own
    // UpdateAnchors() runs.
    RegisterMessage("UpdateAnchors", [this](const std::string&) { UpdateAnchors(); });
}

}  // namespace ui

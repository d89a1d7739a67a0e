/*
 * Slides a panel's content under a fixed clip and keeps it within its limits. bounds() and
 * clipBounds() yield two boxes in the view's own space, ConstrainOffset() compares them per axis,
 * and RestrictWithinBounds() either applies the result at once or stores a spring target that
 * Update() approaches frame by frame. All movement goes through MoveRelative(), which leaves the
 * content box as it is in that space and shifts the clip box instead. Scroll() and ResetPosition()
 * drop the spring target before they move, because it is an absolute position worked out for the
 * earlier place.
 */
#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"
#include "platform/Time.h"
#include "ui/UIPanel.h"

namespace ui {

namespace {

// Below this distance (in the view's units) the content counts as in place.
constexpr float kSettled = 0.1f;

// How far [min, max] must move along one axis to lie within its limits
// [clipMin, clipMax]: content longer than the clip must cover it, shorter
// content must stay inside it.
float AxisOffset(float min, float max, float clipMin, float clipMax) {
    // For content [80, 380] and clip [0, 100], the content is longer and leaves a gap at the
    // start, so the result is 0 - 80 = -80. Content [-20, 30] in the same clip is shorter and
    // starts too early, so the result is 20.
    const bool longer = max - min > clipMax - clipMin;
    if (longer ? min > clipMin : min < clipMin) return clipMin - min;
    if (longer ? max < clipMax : max > clipMax) return clipMax - max;
    return 0.f;
}

}  // namespace

UIPanel* UIScrollView::panel() const { return GetComponent<UIPanel>(); }

Bounds UIScrollView::bounds() const {
    const platform::GameObject* object = GetGameObject();
    if (!object) return {};
    // The box starts empty so that the first widget's box is taken as it is; starting from a zero
    // box would always pull the view's origin into the result. With no widgets the result is that
    // zero box.
    std::optional<Bounds> box;
    for (const UIWidget* widget : object->GetComponentsInChildren<UIWidget>()) {
        const Bounds b = widget->CalculateBounds(GetTransform());
        if (!box) {
            box = b;
            continue;
        }
        const platform::Vector3 corners[4] = {box->min, box->max, b.min, b.max};
        box = Bounds::Around(corners, 4);
    }
    return box.value_or(Bounds{});
}

Bounds UIScrollView::clipBounds() const {
    const UIPanel* clip = panel();
    if (!clip) return {};
    const UIPanel::ClipRegion region = clip->finalClipRegion();
    const platform::Vector3 centre{region.x, region.y, 0.f};
    const platform::Vector3 half{region.width * 0.5f, region.height * 0.5f, 0.f};
    return {centre - half, centre + half};
}

bool UIScrollView::shouldMove() const {
    if (onShouldMove) return onShouldMove();
    if (!disableDragIfFits) return true;
    return ContentSticksOut();
}

bool UIScrollView::ContentSticksOut(const std::function<bool(float edge, float limit)>& atLimit) const {
    const Bounds clip = clipBounds();
    const Bounds content = bounds();
    const platform::Vector3 size = clip.Size();
    const float hx = size.x == 0.f ? static_cast<float>(platform::Screen::width()) : size.x * 0.5f;
    const float hy = size.y == 0.f ? static_cast<float>(platform::Screen::height()) : size.y * 0.5f;
    const platform::Vector3 centre = clip.Center();
    // The tolerance is asked only about an edge already past its limit, so it can excuse an edge
    // but never report one. An edge exactly on the limit is not beyond it.
    const auto below = [&](float edge, float limit) { return edge < limit && !(atLimit && atLimit(edge, limit)); };
    const auto above = [&](float edge, float limit) { return edge > limit && !(atLimit && atLimit(edge, limit)); };
    if (canMoveHorizontally() && (below(content.min.x, centre.x - hx) || above(content.max.x, centre.x + hx))) {
        return true;
    }
    return canMoveVertically() && (below(content.min.y, centre.y - hy) || above(content.max.y, centre.y + hy));
}

void UIScrollView::MoveRelative(platform::Vector3 relative) {
    platform::Transform* transform = GetTransform();
    UIPanel* clip = panel();
    if (!transform || !clip) return;
    // Both changes belong together: with relative.y = 30 the object rises by 30 and clipOffset.y
    // falls by 30, so the clip keeps its place. Changing just one would drag the clip along or
    // slide it off the content.
    transform->SetLocalPosition(transform->LocalPosition() + relative);
    clip->clipOffset = {clip->clipOffset.x - relative.x, clip->clipOffset.y - relative.y};
}

void UIScrollView::Scroll(float delta) {
    // A target left from an earlier scroll would pull the content back against this one.
    DisableSpring();
    // Once true, the flag stays true and shouldMove() is not asked again until a derived view
    // clears it.
    m_bShouldMove = m_bShouldMove || shouldMove();
    if (!m_bShouldMove || !panel()) return;
    // Revealing what lies below or to the right moves the content up or left.
    MoveRelative(canMoveVertically() ? platform::Vector3{0.f, delta, 0.f} : platform::Vector3{-delta, 0.f, 0.f});
    // This only sets the spring's target; the content may overshoot now and is brought back by the
    // following Update() calls.
    RestrictWithinBounds(false);
}

void UIScrollView::ResetPosition() {
    DisableSpring();
    const Bounds clip = clipBounds();
    const Bounds content = bounds();
    // Starts at zero, so an axis the view does not move on keeps its position. Y grows upwards,
    // which is why the vertical start compares the max edges.
    platform::Vector3 relative;
    if (canMoveHorizontally()) relative.x = clip.min.x - content.min.x;
    if (canMoveVertically()) relative.y = clip.max.y - content.max.y;
    MoveRelative(relative);
}

platform::Vector3 UIScrollView::ConstrainOffset() const {
    const Bounds clip = clipBounds();
    const Bounds content = bounds();
    platform::Vector3 offset;
    // A locked axis contributes 0: content sticking out along it is not pulled back.
    if (canMoveHorizontally()) offset.x = AxisOffset(content.min.x, content.max.x, clip.min.x, clip.max.x);
    if (canMoveVertically()) offset.y = AxisOffset(content.min.y, content.max.y, clip.min.y, clip.max.y);
    return offset;
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
    if (!panel()) return false;
    const platform::Vector3 offset = ConstrainOffset();
    // Without this tolerance, rounding remainders would keep restarting the spring and the method
    // would keep reporting a move.
    if (offset.Magnitude() < kSettled) return false;
    if (instant) {
        DisableSpring();
        MoveRelative(offset);
    } else {
        // Stored as a position, not as a distance, so each frame can measure what is left from
        // wherever the object stands by then.
        m_springTarget = GetTransform()->LocalPosition() + offset;
    }
    return true;
}

void UIScrollView::Update() {
    if (!m_springTarget) return;
    const platform::Vector3 from = GetTransform()->LocalPosition();
    const platform::Vector3 toTarget = *m_springTarget - from;
    if (toTarget.Magnitude() < kSettled) {
        // The last small remainder is applied in full, so the content ends on the target; the
        // exponential step alone would only get ever closer.
        MoveRelative(toTarget);
        DisableSpring();
        return;
    }
    // The spring closes the same share of the distance in the same time,
    // whatever the frame rate; a long frame closes it at most for one second.
    const float dt = std::min(platform::Time::UnscaledDeltaTime(), 1.f);
    // With a strength of 8, one frame of 0.1 s covers 1 - e^-0.8, about 55% of the distance. Two
    // frames of 0.05 s cover about 33% each of what is left, which also makes 55%.
    MoveRelative(toTarget * (1.f - std::exp(-springStrength * dt)));
}

}  // namespace ui

#pragma once
// UIScrollView: moves the content of a clipping UIPanel on the same game
// object under its fixed clip: moving shifts the object (and so the widgets
// below it) one way and the panel's clipOffset the other, so the clip stays
// where it is on the screen while the content slides. Content dragged or
// scrolled past its ends springs back within the clip over a few frames.
//
// bounds() and shouldMove() are virtual, in that order, so a derived view can
// keep the bounds or add its own tolerance to the fit test.

#include <functional>
#include <optional>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "ui/UIWidget.h"

namespace ui {

class UIPanel;

class UIScrollView : public platform::Component {
public:
    enum class Movement { Horizontal, Vertical, Unrestricted };

    Movement movement = Movement::Horizontal;
    // Content that fits inside the clip does not move.
    bool disableDragIfFits = false;
    // Replaces the fit test of shouldMove() when set.
    std::function<bool()> onShouldMove;
    // How fast the spring pulls the content back (per second).
    float springStrength = 8.f;

    // The box around the active widgets below the view, in the view's own space.
    virtual Bounds bounds() const;
    // Whether the content may move: the hook's answer when set; always
    // without disableDragIfFits; otherwise whether the content sticks out of
    // the clip along an axis the view moves on.
    virtual bool shouldMove() const;

    bool canMoveHorizontally() const { return movement != Movement::Vertical; }
    bool canMoveVertically() const { return movement != Movement::Horizontal; }

    // The panel on the view's object; null when there is none.
    UIPanel* panel() const;
    // The panel's clip in the view's space: centre (with the clip offset) and size.
    Bounds clipBounds() const;

    // Moves the content by `relative` (the view's units) under the clip.
    void MoveRelative(platform::Vector3 relative);
    // Scrolls by `delta` along the view's axis (vertical: positive reveals
    // what lies below; horizontal: what lies to the right), when the content
    // may move; then springs back within the clip. Stops a running spring first.
    void Scroll(float delta);
    // Back to the start: the content's top at the clip's top (vertical), its
    // left edge at the clip's left (horizontal). Stops the spring.
    void ResetPosition();
    // Brings content that has left its limits back: at once, or by the
    // spring. True when it had to move.
    bool RestrictWithinBounds(bool instant);

    // The state the last Scroll left: whether the content was allowed to move.
    bool isShouldMove() const { return m_bShouldMove; }
    bool isSpringing() const { return m_springTarget.has_value(); }
    void DisableSpring() { m_springTarget.reset(); }

protected:
    void Update() override;

    // Whether an edge of the content lies beyond the clip along an axis the
    // view moves on; `atLimit(edge, limit)` lets an edge that is near enough
    // count as lying on its limit. A clip side of 0 stands for the screen's.
    bool ContentSticksOut(const std::function<bool(float edge, float limit)>& atLimit = {}) const;

    // Cleared by views that stop the content moving on their own terms.
    bool m_bShouldMove = false;

private:
    // How far the content must move to lie within its limits (zero when it does).
    platform::Vector3 ConstrainOffset() const;

    // The local position the spring pulls the object to.
    std::optional<platform::Vector3> m_springTarget;
};

}  // namespace ui

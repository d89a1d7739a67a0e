#pragma once
// UIInput: the toolkit's touch input. A press at a screen point goes to the
// top-most enabled collider under it, on an active game object of any loaded
// scene: the button on the collider's object is clicked, or else the
// collider's own click handler runs; a collider with neither (a blocker)
// takes the press and nothing runs. The point is kept in UITouch first, so
// whatever runs can ask where the touch landed.

#include "platform/Math.h"

namespace ui {

class UIBoxCollider;
class UIButton;

class UIInput {
public:
    // What a press landed on: no collider when it fell on none.
    struct Hit {
        UIBoxCollider* collider = nullptr;
        UIButton* button = nullptr;  // the button on the collider's object, if any
    };

    // Presses at `screenPoint` (pixels from the screen's bottom-left corner;
    // z is ignored) on the current screen (platform::Screen's size). Call it
    // on the main thread between frames.
    static Hit Press(platform::Vector3 screenPoint);

    // Scrolls the scroll view that holds what lies at `screenPoint` by
    // `delta` (see UIScrollView::Scroll); false when nothing there scrolls.
    static bool Scroll(platform::Vector3 screenPoint, float delta);

    // The collider a press at `screenPoint` would land on, without pressing.
    static UIBoxCollider* ColliderAt(platform::Vector3 screenPoint);
};

}  // namespace ui

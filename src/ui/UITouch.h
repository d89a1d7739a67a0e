#pragma once
// UITouch: where the last touch (a click on the desktop) landed, kept by the
// toolkit's input for whoever asks about it afterwards (a label's link
// lookup at the last touch point).

#include "platform/Math.h"

namespace ui {

struct UITouch {
    // Pixels from the screen's bottom-left corner.
    static inline platform::Vector3 lastScreenPosition;
    // The same point in the UI's world space (see UIProjection).
    static inline platform::Vector3 lastWorldPosition;
};

}  // namespace ui

#pragma once
// UIScrollViewEx: the start-up screen's scroll view. It keeps the bounds of
// its content from the first time they are asked for (the dialog's texts
// change, their widgets do not), and an edge of the content counts as
// sticking out of the clip only when it lies at least m_fMoveErro beyond it,
// so content that overhangs by a rounding's worth is not draggable.

#include <optional>

#include "ui/UIScrollView.h"

class UIScrollViewEx : public ui::UIScrollView {
public:
    // Not read by the start-up layer; kept for the game logic's views.
    bool m_bCanCenterByView = true;
    // Tolerance of the fit test in the view's units; 0 turns it off.
    float m_fMoveErro = 0.f;

    // Clears the should-move state and stops the spring.
    void CloseShouldMove();

    ui::Bounds bounds() const override;
    bool shouldMove() const override;
    // True when the tolerance is on and fa and fb lie closer than it.
    bool IsSame(float fa, float fb) const;

private:
    mutable std::optional<ui::Bounds> m_bounds;
};

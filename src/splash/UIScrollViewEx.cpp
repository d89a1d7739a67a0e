/*
 * Decides whether content may be dragged, forgiving overhangs below the tolerance, and keeps the
 * bounds from their first use.
 */
#include "splash/UIScrollViewEx.h"

#include <cmath>


void UIScrollViewEx::CloseShouldMove() {
    m_bShouldMove = false;
    DisableSpring();
}

ui::Bounds UIScrollViewEx::bounds() const {
    if (!m_bounds) m_bounds = UIScrollView::bounds();
    return *m_bounds;
}

// The comparison is strict: at tolerance 0.5, a gap of 0.25 counts as same, 0.5 does not.
bool UIScrollViewEx::IsSame(float fa, float fb) const { return m_fMoveErro != 0.f && std::fabs(fa - fb) < m_fMoveErro; }

bool UIScrollViewEx::shouldMove() const {
    if (onShouldMove || !disableDragIfFits) return UIScrollView::shouldMove();
    return ContentSticksOut([this](float edge, float limit) { return IsSame(edge, limit); });
}

/*
 * Clamps and snaps a bar's value, then tells listeners if it changed.
 */
#include "ui/UIProgressBar.h"

#include <algorithm>
#include <cmath>

namespace ui {

void UIProgressBar::SetValue(float value) {
    float clamped = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
    if (m_nSteps > 1) {
        const float last = static_cast<float>(m_nSteps - 1);
        // With five steps, 0.6 becomes 2.4, rounds to 2 and gives 0.5.
        clamped = std::round(clamped * last) / last;
    }
    if (clamped == m_fValue) return;
    m_fValue = clamped;
    m_onChange.Invoke(m_fValue);
}

}  // namespace ui

#include "ui/UISprite.h"

#include <algorithm>
#include <cmath>

namespace ui {

void UISprite::SetFillAmount(float amount) {
    m_fFillAmount = std::isnan(amount) ? 0.f : std::clamp(amount, 0.f, 1.f);
}

}  // namespace ui

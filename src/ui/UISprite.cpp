/*
 * Limits a sprite's fill amount and takes its atlas name from the atlas set.
 */
#include "ui/UISprite.h"

#include <algorithm>
#include <cmath>

#include "platform/Sprite.h"

namespace ui {

void UISprite::SetFillAmount(float amount) {
    // std::clamp would let NaN through, so it becomes 0 first.
    m_fFillAmount = std::isnan(amount) ? 0.f : std::clamp(amount, 0.f, 1.f);
}

void UISprite::SetAtlas(std::shared_ptr<platform::SpriteAtlas> atlas) {
    // A null atlas keeps the previous name; the name must be read before the pointer is moved
    // away.
    if (atlas) m_strAtlas = atlas->Name();
    m_atlas = std::move(atlas);
}

}  // namespace ui

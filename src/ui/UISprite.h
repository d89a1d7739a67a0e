#pragma once
// UISprite: a widget drawn from a named image of an atlas; the fill settings
// say how much of it shows.

#include <memory>
#include <string>

#include "ui/UIWidget.h"

namespace platform {
class SpriteAtlas;
}

namespace ui {

class UISprite : public UIWidget {
public:
    enum class Type { Simple, Sliced, Tiled, Filled, Advanced };

    const std::string& atlasName() const { return m_strAtlas; }
    void SetAtlasName(std::string atlas) { m_strAtlas = std::move(atlas); }
    // The loaded atlas the sprite comes from (a template object names it);
    // setting one also names it.
    const std::shared_ptr<platform::SpriteAtlas>& atlas() const { return m_atlas; }
    void SetAtlas(std::shared_ptr<platform::SpriteAtlas> atlas);
    const std::string& spriteName() const { return m_strSprite; }
    void SetSpriteName(std::string sprite) { m_strSprite = std::move(sprite); }

    Type type() const { return m_type; }
    void SetType(Type type) { m_type = type; }
    // 0 to 1 (clamped); only a Filled sprite shows part of its image.
    float fillAmount() const { return m_fFillAmount; }
    void SetFillAmount(float amount);

private:
    std::string m_strAtlas;
    std::shared_ptr<platform::SpriteAtlas> m_atlas;
    std::string m_strSprite;
    Type m_type = Type::Simple;
    float m_fFillAmount = 1.f;
};

}  // namespace ui

#pragma once
// UITexture: a widget that draws one texture (the splash images, the loading
// background).

#include <memory>

#include "platform/Texture2D.h"
#include "ui/UIWidget.h"

namespace ui {

class UITexture : public UIWidget {
public:
    const std::shared_ptr<platform::Texture2D>& mainTexture() const { return m_texture; }
    void SetMainTexture(std::shared_ptr<platform::Texture2D> texture) { m_texture = std::move(texture); }
    bool HasTexture() const { return m_texture != nullptr; }
    // Sizes the widget to the texture's pixels; nothing without a texture.
    void MakePixelPerfect();

private:
    std::shared_ptr<platform::Texture2D> m_texture;
};

}  // namespace ui

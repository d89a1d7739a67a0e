/*
 * Fits a widget to its texture's pixel size.
 */
#include "ui/UITexture.h"

namespace ui {

void UITexture::MakePixelPerfect() {
    // An empty texture leaves the size alone; SetDimensions would raise it to the minimum.
    if (m_texture && m_texture->width() > 0 && m_texture->height() > 0)
        SetDimensions(m_texture->width(), m_texture->height());
}

}  // namespace ui

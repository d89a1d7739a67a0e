/*
 * Keeps a label's text, raises an event when it changes, and merges the label's own layout
 * settings with what the shared hooks answer. The link lookup moves a world point into the label's
 * local space before asking the text layout.
 */
#include "ui/UILabel.h"

#include "platform/FontFace.h"
#include "ui/TextLayout.h"

namespace ui {

void UILabel::SetText(std::string text) {
    if (text == m_strText) return;
    m_strText = std::move(text);
    // Raised after the store, so a listener that reads Text() gets the new text.
    TextChanged().Invoke(*this);
}

std::optional<std::string> UILabel::GetUrlAtPosition(platform::Vector3 worldPoint) const {
    const platform::Transform* transform = GetTransform();
    if (!transform) return std::nullopt;
    const platform::Vector3 local = transform->InverseTransformPoint(worldPoint);
    return TextLayout::ForLabel(*this, platform::FontLibrary::Shared()).UrlAt(local.x, local.y);
}

// The event is one static shared by all labels, built on the first call.
platform::Event<const UILabel&>& UILabel::TextChanged() {
    static platform::Event<const UILabel&> changed;
    return changed;
}

void UILabel::ClearHooks() {
    s_dgGetConfig = nullptr;
    s_dgGetFont = nullptr;
    s_dgGetFontSize = nullptr;
    s_dgGetFontStyle = nullptr;
    s_dgGetOverflow = nullptr;
    s_dgGetAlignment = nullptr;
}

UILabel::Settings UILabel::EffectiveSettings() const {
    Settings settings{m_font, m_nFontSize, m_overflow, m_fontStyle, m_alignment};
    const std::any config = s_dgGetConfig ? s_dgGetConfig(*this, s_nHookLanguage) : std::any();
    if (s_dgGetFont) {
        // A null font keeps the label's own; the hooks below replace theirs with whatever they
        // return.
        if (std::shared_ptr<platform::Font> font = s_dgGetFont(config)) settings.font = std::move(font);
    }
    if (s_dgGetFontSize) settings.fontSize = s_dgGetFontSize(config, m_nFontSize);
    if (s_dgGetOverflow) settings.overflowMethod = s_dgGetOverflow(config, m_overflow);
    if (s_dgGetFontStyle) settings.fontStyle = s_dgGetFontStyle(config, m_fontStyle);
    if (s_dgGetAlignment) settings.alignment = s_dgGetAlignment(config, m_alignment);
    return settings;
}

}  // namespace ui

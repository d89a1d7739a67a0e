#pragma once
// UILabel: the toolkit's text label: its text, its layout settings (font, size,
// overflow, style, alignment) and the six static hooks through which the
// layer above may replace them per language when the label builds its text.
// The hooks are one set for all labels; the config hook's answer is handed
// unchanged to the other five (an empty std::any is "no config").

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Event.h"
#include "platform/Font.h"
#include "platform/GameObject.h"
#include "ui/UIWidget.h"

namespace ui {

enum class Overflow { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };
enum class Alignment { Automatic = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };

class UILabel : public UIWidget {
public:
    using ConfigHook = std::function<std::any(const UILabel& label, int nLanguage)>;
    using FontHook = std::function<std::shared_ptr<platform::Font>(const std::any& config)>;
    using SizeHook = std::function<int(const std::any& config, int nOwnSize)>;
    using StyleHook = std::function<platform::FontStyle(const std::any& config, platform::FontStyle own)>;
    using OverflowHook = std::function<Overflow(const std::any& config, Overflow own)>;
    using AlignmentHook = std::function<Alignment(const std::any& config, Alignment own)>;

    static inline ConfigHook s_dgGetConfig;
    static inline FontHook s_dgGetFont;
    static inline SizeHook s_dgGetFontSize;
    static inline StyleHook s_dgGetFontStyle;
    static inline OverflowHook s_dgGetOverflow;
    static inline AlignmentHook s_dgGetAlignment;

    // The language labels pass to the config hook (the layer's language
    // number; -1 before one is set).
    static int HookLanguage() { return s_nHookLanguage; }
    static void SetHookLanguage(int nLanguage) { s_nHookLanguage = nLanguage; }
    // Empties all six hooks.
    static void ClearHooks();

    // The settings the label builds its text with: its own, replaced where
    // the hooks answer.
    struct Settings {
        std::shared_ptr<platform::Font> font;
        int fontSize = 0;
        Overflow overflowMethod = Overflow::ShrinkContent;
        platform::FontStyle fontStyle = platform::FontStyle::Normal;
        Alignment alignment = Alignment::Automatic;
    };
    Settings EffectiveSettings() const;

    const std::string& Text() const { return m_strText; }
    // The address of the link ("[url=ADDRESS]text[/url]" in the text) drawn
    // under a point of the UI's world space; none where no link is. Lays the
    // text out with the shared font library (the default font folder).
    std::optional<std::string> GetUrlAtPosition(platform::Vector3 worldPoint) const;
    // A text that differs from the label's raises TextChanged.
    void SetText(std::string text);

    // Raised with the label after its text changed, for whoever follows the
    // whole screen between frames (a snapshot per frame sees only the last
    // of several texts set in one frame). Main thread only.
    static platform::Event<const UILabel&>& TextChanged();

    const std::shared_ptr<platform::Font>& font() const { return m_font; }
    void SetFont(std::shared_ptr<platform::Font> font) { m_font = std::move(font); }
    int fontSize() const { return m_nFontSize; }
    void SetFontSize(int size) { m_nFontSize = size; }
    Overflow overflowMethod() const { return m_overflow; }
    void SetOverflowMethod(Overflow overflow) { m_overflow = overflow; }
    platform::FontStyle fontStyle() const { return m_fontStyle; }
    void SetFontStyle(platform::FontStyle style) { m_fontStyle = style; }
    Alignment alignment() const { return m_alignment; }
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }

private:
    static inline int s_nHookLanguage = -1;

    std::string m_strText;
    std::shared_ptr<platform::Font> m_font;
    int m_nFontSize = 16;
    Overflow m_overflow = Overflow::ShrinkContent;
    platform::FontStyle m_fontStyle = platform::FontStyle::Normal;
    Alignment m_alignment = Alignment::Automatic;
};

}  // namespace ui

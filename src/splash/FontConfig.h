#pragma once
// FontConfig: one label-settings config of the font map ("Font|Size:24|
// Overflow:ClampContent|..."): the font it names and the settings it
// configures, with a bit per configured key. FontConfigPair ties a layout
// config to its replacement for the current language.

#include <memory>
#include <string>

#include "platform/Font.h"
#include "ui/UILabel.h"

class FontConfig {
public:
    // Status bits; style and alignment share one.
    static constexpr int kStateFontSize = 1;
    static constexpr int kStateOverflow = 4;
    static constexpr int kStateFontStyle = 8;
    static constexpr int kStateAlignment = 8;

    const std::shared_ptr<platform::Font>& Font() const { return _font; }
    const std::string& FontName() const { return _fontName; }
    // Stores the name and looks the font up in the font configuration.
    void SetFontName(const std::string& name);

    // Each setter stores the value and sets the key's bit only when the value
    // differs from the one held.
    int FontSize() const { return _fontSize; }
    void SetFontSize(int size);
    ui::Overflow Overflow() const { return _overflow; }
    void SetOverflow(ui::Overflow overflow);
    ui::Alignment Alignment() const { return _alignment; }
    void SetAlignment(ui::Alignment alignment);
    platform::FontStyle FontStyle() const { return _fontStyle; }
    void SetFontStyle(platform::FontStyle style);

    bool HasFontSize() const { return HasState(kStateFontSize); }
    bool HasOverflow() const { return HasState(kStateOverflow); }
    bool HasAlignment() const { return HasState(kStateAlignment); }
    bool HasFontStyle() const { return HasState(kStateFontStyle); }
    const std::string& Config() const { return _config; }
    void SetConfig(std::string config) { _config = std::move(config); }

    // All bits of state set.
    bool HasState(int state) const { return (_status & state) == state; }
    void AddState(int state) { _status |= state; }

    // How well this layout config fits the label: 0 when a configured setting
    // differs from the label's, else 1 plus one per configured setting that
    // matches (size, overflow, style).
    int TestLabel(const ui::UILabel& label) const;

private:
    std::shared_ptr<platform::Font> _font;
    std::string _fontName;
    int _fontSize = 0;
    ui::Overflow _overflow = ui::Overflow::ShrinkContent;
    ui::Alignment _alignment = ui::Alignment::Automatic;
    platform::FontStyle _fontStyle = platform::FontStyle::Normal;
    int _status = 0;
    std::string _config;
};

struct FontConfigPair {
    std::shared_ptr<FontConfig> Key;    // the layout config
    std::shared_ptr<FontConfig> Value;  // its replacement for the current language, or none
};

/*
 * Records the settings of one config, marking changed ones in the status bits, and scores a label
 * against them. A size or overflow equal to its initial value stays unmarked, so TestLabel passes
 * over it.
 */
#include "splash/FontConfig.h"

#include "splash/FontConfigManager.h"

void FontConfig::SetFontName(const std::string& name) {
    _fontName = name;
    _font = FontConfigManager::GetFont(name);
}

void FontConfig::SetFontSize(int size) {
    if (size == _fontSize) return;
    _fontSize = size;
    AddState(kStateFontSize);
}

void FontConfig::SetOverflow(ui::Overflow overflow) {
    if (overflow == _overflow) return;
    _overflow = overflow;
    AddState(kStateOverflow);
}

void FontConfig::SetAlignment(ui::Alignment alignment) {
    if (alignment == _alignment) return;
    _alignment = alignment;
    AddState(kStateAlignment);
}

void FontConfig::SetFontStyle(platform::FontStyle style) {
    if (style == _fontStyle) return;
    _fontStyle = style;
    AddState(kStateFontStyle);
}

// One mismatch gives 0, which GetConfig never picks. With Size 24 and ClampContent configured, a
// label that has both scores 3.
int FontConfig::TestLabel(const ui::UILabel& label) const {
    int score = 1;
    if (HasFontSize()) {
        if (_fontSize != label.fontSize()) return 0;
        score = 2;
    }
    if (HasOverflow()) {
        if (_overflow != label.overflowMethod()) return 0;
        ++score;
    }
    // Bit 8 is set by an alignment too: the style is then compared as held.
    if (HasState(kStateFontStyle)) {
        if (_fontStyle != label.fontStyle()) return 0;
        ++score;
    }
    return score;
}

#pragma once
// TextLayout: a label's text placed in the label's own space: the link
// markup read ("[url=ADDRESS]text[/url]": the text shows, the markup does
// not), lines wrapped at the label's width (Chinese between any two
// characters, other text at spaces), the overflow rule applied, the lines
// stacked from the top, aligned and centred vertically. It keeps every
// glyph's pen position and the rectangles each link covers, so a point can
// be asked for its link. Positions are in the label's local units (its
// virtual pixels), unhinted, so one layout serves every screen size.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FontFace.h"
#include "platform/Math.h"
#include "ui/UILabel.h"

namespace ui {

// Text with its markup read: the code points shown and, for each, the
// link it belongs to (an index into `urls`, or -1).
struct MarkedText {
    std::u32string text;
    std::vector<int> links;
    std::vector<std::string> urls;
};

// Reads the link markup. A tag that is not closed by "]" is plain text; a
// link without "[/url]" runs to the end of the text.
MarkedText ParseMarkup(std::string_view text);
// The text as shown: the link markup removed (for the text screen).
std::string StripMarkup(std::string_view text);

struct PlacedGlyph {
    char32_t codePoint = 0;
    float x = 0.f;         // pen position
    float baseline = 0.f;  // y of the baseline
    int link = -1;
};

struct TextLink {
    std::string url;
    std::vector<platform::Rect> areas;  // one per line the link covers
};

struct TextLayout {
    // What a layout is built from; equal requests give equal layouts.
    struct Request {
        std::string text;
        platform::FontFace* face = nullptr;
        float fontSize = 0.f;
        Overflow overflow = Overflow::ShrinkContent;
        Alignment alignment = Alignment::Automatic;
        platform::Rect box;  // the label's rectangle in its own space

        friend bool operator==(const Request&, const Request&) = default;
    };

    float fontSize = 0.f;  // after shrinking
    float ascender = 0.f;  // above the baseline, at fontSize
    float lineHeight = 0.f;
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLink> links;

    // Lays the request's text out in its box with its face; no glyphs
    // without a face.
    static TextLayout Build(const Request& request);
    // The label's text at its effective settings in its rectangle: the one
    // request both its drawing and its link lookup lay it out from.
    static Request RequestFor(const UILabel& label, platform::FontLibrary& fonts);
    static TextLayout ForLabel(const UILabel& label, platform::FontLibrary& fonts) { return Build(RequestFor(label, fonts)); }

    // The address of the link covering a point of the box's space.
    std::optional<std::string> UrlAt(float x, float y) const;
};

}  // namespace ui

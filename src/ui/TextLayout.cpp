/*
 * Lays out label text in the label's own units: it strips the link tags, breaks the text into
 * lines, fits them to the box and places each glyph on its baseline. ParseMarkup keeps a link
 * index beside each code point, which Build uses to gather the areas each link covers, and UrlAt
 * searches those areas for a point. RequestFor captures everything Build depends on, so equal
 * requests can share a layout. The y axis points up, so lines are placed from the box's top
 * downwards.
 */
#include "ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/TextEncoding.h"

namespace ui {

namespace {

constexpr std::string_view kLinkOpen = "[url=";
constexpr std::string_view kLinkClose = "[/url]";
// ShrinkContent stops at this size even when the text still does not fit.
constexpr float kMinFontSize = 4.f;

// Ideographs, kana, hangul and full-width forms: a line may break on either side of them.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A half-open range of code points, without the spaces or newline that ended the line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // past the last code point shown
    float width = 0.f;
};

// Breaks the text into lines no wider than `maxWidth` (none: no limit).
std::vector<Line> BreakLines(const std::u32string& text, const std::vector<float>& advances, std::optional<float> maxWidth) {
    // Greedy: each line takes code points until the next would overflow, then returns to the last
    // break opportunity. With advances of 10 and a limit of 35, "ab cd" overflows at "c", goes
    // back to index 3, drops the space and gives "ab" and "cd", each 20 wide.
    std::vector<Line> lines;
    std::size_t i = 0;
    // The test includes the end of the text, so empty text gives one empty line and a trailing
    // newline adds an empty last one.
    while (i <= text.size()) {
        Line line{i, i, 0.f};
        std::size_t lastBreak = i;  // a break opportunity before this index (i: none yet)
        float widthAtBreak = 0.f;
        while (i < text.size() && text[i] != U'\n') {
            const bool canBreak = i > line.begin && (text[i - 1] == U' ' || BreaksAnywhere(text[i - 1]) || BreaksAnywhere(text[i]));
            if (canBreak) {
                lastBreak = i;
                widthAtBreak = line.width;
            }
            // The first code point of a line is taken even when it alone is too wide; otherwise
            // the loop would not advance. Spaces may overhang, since they are trimmed below.
            if (maxWidth && i > line.begin && line.width + advances[i] > *maxWidth && text[i] != U' ') {
                // Without a break opportunity the word is cut right here, with the width gathered
                // so far.
                if (lastBreak > line.begin) {
                    i = lastBreak;
                    line.width = widthAtBreak;
                }
                break;
            }
            line.width += advances[i];
            ++i;
        }
        line.end = i;
        // Spaces at the break belong to neither line.
        while (line.end > line.begin && text[line.end - 1] == U' ') line.width -= advances[--line.end];
        lines.push_back(line);
        // A newline is consumed alone, so spaces after it stay as indentation. After a wrap, the
        // spaces are skipped instead.
        if (i < text.size() && text[i] == U'\n') {
            ++i;
        } else {
            while (i < text.size() && text[i] == U' ') ++i;
            if (i >= text.size()) break;
        }
    }
    return lines;
}

}  // namespace

// `text` and `links` run in parallel: "a[url=x]b[/url]" gives the text "ab", links -1 and 0, and
// the url "x". Links do not nest; a new opening tag replaces the current link.
MarkedText ParseMarkup(std::string_view text) {
    MarkedText marked;
    int link = -1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kLinkOpen.size()) == kLinkOpen) {
            const std::size_t close = text.find(']', i + kLinkOpen.size());
            // An opening tag without its bracket falls through and is kept as ordinary text.
            if (close != std::string_view::npos) {
                marked.urls.emplace_back(text.substr(i + kLinkOpen.size(), close - i - kLinkOpen.size()));
                link = static_cast<int>(marked.urls.size()) - 1;
                i = close + 1;
                continue;
            }
        }
        if (text.substr(i, kLinkClose.size()) == kLinkClose) {
            link = -1;
            i += kLinkClose.size();
            continue;
        }
        marked.text += encoding::NextCodePoint(text, i);
        marked.links.push_back(link);
    }
    return marked;
}

std::string StripMarkup(std::string_view text) {
    std::string out;
    for (char32_t c : ParseMarkup(text).text) encoding::AppendUtf8(out, c);
    return out;
}

TextLayout TextLayout::Build(const Request& request) {
    const auto& [text, face, fontSize, overflow, alignment, box] = request;
    TextLayout layout;
    const MarkedText marked = ParseMarkup(text);
    // One entry per url in the same order, so a glyph's link index fits both lists. Filled before
    // the early return, so the urls survive without a usable face, though with no areas.
    for (const std::string& url : marked.urls) layout.links.push_back({url, {}});
    if (!face || fontSize <= 0.f) return layout;

    // Advances at size 1, so each shrinking step only rescales them. Newlines take no width.
    std::vector<float> ems(marked.text.size());
    for (std::size_t i = 0; i < ems.size(); ++i) ems[i] = marked.text[i] == U'\n' ? 0.f : face->Advance(marked.text[i]);
    const std::optional<float> maxWidth = overflow == Overflow::ResizeFreely ? std::nullopt : std::optional<float>(box.width);

    float size = fontSize;
    std::vector<float> advances;
    std::vector<Line> lines;
    // Runs once unless the text must shrink. Lines are broken again at each size, because smaller
    // text may need fewer of them. Three lines at 1.2 line height in a box 60 high go from size 20
    // (72 high) down to 16 (57.6).
    for (;;) {
        advances.resize(ems.size());
        std::transform(ems.begin(), ems.end(), advances.begin(), [size](float em) { return em * size; });
        lines = BreakLines(marked.text, advances, maxWidth);
        const float height = static_cast<float>(lines.size()) * face->LineHeight() * size;
        if (overflow != Overflow::ShrinkContent || height <= box.height || size <= kMinFontSize) break;
        size = std::max(size - 1.f, kMinFontSize);
    }
    layout.fontSize = size;
    layout.ascender = face->Ascender() * size;
    layout.lineHeight = face->LineHeight() * size;
    if (overflow == Overflow::ClampContent) {
        // Keeps whole lines only: a height of 50 with lines of 24 shows two. The lower bound of 0
        // keeps a negative height out of the unsigned cast.
        const auto fitting = static_cast<std::size_t>(std::max(std::floor(box.height / layout.lineHeight), 0.f));
        if (lines.size() > fitting) lines.resize(fitting);
    }

    const float total = static_cast<float>(lines.size()) * layout.lineHeight;
    // Centres the block vertically; text taller than the box sticks out equally above and below.
    float lineTop = box.yMax() - (box.height - total) * 0.5f;
    for (const Line& line : lines) {
        float x = box.x;
        if (alignment == Alignment::Center) x += (box.width - line.width) * 0.5f;
        if (alignment == Alignment::Right) x += box.width - line.width;
        const float baseline = lineTop - layout.ascender;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const int link = marked.links[i];
            layout.glyphs.push_back({marked.text[i], x, baseline, link});
            if (link >= 0) {
                std::vector<platform::Rect>& areas = layout.links[static_cast<std::size_t>(link)].areas;
                // A run of the same link on one line grows a single area. The next line starts a
                // new one, so a wrapped link has one rectangle per line.
                const bool continues = i > line.begin && marked.links[i - 1] == link && !areas.empty();
                if (continues) {
                    areas.back().width = x + advances[i] - areas.back().x;
                } else {
                    areas.push_back({x, lineTop - layout.lineHeight, advances[i], layout.lineHeight});
                }
            }
            x += advances[i];
        }
        lineTop -= layout.lineHeight;
    }
    return layout;
}

TextLayout::Request TextLayout::RequestFor(const UILabel& label, platform::FontLibrary& fonts) {
    // The box spans the bottom-left to top-right corners in the label's local space, so glyphs and
    // link areas come out in that space too.
    const UILabel::Settings settings = label.EffectiveSettings();
    const auto corners = label.localCorners();
    return {label.Text(),
            fonts.FaceFor(settings.font.get(), settings.fontStyle),
            static_cast<float>(settings.fontSize),
            settings.overflowMethod,
            settings.alignment,
            {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y}};
}

// Expects the point in the same local units as the request's box. The upper edges are exclusive,
// so a point on the border of two touching areas belongs to one of them.
std::optional<std::string> TextLayout::UrlAt(float x, float y) const {
    for (const TextLink& link : links) {
        for (const platform::Rect& area : link.areas) {
            if (x >= area.xMin() && x < area.xMax() && y >= area.yMin() && y < area.yMax()) return link.url;
        }
    }
    return std::nullopt;
}

}  // namespace ui

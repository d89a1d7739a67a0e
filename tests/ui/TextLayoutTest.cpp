/*
 * Checks the path from marked-up label text to placed glyphs and clickable link areas, without
 * drawing anything. Markup parsing is tested on plain strings first; the layout tests then build a
 * TextLayout from text, font face, size and box, and compare glyph positions, line breaks and link
 * areas. The last test goes through a real label and world coordinates, so the transform is
 * covered as well. Tests that measure glyphs first assert that a font face was found.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/FontFace.h"
#include "ui/TextLayout.h"
#include "ui/UILabel.h"

namespace ui::test {
namespace {

using platform::Rect;

class TextLayoutTest : public UiTest {
protected:
    // Passes no particular font, so the library picks its fallback face, which may be null when
    // none is available.
    platform::FontFace* Face() { return fonts.FaceFor(nullptr, platform::FontStyle::Normal); }

    // The default size of 20 makes an ideograph 20 wide, which the expected widths below are built
    // on.
    TextLayout Lay(const std::string& text, Rect box, Overflow overflow = Overflow::ResizeHeight,
                   Alignment alignment = Alignment::Left, float size = 20.f) {
        return TextLayout::Build({text, Face(), size, overflow, alignment, box});
    }

    // The laid-out lines' texts, top line first.
    static std::vector<std::u32string> Lines(const TextLayout& layout) {
        // Groups glyphs by their exact baseline value, so glyphs of one line must share the
        // identical float. With y pointing up, the greatest baseline is the top line, hence the
        // descending order.
        std::map<float, std::u32string, std::greater<>> byBaseline;
        for (const PlacedGlyph& glyph : layout.glyphs) byBaseline[glyph.baseline] += glyph.codePoint;
        std::vector<std::u32string> lines;
        for (auto& [baseline, text] : byBaseline) lines.push_back(text);
        return lines;
    }

    platform::FontLibrary fonts;
};

// An unclosed link runs to the end of the text, and a stray closing tag is dropped. An opening tag
// without its bracket, and tags other than links, stay visible as typed. The addresses are listed
// in text order.
TEST(TextMarkup, LinksAreReadAndTheMarkupIsNotShown) {
    const struct {
        const char* text;
        const char* shown;
        std::vector<std::string> urls;
    } cases[] = {
        {"plain", "plain", {}},
        {"read [url=https://a.example/terms]the terms[/url] now", "read the terms now", {"https://a.example/terms"}},
        {"《[url=https://a.example/p]隐私政策[/url]》和[url=https://b.example]协议[/url]", "《隐私政策》和协议",
         {"https://a.example/p", "https://b.example"}},
        {"[url=https://open.example]to the end", "to the end", {"https://open.example"}},
        {"[url=no closing bracket", "[url=no closing bracket", {}},
        {"stray [/url]close", "stray close", {}},
        {"[b]other tags stay[/b]", "[b]other tags stay[/b]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StripMarkup(c.text), c.shown);
        EXPECT_EQ(ParseMarkup(c.text).urls, c.urls);
    }
}

TEST_F(TextLayoutTest, ChineseWrapsBetweenAnyCharactersOtherTextAtSpaces) {
    ASSERT_NE(Face(), nullptr);
    // Advances are given as a fraction of the font size, so they are multiplied by this to get
    // pixels.
    const float em = 20.f;
    const struct {
        const char* text;
        float width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"用户协议隐私政策", em * 3.5f, {U"用户协", U"议隐私", U"政策"}},
        {"one two three", Face()->Advance(U'o') * em * 8.f, {U"one two", U"three"}},
        {"abcdefghijkl", em * 2.f, {}},  // one word wider than the label breaks inside it
        {"first\nsecond", em * 20.f, {U"first", U"second"}},
        {"同意 agree", em * 20.f, {U"同意 agree"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Rect box{-c.width / 2.f, -200.f, c.width, 400.f};
        const TextLayout layout = Lay(c.text, box);
        const auto lines = Lines(layout);
        // An empty list means that only the fact of wrapping is checked, because where the long
        // word breaks depends on the font's letter widths.
        if (c.lines.empty()) {
            EXPECT_GT(lines.size(), 1u);
        } else {
            EXPECT_EQ(lines, c.lines);
        }
        // Wherever the lines break, no glyph may stick out of the box on either side; the small
        // tolerance absorbs float rounding.
        for (const PlacedGlyph& glyph : layout.glyphs) {
            EXPECT_GE(glyph.x, box.xMin() - 0.01f);
            EXPECT_LE(glyph.x + Face()->Advance(glyph.codePoint) * em, box.xMax() + 0.01f);
        }
    }
}

TEST_F(TextLayoutTest, OverflowRulesFitTheLabelsHeight) {
    ASSERT_NE(Face(), nullptr);
    const std::string text = "用户协议隐私政策用户协议隐私政策用户协议隐私政策";  // 24 ideographs
    const Rect box{0.f, 0.f, 200.f, 60.f};                                       // 10 per line at 20
    // Free resizing ignores the box's width, so the 480 pixels of text stay on one line. With the
    // width kept, 24 ideographs at 10 per line need three lines.
    const TextLayout free = Lay(text, box, Overflow::ResizeFreely);
    EXPECT_EQ(Lines(free).size(), 1u);
    const TextLayout tall = Lay(text, box, Overflow::ResizeHeight);
    EXPECT_EQ(Lines(tall).size(), 3u);
    // Confirms that three lines really are too high for the box; otherwise the clamping and
    // shrinking checks below would have nothing to fit.
    EXPECT_GT(static_cast<float>(Lines(tall).size()) * tall.lineHeight, box.height);

    const TextLayout clamped = Lay(text, box, Overflow::ClampContent);
    EXPECT_EQ(clamped.fontSize, 20.f);
    // Clamping keeps the font size and drops lines that do not fit whole: the cast rounds the
    // quotient down.
    EXPECT_EQ(Lines(clamped).size(), static_cast<std::size_t>(box.height / clamped.lineHeight));
    EXPECT_LT(Lines(clamped).size(), 3u);

    const TextLayout shrunk = Lay(text, box, Overflow::ShrinkContent);
    EXPECT_LT(shrunk.fontSize, 20.f);
    EXPECT_LE(static_cast<float>(Lines(shrunk).size()) * shrunk.lineHeight, box.height);
    // Shrinking must keep the entire text, unlike clamping, so the glyph count is checked along
    // with the height.
    EXPECT_EQ(shrunk.glyphs.size(), 24u);
}

TEST_F(TextLayoutTest, LinesAreAlignedAndCentredVertically) {
    ASSERT_NE(Face(), nullptr);
    const Rect box{-100.f, -50.f, 200.f, 100.f};
    const float width = 2.f * 20.f;  // "协议"
    const struct {
        // The text is 40 wide in a box from -100 to 100, so centring starts it at -20 and right
        // alignment at 60. Automatic is expected to match left.
        Alignment alignment;
        float left;
    } cases[] = {{Alignment::Automatic, -100.f}, {Alignment::Left, -100.f}, {Alignment::Center, -width / 2.f},
                 {Alignment::Right, 100.f - width}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        const TextLayout layout = Lay("协议", box, Overflow::ClampContent, c.alignment);
        ASSERT_EQ(layout.glyphs.size(), 2u);
        EXPECT_NEAR(layout.glyphs[0].x, c.left, 0.01f);
        // One line: its box straddles the label's centre.
        const float lineTop = layout.glyphs[0].baseline + layout.ascender;
        // The box's centre is at y = 0, so the line's top minus half its height must be 0.
        EXPECT_NEAR(lineTop - layout.lineHeight / 2.f, 0.f, 0.01f);
    }
}

TEST_F(TextLayoutTest, LinkAreasCoverTheLinksGlyphsOnEveryLine) {
    ASSERT_NE(Face(), nullptr);
    const Rect box{0.f, 0.f, 20.f * 4.f, 200.f};
    // The link's six ideographs run over two lines of four.
    const TextLayout layout = Lay("请读[url=https://a.example/terms]用户协议政策[/url]谢谢", box);
    ASSERT_EQ(layout.links.size(), 1u);
    // After two plain ideographs the link has room for two on the first line and puts its other
    // four on the second, so it needs one area per line.
    ASSERT_EQ(layout.links[0].areas.size(), 2u);
    for (const PlacedGlyph& glyph : layout.glyphs) {
        SCOPED_TRACE(static_cast<int>(glyph.codePoint));
        // Probes the middle of the 20-wide glyph, slightly above its baseline. The link member is
        // an index into the layout's links, so 0 marks the glyphs of the only link here.
        const auto url = layout.UrlAt(glyph.x + 10.f, glyph.baseline + 5.f);
        if (glyph.link == 0) {
            EXPECT_EQ(url, "https://a.example/terms");
        } else {
            EXPECT_EQ(url, std::nullopt);
        }
    }
    EXPECT_EQ(layout.UrlAt(-5.f, 100.f), std::nullopt);
}

// With no face there are no metrics to work with, yet building must still return an empty layout,
// even for shrinking text that contains a link.
TEST_F(TextLayoutTest, WithoutAFaceNothingIsPlaced) {
    const TextLayout layout = TextLayout::Build({"[url=https://a.example]协议[/url]", nullptr, 20.f, Overflow::ShrinkContent,
                                                 Alignment::Left, Rect{0.f, 0.f, 100.f, 40.f}});
    EXPECT_TRUE(layout.glyphs.empty());
    EXPECT_EQ(layout.UrlAt(10.f, 20.f), std::nullopt);
}

TEST_F(TextLayoutTest, LabelAnswersTheLinkUnderAWorldPoint) {
    auto* root = Make("Root");
    // At this scale a local unit is 2 / 720 of a world unit, and the label is also moved off the
    // centre, so a lookup that skipped the inverse transform would miss the link.
    root->GetTransform()->SetLocalScale({2.f / 720.f, 2.f / 720.f, 2.f / 720.f});
    auto* object = Make("Label", root);
    object->GetTransform()->SetLocalPosition({100.f, -50.f, 0.f});
    auto* label = object->AddComponent<UILabel>();
    label->SetDimensions(400, 40);
    label->SetFontSize(24);
    label->SetAlignment(Alignment::Left);
    label->SetText("Read [url=https://a.example/privacy]the privacy policy[/url].");

    // Left-aligned on a 400-pixel label around its centre: the link starts after "Read ".
    const platform::FontFace* face = platform::FontLibrary::Shared().FaceFor(nullptr, platform::FontStyle::Normal);
    ASSERT_NE(face, nullptr);
    const TextLayout layout = TextLayout::ForLabel(*label, platform::FontLibrary::Shared());
    ASSERT_EQ(layout.links.size(), 1u);
    ASSERT_EQ(layout.links[0].areas.size(), 1u);
    const Rect area = layout.links[0].areas[0];
    // Turns a point in the label's own coordinates, which the layout uses, into the world point
    // that the lookup expects.
    const auto world = [&](float x, float y) { return object->GetTransform()->TransformPoint({x, y, 0.f}); };

    EXPECT_EQ(label->GetUrlAtPosition(world(area.x + area.width / 2.f, area.y + area.height / 2.f)), "https://a.example/privacy");
    // The label is 400 wide around its centre, so its text starts at x = -200 and -190 falls on
    // the first word.
    EXPECT_EQ(label->GetUrlAtPosition(world(-190.f, 0.f)), std::nullopt);  // over "Read"
    EXPECT_EQ(label->GetUrlAtPosition(world(area.xMax() + 30.f, 0.f)), std::nullopt);
    // The label's box ends at y = 20, so this point has the link's x but lies well above it.
    EXPECT_EQ(label->GetUrlAtPosition(world(area.x + 5.f, 100.f)), std::nullopt);  // above the label
}

}  // namespace
}  // namespace ui::test

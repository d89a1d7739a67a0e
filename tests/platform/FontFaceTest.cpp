/*
 * Checks how a requested font and style lead to an installed CJK face, and what that face reports
 * about its glyphs. The library takes a region from the font's name, combines it with a regular or
 * bold weight, and hands out a shared face. The face then gives advances in em units and cached
 * bitmaps for a pixel size. A missing font file yields null and a single logged error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/FontFace.h"

namespace {

using platform::Font;
using platform::FontLibrary;
using platform::FontStyle;

// Console errors raised while `action` runs.
template <class Action>
std::vector<std::string> ErrorsDuring(Action action) {
    std::vector<std::string> errors;
    platform::Console::SetEcho(false);
    auto handle = platform::Console::LogMessageReceived().Add(
        [&](const std::string& text, const std::string&, platform::LogType type) {
            if (type == platform::LogType::Error) errors.push_back(text);
        });
    action();
    // Must happen before the return, since the handler refers to the local list of errors.
    platform::Console::LogMessageReceived().Remove(handle);
    platform::Console::SetEcho(true);
    return errors;
}

TEST(FontLibrary, RegionComesFromTheFontName) {
    // Names without a known region, including the empty one, fall back to SC; a style suffix after
    // the region does not hide it.
    const struct {
        const char* name;
        const char* region;
    } cases[] = {{"NotoSansSC", "SC"}, {"NotoSans", "SC"},     {"Arial", "SC"}, {"", "SC"},
                 {"NotoSansJP-Bold", "JP"}, {"NotoSansKR", "KR"}, {"NotoSansTC", "TC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FontLibrary::Region(c.name), c.region);
    }
}

TEST(FontLibrary, EveryFontIsDrawnWithTheCjkFaceOfItsRegion) {
    FontLibrary fonts;
    const Font sc("Main", {"NotoSansSC"});
    const Font plain("Latin", {"NotoSans"});
    const Font other("Other", {"SomethingElse"});
    const Font jp("Japanese", {"NotoSansJP"});
    // Italic has no face of its own: Italic gives Regular and BoldAndItalic gives Bold. A null
    // font is treated as SC.
    const struct {
        const Font* font;
        FontStyle style;
        const char* family;
        const char* styleName;
    } cases[] = {{&sc, FontStyle::Normal, "Noto Sans CJK SC", "Regular"},
                 {&plain, FontStyle::Italic, "Noto Sans CJK SC", "Regular"},
                 {&other, FontStyle::Normal, "Noto Sans CJK SC", "Regular"},
                 {nullptr, FontStyle::Normal, "Noto Sans CJK SC", "Regular"},
                 {&jp, FontStyle::Normal, "Noto Sans CJK JP", "Regular"},
                 {&sc, FontStyle::Bold, "Noto Sans CJK SC", "Bold"},
                 {&plain, FontStyle::BoldAndItalic, "Noto Sans CJK SC", "Bold"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.styleName);
        platform::FontFace* face = fonts.FaceFor(c.font, c.style);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->familyName(), c.family);
        EXPECT_EQ(face->styleName(), c.styleName);
    }
    // The same pointer is expected, since both requests come down to SC in bold.
    EXPECT_EQ(fonts.FaceFor(&sc, FontStyle::Bold), fonts.FaceFor(&plain, FontStyle::BoldAndItalic));
}

TEST(FontFace, RasterisesChineseGlyphsAndScalesAdvances) {
    FontLibrary fonts;
    platform::FontFace* face = fonts.FaceFor(nullptr, FontStyle::Normal);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->HasGlyph(U'用'));
    // U+E000 is a private use code point, to which Unicode assigns no character.
    EXPECT_FALSE(face->HasGlyph(U'\uE000'));
    EXPECT_FLOAT_EQ(face->Advance(U'用'), 1.f);  // ideographs are one em wide
    EXPECT_GT(face->Advance(U'i'), 0.f);
    EXPECT_LT(face->Advance(U'i'), face->Advance(U'W'));
    EXPECT_GT(face->LineHeight(), face->Ascender());

    // The reference is used again after a second size has been requested, so adding to the cache
    // must not move existing bitmaps.
    const platform::GlyphBitmap& glyph = face->Glyph(U'用', 32);
    // The bounds are loose around the 32 pixel size: more than half of it, and at most two pixels
    // over.
    EXPECT_GT(glyph.width, 16);
    EXPECT_LE(glyph.width, 34);
    EXPECT_GT(glyph.top, 16);
    const auto inked = std::count_if(glyph.coverage.begin(), glyph.coverage.end(), [](auto v) { return v > 128; });
    EXPECT_GT(inked, 100);
    EXPECT_EQ(&face->Glyph(U'用', 32), &glyph);  // cached
    EXPECT_GT(face->Glyph(U'用', 64).width, glyph.width);
}

TEST(FontLibrary, MissingFontFileDrawsNothingAndSaysWhichFileOnce) {
    FontLibrary fonts("/nonexistent/fonts");
    const auto errors = ErrorsDuring([&] {
        EXPECT_EQ(fonts.FaceFor(nullptr, FontStyle::Normal), nullptr);
        EXPECT_EQ(fonts.FaceFor(nullptr, FontStyle::Normal), nullptr);
        EXPECT_EQ(fonts.FaceFor(nullptr, FontStyle::Italic), nullptr);
    });
    // Three failed lookups give one message, as Italic needs the same Regular file as Normal.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/fonts/NotoSansCJK-Regular.ttc"), std::string::npos);
}

}  // namespace

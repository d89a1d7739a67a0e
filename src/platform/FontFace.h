#pragma once
// FontFace: one face of a font file (a face of a .ttc collection by index),
// read through FreeType: metrics in em units for layout, and glyphs
// rasterised as 8-bit coverage at a pixel size, kept in a cache.
// FontLibrary: the faces the engine draws a `Font` with: every font name is
// drawn with Noto Sans CJK from one font folder, the face of the collection
// chosen by the region in the name (Simplified Chinese without one).
// Both are for the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Font.h"

namespace platform {

// A rasterised glyph: `coverage` is width × height bytes, top row first;
// the bitmap's top-left corner lies `left` pixels right of the pen and `top`
// pixels above the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // The face, or null with one console error naming the file when it
    // cannot be opened.
    static std::unique_ptr<FontFace> Open(const std::string& path, int faceIndex = 0);
    // Family names of the faces of a font file, in face order; empty when it
    // cannot be read.
    static std::vector<std::string> FamilyNames(const std::string& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& familyName() const { return m_familyName; }
    const std::string& styleName() const { return m_styleName; }
    // Metrics in ems (multiply by the font size): the ascender above the
    // baseline and the distance from one baseline to the next.
    float Ascender() const { return m_ascender; }
    float LineHeight() const { return m_lineHeight; }
    // The unhinted advance of a code point in ems, so layouts scale exactly.
    float Advance(char32_t codePoint);
    // Whether the face draws the code point (otherwise its missing-glyph box shows).
    bool HasGlyph(char32_t codePoint) const;
    // The glyph at `pixelSize` (at least 1), rasterised once.
    const GlyphBitmap& Glyph(char32_t codePoint, int pixelSize);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
    std::string m_familyName;
    std::string m_styleName;
    float m_ascender = 0.f;
    float m_lineHeight = 0.f;
    std::map<char32_t, float> m_advances;
    std::map<std::pair<char32_t, int>, GlyphBitmap> m_glyphs;
};

class FontLibrary {
public:
    static constexpr const char* kDefaultFolder = "/usr/share/fonts/opentype/noto";
    static constexpr const char* kRegularFile = "NotoSansCJK-Regular.ttc";
    static constexpr const char* kBoldFile = "NotoSansCJK-Bold.ttc";

    explicit FontLibrary(std::string folder = kDefaultFolder);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The library of the default folder, shared by whoever lays out labels
    // without a renderer of their own.
    static FontLibrary& Shared();

    const std::string& folder() const { return m_folder; }
    // The face that draws `font` (null: the default font) in `style`: the bold
    // collection for Bold and BoldAndItalic, the regular one otherwise. Null
    // when the file is missing (one console error per file).
    FontFace* FaceFor(const Font* font, FontStyle style);
    // The region a font name asks for ("SC", "TC", "HK", "JP", "KR"); "SC"
    // for a name without one.
    static std::string Region(const std::string& fontName);

private:
    FontFace* OpenFace(const std::string& file, const std::string& region);
    // The family names of the faces in a font file, read once; empty (with
    // one console error) when the file is missing.
    const std::vector<std::string>& FamiliesOf(const std::string& path);

    std::string m_folder;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<FontFace>> m_faces;  // (file, region)
    std::map<std::string, std::vector<std::string>> m_families;  // by file path
};

}  // namespace platform

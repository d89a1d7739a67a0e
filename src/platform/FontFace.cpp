/*
 * Turns a font name and style into a face of a font collection, then serves that face's metrics
 * and rasterised glyphs. FaceFor reduces the request to a file and a region, OpenFace looks for
 * the region among the file's family names to get a face index, and FontFace::Open loads that
 * face. Faces, family names, advances and glyphs stay in maps once computed, failed ones included,
 * so a repeated request does not go back to the file. The maps have no lock and the FreeType face
 * carries a current pixel size, so calls must not overlap.
 */
#include "platform/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/Console.h"
#include "platform/StringUtil.h"

namespace platform {

namespace {

// Glyphs larger than this are drawn at this size: the cache stays bounded
// whatever size a table asks for.
constexpr int kMaxPixelSize = 512;

constexpr std::array<const char*, 5> kRegions = {"SC", "TC", "HK", "JP", "KR"};

// A library with one face, released together.
struct FaceHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    FaceHandle() = default;
    // A copy would release the same library and face a second time.
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    // The face goes first: FT_Done_FreeType also frees the faces still open in its library, so the
    // reverse order would release the face twice.
    ~FaceHandle() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    // Meant for one call per handle, since a second would overwrite the pointers and leak what
    // they held. If the library starts but the face fails, the destructor still frees the library.
    bool Open(const std::string& path, int index) {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), index, &face) == 0;
    }
};

}  // namespace

struct FontFace::Impl {
    FaceHandle handle;
    int pixelSize = 0;  // the size FreeType is set to now
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
    const FT_Face face = m_impl->handle.face;
    m_familyName = face->family_name ? face->family_name : "";
    m_styleName = face->style_name ? face->style_name : "";
    // A face that is not scalable can report no em size; 1000 then avoids a division by zero. With
    // 1000 units per em, an ascender of 880 becomes 0.88.
    const float units = face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM) : 1000.f;
    m_ascender = static_cast<float>(face->ascender) / units;
    m_lineHeight = static_cast<float>(face->height) / units;
}

// Defined here because Impl is complete only in this file, and unique_ptr needs the complete type
// to delete it.
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, int faceIndex) {
    auto impl = std::make_unique<Impl>();
    if (!impl->handle.Open(path, faceIndex)) {
        Console::LogError("Font file cannot be read: " + path);
        return nullptr;
    }
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

// Position i of the result must be face index i, because OpenFace passes the position on as the
// index. A face without a name therefore adds an empty string, and reading stops at the first face
// that fails rather than skipping it.
std::vector<std::string> FontFace::FamilyNames(const std::string& path) {
    std::vector<std::string> names;
    FaceHandle first;
    if (!first.Open(path, 0)) return names;
    names.emplace_back(first.face->family_name ? first.face->family_name : "");
    for (FT_Long i = 1; i < first.face->num_faces; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(first.library, path.c_str(), i, &face) != 0) break;
        names.emplace_back(face->family_name ? face->family_name : "");
        FT_Done_Face(face);
    }
    return names;
}

float FontFace::Advance(char32_t codePoint) {
    if (const auto found = m_advances.find(codePoint); found != m_advances.end()) return found->second;
    const FT_Face face = m_impl->handle.face;
    FT_Fixed advance = 0;
    // Without scaling the advance comes in font units, so 600 in a 1000-unit em gives 0.6. A code
    // point the face lacks maps to glyph 0, whose advance is used.
    FT_Get_Advance(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_NO_SCALE, &advance);
    const float units = face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM) : 1000.f;
    return m_advances[codePoint] = static_cast<float>(advance) / units;
}

bool FontFace::HasGlyph(char32_t codePoint) const { return FT_Get_Char_Index(m_impl->handle.face, codePoint) != 0; }

const GlyphBitmap& FontFace::Glyph(char32_t codePoint, int pixelSize) {
    const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
    const auto key = std::make_pair(codePoint, size);
    if (const auto found = m_glyphs.find(key); found != m_glyphs.end()) return found->second;
    // The entry exists before rasterising, so each early return below leaves an empty 0 by 0 glyph
    // in the cache and the failure is not retried. References into a std::map survive later
    // insertions, so callers may hold several glyphs at once.
    GlyphBitmap& glyph = m_glyphs[key];
    const FT_Face face = m_impl->handle.face;
    if (m_impl->pixelSize != size) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return glyph;
        m_impl->pixelSize = size;
    }
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
    for (int row = 0; row < glyph.height; ++row) {
        // FreeType rows may be padded, so source and target step differently: with width 5 and
        // pitch 8, row 2 is read at offset 16 and written at offset 10.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy_n(source, glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    }
    return glyph;
}

FontLibrary::FontLibrary(std::string folder) : m_folder(std::move(folder)) {}

FontLibrary::~FontLibrary() = default;

FontLibrary& FontLibrary::Shared() {
    static FontLibrary library;
    return library;
}

std::string FontLibrary::Region(const std::string& fontName) {
    // "NotoSansJP-Bold" names its region before the style.
    const std::string base = fontName.substr(0, fontName.find('-'));
    // "NotoSansJP-Bold" is cut to "NotoSansJP", which ends with "JP". A name without a hyphen is
    // tested whole.
    for (const char* region : kRegions) {
        if (strutil::EndsWith(base, region)) return region;
    }
    return "SC";
}

FontFace* FontLibrary::FaceFor(const Font* font, FontStyle style) {
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    std::string name;
    // Only the first family name decides the region; the asset name stands in when the list is
    // empty, and a null font leaves an empty name, which gives "SC".
    if (font) name = font->fontNames().empty() ? font->name() : font->fontNames().front();
    return OpenFace(bold ? kBoldFile : kRegularFile, Region(name));
}

FontFace* FontLibrary::OpenFace(const std::string& file, const std::string& region) {
    const auto key = std::make_pair(file, region);
    if (const auto found = m_faces.find(key); found != m_faces.end()) return found->second.get();
    const std::string path = (std::filesystem::path(m_folder) / file).string();
    // The collection's faces are told apart by the region ending their family name.
    const std::vector<std::string>& families = FamiliesOf(path);
    if (families.empty()) return nullptr;
    // Face 0 draws when no family name ends with the region. The space in the suffix makes the
    // region match as a whole word.
    int index = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (strutil::EndsWith(families[i], " " + region)) {
            index = static_cast<int>(i);
            break;
        }
    }
    return (m_faces[key] = FontFace::Open(path, index)).get();
}

const std::vector<std::string>& FontLibrary::FamiliesOf(const std::string& path) {
    // The entry stays even when the file yields no names, so the read and its error happen once
    // per path.
    const auto [it, added] = m_families.try_emplace(path);
    if (added) {
        it->second = FontFace::FamilyNames(path);
        if (it->second.empty()) Console::LogError("Font file missing: " + path);
    }
    return it->second;
}

}  // namespace platform

#pragma once
// Texture2D: an image in memory as 8-bit RGBA rows (top row first), made
// from PNG or JPEG bytes the way the engine's textures load them; an asset
// when it comes from a bundle or the built-in resources.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Asset.h"
#include "platform/Math.h"

namespace platform {

class Texture2D : public Asset {
public:
    static constexpr const char* kTypeName = "Texture2D";

    // No pixels (0 × 0) until an image is loaded.
    Texture2D() = default;
    // A texture of the given size, every pixel transparent black.
    Texture2D(int width, int height);

    const AssetType& Type() const override { return AssetType::Of<Texture2D>(); }

    // Replaces the size and pixels with the decoded image. Bytes that are not
    // a whole PNG or JPEG image leave the texture unchanged and answer false.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    bool LoadImage(std::string_view bytes);

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    // Four bytes per pixel, width × height pixels.
    const std::vector<std::uint8_t>& GetRawTextureData() const { return m_arrPixels; }
    // Pixel at column x, row y counted from the bottom as the engine does;
    // clear outside the image.
    Color GetPixel(int x, int y) const;

private:
    void ReleaseContent() override;

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_arrPixels;
};

}  // namespace platform

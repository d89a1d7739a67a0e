/*
 * Decodes PNG or JPEG bytes into RGBA pixels and reads single pixels back as colours. The asset
 * decoder fills an empty texture through the same LoadImage that callers use, and turns a refusal
 * into a reported error and a null asset. Size and pixels are replaced together, so the buffer
 * stays width × height × 4 bytes long, which GetPixel's indexing relies on.
 */
#include "platform/Texture2D.h"

#include <algorithm>

#include "platform/AssetDecoders.h"

// Only the two formats the engine's image loading takes; anything larger
// than 8192 pixels a side is refused before memory is taken for it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>

namespace platform {

namespace {

constexpr int kChannels = 4;

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// The JPEG decoder pads a cut-off stream and answers with a partial image;
// a whole stream carries its end marker.
bool HasJpegEnd(std::span<const std::uint8_t> bytes) {
    // Searches backwards, as the marker normally sits at the end; bytes after it are tolerated.
    // Stopping at 4 keeps the match clear of the two start bytes: FF D8 FF D9 just passes.
    for (std::size_t i = bytes.size(); i >= 4; --i) {
        if (bytes[i - 2] == 0xFF && bytes[i - 1] == 0xD9) return true;
    }
    return false;
}

}  // namespace

// The buffer size reads the clamped members, so they must stay declared before m_arrPixels. A size
// of -3 × 5 becomes 0 × 5 with no pixels.
Texture2D::Texture2D(int width, int height)
    : m_nWidth(std::max(width, 0)),
      m_nHeight(std::max(height, 0)),
      m_arrPixels(static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) * kChannels, 0) {}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    // The decoder takes the length as an int, so a longer span could not be passed on.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    if (IsJpeg(bytes) && !HasJpegEnd(bytes)) return false;
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channelsInFile, kChannels);
    if (!pixels) return false;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels;
    // Members are touched only from here on, after decoding succeeded, so a refused image leaves
    // the old one in place.
    m_arrPixels.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

bool Texture2D::LoadImage(std::string_view bytes) {
    return LoadImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return Color::Clear();
    // Rows are stored top first while y counts from the bottom: at height 4, y = 0 reads row 3.
    const std::size_t row = static_cast<std::size_t>(m_nHeight - 1 - y);
    const std::size_t at = (row * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)) * kChannels;
    const auto channel = [&](int i) { return static_cast<float>(m_arrPixels[at + i]) / 255.f; };
    return {channel(0), channel(1), channel(2), channel(3)};
}

void Texture2D::ReleaseContent() {
    m_arrPixels.clear();
    m_arrPixels.shrink_to_fit();
    m_nWidth = 0;
    m_nHeight = 0;
}

namespace detail {
std::shared_ptr<Asset> DecodeTexture2D(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    auto texture = std::make_shared<Texture2D>();
    if (texture->LoadImage(bytes)) return texture;
    refs.Error("not a PNG or JPEG image");
    return nullptr;
}
}  // namespace detail

}  // namespace platform

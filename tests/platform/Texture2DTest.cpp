/*
 * Checks that encoded images in memory become rows of 8-bit RGBA, and that refused bytes leave the
 * texture as it was. PNG input is a constant, while JPEG input is encoded at run time by the stb
 * writer, compiled into this translation unit with static linkage and without stdio. LoadImage
 * reports failure through its result, and the accessors then still describe the last image that
 * loaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Texture2D.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace platform::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 2 × 1 RGBA PNG: red, then half-transparent blue.
const Bytes kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F,
    0x8A, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
    0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03, 0x7E, 0x6A, 0x81, 0x31, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(Texture2DTest, DecodesPngIntoRgbaRows) {
    Texture2D texture;
    ASSERT_TRUE(texture.LoadImage(kPng));
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(texture.height(), 1);
    EXPECT_EQ(texture.GetRawTextureData(), (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
    EXPECT_EQ(texture.GetPixel(0, 0), (Color{1.f, 0.f, 0.f, 1.f}));
    // Channels are bytes divided by 255, so alpha 128 reads as about 0.502.
    EXPECT_EQ(texture.GetPixel(1, 0), (Color{0.f, 0.f, 1.f, 128.f / 255.f}));
    // Column 2 lies just past the width of 2; an outside pixel reads as clear.
    EXPECT_EQ(texture.GetPixel(2, 0), Color::Clear());
}

// An 8 × 8 JPEG of one grey, encoded here.
Bytes GreyJpeg() {
    const std::vector<std::uint8_t> pixels(8 * 8 * 3, 128);
    Bytes jpeg;
    // The encoder hands over its output in pieces, so each call appends to the vector that travels
    // through the context pointer.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    stbi_write_jpg_to_func(append, &jpeg, 8, 8, 3, pixels.data(), 90);
    return jpeg;
}

TEST(Texture2DTest, DecodesJpegAndRefusesOneCutShort) {
    Bytes jpeg = GreyJpeg();
    ASSERT_GT(jpeg.size(), 100u);
    Texture2D texture;
    ASSERT_TRUE(texture.LoadImage(jpeg));
    EXPECT_EQ(texture.width(), 8);
    EXPECT_EQ(texture.height(), 8);
    // JPEG is lossy, so the grey may be off by up to three of the 255 levels.
    EXPECT_NEAR(texture.GetPixel(3, 3).r, 128.f / 255.f, 3.f / 255.f);
    // JPEG carries no alpha channel; decoded pixels come out opaque.
    EXPECT_EQ(texture.GetPixel(3, 3).a, 1.f);

    jpeg.push_back(0x00);  // bytes after the end marker are tolerated
    EXPECT_TRUE(texture.LoadImage(jpeg));
    // One of the ten bytes cut is the zero added above; the other nine come off the picture itself
    // and take the end marker with them.
    jpeg.resize(jpeg.size() - 10);
    EXPECT_FALSE(texture.LoadImage(jpeg));
}

TEST(Texture2DTest, RefusesBadBytesAndKeepsTheImage) {
    Bytes truncated(kPng.begin(), kPng.begin() + 50);
    Bytes badStream = kPng;
    badStream[41] = 0x00;  // the pixel stream's header
    // A JPEG start with no end marker: the decoder would pad it into a picture.
    const Bytes jpegHead = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"empty", {}}, {"garbage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
                 {"truncated png", truncated}, {"corrupt pixel stream", badStream}, {"cut-off jpeg", jpegHead},
                 {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'}}};

    Texture2D texture;
    ASSERT_TRUE(texture.LoadImage(kPng));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(texture.LoadImage(c.bytes));
        // The width stays 2 and the data stays 2 × 1 × 4 = 8 bytes, so a failed load neither
        // clears nor half replaces the image.
        EXPECT_EQ(texture.width(), 2);
        EXPECT_EQ(texture.GetRawTextureData().size(), 8u);
    }
    // The signature alone, with no chunks after it, is refused as well; this call passes a string
    // view instead of a byte vector.
    EXPECT_FALSE(texture.LoadImage(std::string_view("\x89PNG\r\n\x1a\n")));
}

TEST(Texture2DTest, SizedTextureStartsClear) {
    const Texture2D texture(3, 2);
    // 3 × 2 pixels of four bytes make 24 zero bytes.
    EXPECT_EQ(texture.GetRawTextureData(), Bytes(24, 0));
    // A negative side gives an empty texture and must not turn into a huge unsigned size.
    EXPECT_EQ(Texture2D(-1, 5).GetRawTextureData().size(), 0u);
}

}  // namespace
}  // namespace platform::test

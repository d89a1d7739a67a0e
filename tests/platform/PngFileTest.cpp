/*
 * Checks that a picture written as PNG decodes to the same pixels, and that a failed write raises
 * an error naming its path. Generated pixels go through WritePng into a temporary folder and come
 * back through Texture2D. Both tests end by counting the folder's entries, so a leftover temporary
 * file fails them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/PngFile.h"
#include "platform/Texture2D.h"
#include "support/TempDir.h"

namespace {

std::vector<std::uint8_t> Pattern(int width, int height, int seed) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    // The modulus keeps values in 0..250. Seed 1 begins 13, 20, 27 and seed 2 begins 26, 33, 40,
    // so the first picture cannot pass for the second.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13) % 251);
    return rgba;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PngFile, WrittenFileReadsBackWithTheSamePixels) {
    testsupport::TempDir dir;
    const std::string path = dir / "shot.png";
    for (int seed : {1, 2}) {  // the second write replaces the first
        SCOPED_TRACE(seed);
        const auto rgba = Pattern(37, 11, seed);
        platform::WritePng(path, 37, 11, rgba);
        platform::Texture2D texture;
        ASSERT_TRUE(texture.LoadImage(ReadAll(path)));
        EXPECT_EQ(texture.width(), 37);
        EXPECT_EQ(texture.height(), 11);
        EXPECT_EQ(texture.GetRawTextureData(), rgba);  // both top row first
    }
    // Only the picture is left in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(PngFile, WhatCannotBeWrittenRaisesAClearError) {
    testsupport::TempDir dir;
    std::ofstream(dir / "file") << "x";
    const auto rgba = Pattern(4, 4, 0);
    // The first folder is missing, the second is a plain file, and the third picture needs 5 * 4 *
    // 4 = 80 bytes where rgba holds 64.
    const struct {
        std::string path;
        int width;
    } cases[] = {{dir / "missing/shot.png", 4}, {dir / "file/shot.png", 4}, {dir / "short.png", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            platform::WritePng(c.path, c.width, 4, rgba);
            ADD_FAILURE() << "no error";
        } catch (const platform::PngWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // just "file"
}

}  // namespace

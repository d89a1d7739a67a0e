/*
 * Checks the pixel count against the size, encodes the whole picture in memory and only then
 * passes the bytes to WriteFileAtomically. A mismatch, an encoder failure and a system error all
 * leave through Fail as PngWriteError.
 */
#include "platform/PngFile.h"

#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"

// Kept inside this file: programs that link the platform may build their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace platform {

namespace {

// Callback for the encoder; context is the vector WritePng passes in. It appends, so output may
// come in several pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw PngWriteError("cannot write PNG " + path + ": " + why);
}

}  // namespace

void WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    constexpr int kChannels = 4;
    // Signs are checked first, as a negative int would turn into a huge size_t. A 2x3 picture
    // needs 2 * 3 * 4 = 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels) {
        Fail(path, "the pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::vector<std::uint8_t> bytes;
    if (stbi_write_png_to_func(AppendBytes, &bytes, width, height, kChannels, rgba.data(), width * kChannels) == 0) {
        Fail(path, "the picture could not be encoded");
    }
    try {
        WriteFileAtomically(path, bytes);
    } catch (const std::system_error& e) {
        Fail(path, e.code().message());
    }
}

}  // namespace platform

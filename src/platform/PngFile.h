#pragma once
// PngFile: writes an RGBA picture (top row first) as a PNG file, whole or
// not at all: the bytes go to a temporary file in the same folder, which is
// then renamed over the target, so a reader never sees half a file.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace platform {

class PngWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises PngWriteError naming the path when the size does not match the
// pixels or the file cannot be written.
void WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace platform

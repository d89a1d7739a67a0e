#include "platform/PngFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace platform {

namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw PngWriteError("cannot write PNG " + path + ": " + why);
}

// Writes all bytes to a new temporary file beside `path` and renames it over `path`.
void WriteAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) Fail(path, std::strerror(errno));
    ::fchmod(fd, 0644);  // a screenshot is for everyone to read, as a file made by open() would be
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const int error = written == bytes.size() ? 0 : errno;
    if (::close(fd) != 0 || error != 0) {
        std::remove(temporary.c_str());
        Fail(path, std::strerror(error ? error : EIO));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporary.c_str());
        Fail(path, std::strerror(renameError));
    }
}

}  // namespace

void WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    constexpr int kChannels = 4;
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels) {
        Fail(path, "the pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::vector<std::uint8_t> bytes;
    if (stbi_write_png_to_func(AppendBytes, &bytes, width, height, kChannels, rgba.data(), width * kChannels) == 0) {
        Fail(path, "the picture could not be encoded");
    }
    WriteAtomically(path, bytes);
}

}  // namespace platform

/*
 * Replaces a file through a sibling made by mkstemp: the bytes are written and the descriptor
 * closed before one rename puts the new file under the target name.
 */
#include "platform/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

[[noreturn]] void Fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    // The temporary file sits in the target's own folder because rename cannot move a file across
    // file systems. For "a/b.txt" the template is "a/.b.txt.XXXXXX", and mkstemp fills in the X's.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) Fail(errno, path);
    ::fchmod(fd, 0644);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const int error = written == bytes.size() ? 0 : errno;
    if (::close(fd) != 0 || error != 0) {
        const int closeError = error ? error : (errno ? errno : EIO);
        std::remove(temporary.c_str());
        Fail(closeError, path);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved before std::remove, which may change errno.
        const int renameError = errno;
        std::remove(temporary.c_str());
        Fail(renameError, path);
    }
}

}  // namespace platform

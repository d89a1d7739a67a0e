#pragma once
// OffSizeFillUtil: the on-disk form of a bundle file in the package and in
// the persistent folder: a fixed 30-byte offset header followed by the
// bundle's own bytes. Readers skip exactly OffSizeFillBytesLength() bytes;
// the build writes the header with OffSizeFillWrite. Buffers for that write
// are reused through a small queue.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Korrin::AssetLoad {

class OffSizeFillUtil {
public:
    // The header: "KORRIN-OFFSET-HEADER-0001" and five zero bytes.
    static constexpr std::array<std::uint8_t, 30> offSizeFillOffsetHeads = {
        'K', 'O', 'R', 'R', 'I', 'N', '-', 'O', 'F', 'F', 'S', 'E', 'T', '-', 'H',
        'E', 'A', 'D', 'E', 'R', '-', '0', '0', '0', '1', 0,   0,   0,   0,   0};
    // How many buffers ReleaseCachedBytes keeps; further ones are dropped.
    static constexpr std::size_t kMaxCachedBytes = 4;

    static int OffSizeFillBytesLength() { return static_cast<int>(offSizeFillOffsetHeads.size()); }
    static std::uint64_t OffSizeFillBytesLengthUL() { return offSizeFillOffsetHeads.size(); }

    // True when `bytes` starts with the offset header.
    static bool HasOffsetHeader(const std::vector<std::uint8_t>& bytes);

    // Writes the input file with the offset header in front to outPath
    // (creating its folder; outPath may be filePath). An input that already
    // starts with the header is left alone and nothing is written. Throws
    // std::runtime_error naming the file when it cannot be read or written.
    static void OffSizeFillWrite(const std::string& filePath, const std::string& outPath);

    // A buffer of at least `length` bytes: the queue's head when it is large
    // enough (taken off the queue), else a new buffer of exactly `length`.
    static std::vector<std::uint8_t> GetCachedBytes(std::size_t length);
    // Hands a buffer back for reuse.
    static void ReleaseCachedBytes(std::vector<std::uint8_t> bytes);
    // How many buffers wait for reuse.
    static std::size_t CachedBytesCount();
};

}  // namespace Korrin::AssetLoad

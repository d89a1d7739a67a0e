/*
 * Prefixes a bundle file with the fixed offset header and recycles the buffers used for it.
 * OffSizeFillWrite reads the whole input, stops if the header is already there, joins header and
 * input in a buffer from GetCachedBytes, writes it out and hands it back through
 * ReleaseCachedBytes. The waiting buffers sit in one process-wide queue, and the functions here
 * that touch it hold its mutex.
 */
#include "korrin/OffSizeFillUtil.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace Korrin::AssetLoad {

namespace {

struct CachedBytes {
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> queue;
};

CachedBytes& Cache() {
    static CachedBytes cache;
    return cache;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // The error code form reports a missing file through `ec`, and the test below comes before the
    // allocation, so a failed size never becomes a vector length.
    const auto size = fs::file_size(path, ec);
    if (!in || ec) throw std::runtime_error("Cannot read " + path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that came up shorter than the size asked for a moment earlier.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw std::runtime_error("Cannot read " + path);
    return bytes;
}

}  // namespace

bool OffSizeFillUtil::HasOffsetHeader(const std::vector<std::uint8_t>& bytes) {
    // The size test must come first: std::equal reads 30 bytes from `bytes` without checking its
    // end.
    return bytes.size() >= offSizeFillOffsetHeads.size() &&
           std::equal(offSizeFillOffsetHeads.begin(), offSizeFillOffsetHeads.end(), bytes.begin());
}

void OffSizeFillUtil::OffSizeFillWrite(const std::string& filePath, const std::string& outPath) {
    // The input is fully in memory before the output is truncated, which is what lets both paths
    // name the same file.
    const std::vector<std::uint8_t> input = ReadAll(filePath);
    if (HasOffsetHeader(input)) return;
    const std::size_t length = offSizeFillOffsetHeads.size() + input.size();
    // May be longer than `length`: a 100-byte input needs 130 bytes, and a reused 200-byte buffer
    // still has only its first 130 written.
    std::vector<std::uint8_t> buffer = GetCachedBytes(length);
    std::copy(offSizeFillOffsetHeads.begin(), offSizeFillOffsetHeads.end(), buffer.begin());
    std::copy(input.begin(), input.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offSizeFillOffsetHeads.size()));
    const fs::path out(outPath);
    std::error_code ec;
    // A failure in `ec` is not examined here; it shows up when the stream cannot open, and the
    // check after the write throws.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(length));
        // Closing flushes, so an error in the last bytes is already in the stream state when it is
        // tested. The buffer goes back before that test, so a failed write does not lose it.
        file.close();
        // Zeroed so that a reused buffer reads like a new one, which is value-initialized.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        ReleaseCachedBytes(std::move(buffer));
        if (!file) throw std::runtime_error("Cannot write " + outPath);
    }
}

std::vector<std::uint8_t> OffSizeFillUtil::GetCachedBytes(std::size_t length) {
    CachedBytes& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    if (!cache.queue.empty() && cache.queue.front().size() >= length) {
        std::vector<std::uint8_t> bytes = std::move(cache.queue.front());
        cache.queue.pop_front();
        return bytes;
    }
    return std::vector<std::uint8_t>(length);
}

void OffSizeFillUtil::ReleaseCachedBytes(std::vector<std::uint8_t> bytes) {
    CachedBytes& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    // A head too small for a request is not taken, so every larger buffer
    // would queue up behind it: the queue keeps only a few.
    if (cache.queue.size() < kMaxCachedBytes) cache.queue.push_back(std::move(bytes));
}

std::size_t OffSizeFillUtil::CachedBytesCount() {
    CachedBytes& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    return cache.queue.size();
}

}  // namespace Korrin::AssetLoad

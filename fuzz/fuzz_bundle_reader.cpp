// The bundle reader: the header and table of contents of a bundle, every
// lookup name of its entries, and every payload read back. Each input is read
// twice, as it is and with the table's checksum mended, so that the mutations
// reach the entry checks behind it.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "platform/BundleFile.h"

namespace {

void Read(std::vector<std::uint8_t> bytes) {
    std::string error;
    const auto reader = platform::BundleReader::FromBytes(std::move(bytes), 0, "fuzz.ab", error);
    if (!reader) return;
    const auto& entries = reader->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A name finds its own entry or one before it.
        const int found = reader->Find(entries[i].name);
        if (found < 0 || static_cast<std::size_t>(found) > i) __builtin_trap();
        const auto raw = reader->ReadEntry(i, error);
        if (raw && raw->size() != entries[i].rawSize) __builtin_trap();
    }
}

// The same bytes with the header's checksum of the table of contents made right.
std::vector<std::uint8_t> MendTocChecksum(std::vector<std::uint8_t> bytes) {
    if (bytes.size() < 32) return bytes;
    std::uint64_t tocSize = 0;
    for (int i = 0; i < 8; ++i) tocSize |= static_cast<std::uint64_t>(bytes[16 + i]) << (8 * i);
    if (tocSize > bytes.size() - 32) return bytes;
    const auto crc = static_cast<std::uint32_t>(crc32_z(0L, bytes.data() + 32, static_cast<std::size_t>(tocSize)));
    for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    Read(bytes);
    Read(MendTocChecksum(bytes));
    return 0;
}

#pragma once
// The bundle file: a header, a table of contents and one payload per asset,
// each compressed on its own so that one asset is read without the others
// (the layout is in docs/bundle-format.md). The writer builds a bundle in
// memory; the reader checks a bundle's header and table of contents when it
// opens it and reads each payload on demand.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

enum class BundleCodec : std::uint8_t { Stored = 0, Lz4 = 1 };

struct BundleEntry {
    std::string name, type;
    BundleCodec codec = BundleCodec::Stored;
    std::uint64_t storedSize = 0, rawSize = 0, offset = 0;  // offset from the bundle start
    std::uint32_t checksum = 0;                              // CRC-32 of the raw bytes
};

// The limits of the format, shared by the writer and the reader.
struct BundleLimits {
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::uint32_t kMaxEntries = 1'000'000;
    static constexpr std::size_t kMaxNameLength = 1024;
    static constexpr std::size_t kMaxTypeLength = 128;
    static constexpr std::uint64_t kMaxRawSize = 1ull << 30;
};

// Builds a bundle in memory; deterministic: the same adds give the same bytes.
class BundleWriter {
public:
    // Compresses `raw` at once. An LZ4 payload that does not come out smaller
    // than `raw` is kept stored (codec 0). Throws std::invalid_argument for
    // what the reader would refuse: a name of 0 or more than 1024 bytes, a
    // type of 0 or more than 128 bytes, a name added before, more than 1 GiB,
    // more than a million entries.
    void Add(std::string name, std::string type, std::span<const std::uint8_t> raw,
             BundleCodec codec = BundleCodec::Lz4);
    // The whole bundle, from the magic.
    std::vector<std::uint8_t> Finish() const;

private:
    std::vector<BundleEntry> m_arrEntries;             // offsets are set by Finish
    std::vector<std::vector<std::uint8_t>> m_arrData;  // stored bytes, per entry
    std::unordered_set<std::string> m_setNames;
};

// Reads a bundle file (or bytes) from a start offset. Thread-safe for concurrent
// ReadEntry calls (pread), so the worker pool decompresses several assets at once.
class BundleReader {
public:
    // Reads and checks the header and the table of contents; none with `error`
    // set (naming the file) when the file cannot be read or is not a sound bundle.
    static std::unique_ptr<BundleReader> OpenFile(const std::string& path, std::uint64_t offset,
                                                  std::string& error);
    static std::unique_ptr<BundleReader> FromBytes(std::vector<std::uint8_t> bytes,
                                                   std::uint64_t offset, std::string label,
                                                   std::string& error);
    ~BundleReader();
    BundleReader(const BundleReader&) = delete;
    BundleReader& operator=(const BundleReader&) = delete;

    const std::string& Label() const { return m_strLabel; }  // the path, for messages
    const std::vector<BundleEntry>& Entries() const { return m_arrEntries; }
    // Index of the first entry in table order whose name matches, ignoring
    // ASCII case, as a whole path, as its file name, or as its file name
    // without the extension; -1 when none does.
    int Find(std::string_view name) const;
    // The raw bytes of entry `index`, or nullopt with `error` set.
    std::optional<std::vector<std::uint8_t>> ReadEntry(std::size_t index, std::string& error) const;

private:
    BundleReader() = default;
    static std::unique_ptr<BundleReader> Open(std::unique_ptr<BundleReader> reader, std::string& error);
    // Reads `size` bytes at `position` (from the bundle start); false with `error` set.
    bool ReadAt(std::uint64_t position, std::span<std::uint8_t> out, std::string& error) const;
    bool ParseToc(std::span<const std::uint8_t> toc, std::uint32_t count, std::uint64_t dataStart,
                  std::string& error);
    std::string Fault(std::string_view what) const;
    std::string EntryFault(std::size_t index, std::string_view what) const;

    std::string m_strLabel;
    int m_nFd = -1;                        // the open file, or -1 for bytes in memory
    std::vector<std::uint8_t> m_arrBytes;  // the bytes of FromBytes
    std::uint64_t m_nStart = 0;            // where the bundle starts in the file or bytes
    std::uint64_t m_nSize = 0;             // bytes from the start to the end of the file
    std::vector<BundleEntry> m_arrEntries;
    std::unordered_map<std::string, int> m_mapLookup;  // lower-case lookup name -> first entry
};

}  // namespace platform

/*
 * Writes and reads bundles: a 32-byte header, a table of contents, then the payloads. On the
 * writing side Add checks, compresses and checksums each payload, and Finish works out the offsets
 * and joins the parts. On the reading side OpenFile and FromBytes set up the source and hand it to
 * Open, which checks the header and passes the table to ParseToc; that fills the entry list and
 * the lookup map, which do not change afterwards. ReadEntry relies on the sizes checked there, and
 * all source bytes come through ReadAt, whose positions count from the bundle start.
 */
#include "platform/BundleFile.h"

#include <fcntl.h>
#include <lz4.h>
#include <lz4hc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/StringUtil.h"

namespace platform {
namespace {

// Compared and written as exactly eight bytes, with no terminating zero.
constexpr char kMagic[8] = {'P', 'F', 'B', 'U', 'N', 'D', 'L', 'E'};
// u16 name length, u16 type length, u8 codec, u64 stored, u64 raw, u64 offset, u32 CRC.
constexpr std::uint64_t kEntryFixedSize = 2 + 2 + 1 + 8 + 8 + 8 + 4;
// The smallest entry: one-byte name and type.
constexpr std::uint64_t kMinEntrySize = kEntryFixedSize + 2;
// LZ4 gives at most about 255 bytes for each byte of a block.
constexpr std::uint64_t kLz4MaxRatio = 255;
// Added to the ratio limit so that very small blocks are not refused by the rounding of that
// estimate.
constexpr std::uint64_t kLz4RatioSlack = 16;

// crc32_z takes the length as a size_t, so a large span is not cut to 32 bits. Empty input gives
// 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0L, bytes.data(), bytes.size()));
}

// The buffer holds "0x", eight digits and the terminating zero: 11 characters.
std::string Hex32(std::uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Appends the low `bytes` bytes of the value, least significant first, whatever the byte order of
// the machine: 0x0102 in two bytes becomes 02 01. Higher bytes are dropped, so the value must fit.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The two-byte length is enough because Add refuses names over 1024 and types over 128 bytes.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    Put(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// The inverse of Put. Each byte is widened before the shift, since a shift of up to 56 bits would
// not fit an int.
std::uint64_t Get(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

// Reads the fields of a table of contents in order; every Take is checked
// by the caller with Has first.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;

    // Compares with what is left instead of adding n to pos, so a huge n cannot wrap around. This
    // needs pos never to pass the end, which holds as long as each Take follows a successful Has.
    bool Has(std::uint64_t n) const { return bytes.size() - pos >= n; }
    std::uint64_t Take(int n) {
        const std::uint64_t value = Get(bytes.data() + pos, n);
        pos += static_cast<std::size_t>(n);
        return value;
    }
    std::string TakeText(std::size_t n) {
        std::string text(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return text;
    }
};

// The block, or nothing when LZ4 does not make it smaller.
std::vector<std::uint8_t> CompressLz4(std::span<const std::uint8_t> raw) {
    if (raw.empty()) return {};
    // The cast to int holds because Add refuses more than 1 GiB before it calls this.
    const int rawSize = static_cast<int>(raw.size());
    // With LZ4_compressBound bytes of room the compressor cannot run out of output space, even on
    // data that does not compress.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(LZ4_compressBound(rawSize)));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(raw.data()), reinterpret_cast<char*>(block.data()),
                                     rawSize, static_cast<int>(block.size()), LZ4HC_CLEVEL_DEFAULT);
    // An equal size counts as no gain, so a kept block is strictly smaller than its input and is
    // never empty.
    if (size <= 0 || static_cast<std::size_t>(size) >= raw.size()) return {};
    block.resize(static_cast<std::size_t>(size));
    return block;
}

// "ui/icons/a.png" gives "a.png"; a path without a slash is returned whole. The result points into
// the argument and lives only as long as it does.
std::string_view FileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file name without its extension; none for a name without one (or
// whose only dot starts it).
std::string_view Stem(std::string_view fileName) {
    // Only the last extension goes: "hero.tar.gz" gives "hero.tar", while ".cfg" and "readme" give
    // nothing.
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : fileName.substr(0, dot);
}

}  // namespace

// ---------------------------------------------------------------- writer

void BundleWriter::Add(std::string name, std::string type, std::span<const std::uint8_t> raw, BundleCodec codec) {
    if (name.empty() || name.size() > BundleLimits::kMaxNameLength)
        throw std::invalid_argument("bundle entry name must have 1 to 1024 bytes: \"" + strutil::Quote(name) + "\"");
    if (type.empty() || type.size() > BundleLimits::kMaxTypeLength)
        throw std::invalid_argument("bundle entry type must have 1 to 128 bytes: \"" + strutil::Quote(type) + "\"");
    if (codec != BundleCodec::Stored && codec != BundleCodec::Lz4)
        throw std::invalid_argument("unknown bundle codec for \"" + strutil::Quote(name) + "\"");
    if (raw.size() > BundleLimits::kMaxRawSize)
        throw std::invalid_argument("bundle entry \"" + strutil::Quote(name) + "\" is larger than 1 GiB");
    if (m_arrEntries.size() >= BundleLimits::kMaxEntries)
        throw std::invalid_argument("a bundle holds at most 1000000 entries");
    // The name is recorded after the other checks, so an entry they refuse leaves no trace and its
    // name can still be added later.
    if (!m_setNames.insert(name).second)
        throw std::invalid_argument("bundle entry \"" + strutil::Quote(name) + "\" is added twice");

    std::vector<std::uint8_t> data = codec == BundleCodec::Lz4 ? CompressLz4(raw) : std::vector<std::uint8_t>();
    // Empty data covers three cases with one result: storing was asked for, the input is empty, or
    // LZ4 did not help. In each the raw bytes are kept and the entry says Stored, whatever codec
    // the caller named.
    const BundleCodec used = data.empty() ? BundleCodec::Stored : BundleCodec::Lz4;
    if (used == BundleCodec::Stored) data.assign(raw.begin(), raw.end());
    // The offset stays 0 here because it depends on the size of the whole table. The checksum
    // covers the raw bytes, not the compressed ones, and data.size() is read before the next line
    // moves the data away.
    m_arrEntries.push_back({std::move(name), std::move(type), used, data.size(), raw.size(), 0, Crc32(raw)});
    // Both lists grow together, so an index means the same entry in each.
    m_arrData.push_back(std::move(data));
}

// Offsets are written only into the output, and the stored entries stay as they are, so more
// entries can be added and Finish called again.
std::vector<std::uint8_t> BundleWriter::Finish() const {
    // The table size must be known first, because the payloads start behind the table and their
    // offsets are written inside it.
    std::uint64_t tocSize = 0;
    std::uint64_t dataSize = 0;
    for (const BundleEntry& entry : m_arrEntries) {
        tocSize += kEntryFixedSize + entry.name.size() + entry.type.size();
        dataSize += entry.storedSize;
    }
    std::vector<std::uint8_t> toc;
    toc.reserve(static_cast<std::size_t>(tocSize));
    // Two entries with one-byte names and types and 10 stored bytes each make a table of 2 * 35 =
    // 70 bytes, so their payloads start at 32 + 70 = 102 and at 112.
    std::uint64_t offset = BundleLimits::kHeaderSize + tocSize;
    for (const BundleEntry& entry : m_arrEntries) {
        // ParseToc reads the fields in this same order and widths; a change here needs the same
        // change there and in kEntryFixedSize.
        PutText(toc, entry.name);
        PutText(toc, entry.type);
        Put(toc, static_cast<std::uint8_t>(entry.codec), 1);
        Put(toc, entry.storedSize, 8);
        Put(toc, entry.rawSize, 8);
        Put(toc, offset, 8);
        Put(toc, entry.checksum, 4);
        offset += entry.storedSize;
    }

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(BundleLimits::kHeaderSize + tocSize + dataSize));
    // The header fields add up to kHeaderSize: 8 + 2 + 2 + 4 + 8 + 4 + 4 = 32. Open reads them at
    // fixed positions, so their order and widths must not shift.
    for (const char c : kMagic) out.push_back(static_cast<std::uint8_t>(c));
    Put(out, BundleLimits::kVersion, 2);
    Put(out, 0, 2);  // flags
    Put(out, m_arrEntries.size(), 4);
    Put(out, tocSize, 8);
    Put(out, Crc32(toc), 4);
    Put(out, 0, 4);  // reserved
    out.insert(out.end(), toc.begin(), toc.end());
    // Payloads follow in the order of Add, without gaps, which is what the offsets above assume.
    for (const std::vector<std::uint8_t>& data : m_arrData) out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ---------------------------------------------------------------- reader

BundleReader::~BundleReader() {
    // A reader made by FromBytes keeps -1 and has nothing to close.
    if (m_nFd >= 0) ::close(m_nFd);
}

std::unique_ptr<BundleReader> BundleReader::OpenFile(const std::string& path, std::uint64_t offset,
                                                     std::string& error) {
    auto reader = std::unique_ptr<BundleReader>(new BundleReader());
    reader->m_strLabel = path;
    // The reader owns the descriptor from here on, so every early return closes it through the
    // destructor.
    reader->m_nFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (reader->m_nFd < 0 || ::fstat(reader->m_nFd, &info) != 0) {
        error = reader->Fault("cannot open: " + std::generic_category().message(errno));
        return nullptr;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // An offset equal to the file size passes here and is then refused by Open as a header of 0
    // bytes.
    if (offset > fileSize) {
        error = reader->Fault("start offset " + std::to_string(offset) + " is past the end of the file (" +
                              std::to_string(fileSize) + " bytes)");
        return nullptr;
    }
    reader->m_nStart = offset;
    reader->m_nSize = fileSize - offset;
    return Open(std::move(reader), error);
}

std::unique_ptr<BundleReader> BundleReader::FromBytes(std::vector<std::uint8_t> bytes, std::uint64_t offset,
                                                      std::string label, std::string& error) {
    auto reader = std::unique_ptr<BundleReader>(new BundleReader());
    reader->m_strLabel = std::move(label);
    if (offset > bytes.size()) {
        error = reader->Fault("start offset " + std::to_string(offset) + " is past the end of the data (" +
                              std::to_string(bytes.size()) + " bytes)");
        return nullptr;
    }
    reader->m_nStart = offset;
    // The size is taken before the bytes are moved into the reader on the next line.
    reader->m_nSize = bytes.size() - offset;
    reader->m_arrBytes = std::move(bytes);
    return Open(std::move(reader), error);
}

// Checks run from the outside in: each number from the header is tested before it sizes a buffer
// or a loop. On failure the reader is destroyed with the unique_ptr, so no caller sees a
// half-filled one.
std::unique_ptr<BundleReader> BundleReader::Open(std::unique_ptr<BundleReader> reader, std::string& error) {
    BundleReader& r = *reader;
    if (r.m_nSize < BundleLimits::kHeaderSize) {
        error = r.Fault("truncated header (" + std::to_string(r.m_nSize) + " of 32 bytes)");
        return nullptr;
    }
    std::uint8_t header[BundleLimits::kHeaderSize];
    if (!r.ReadAt(0, header, error)) return nullptr;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        error = r.Fault("wrong magic (not a bundle file)");
        return nullptr;
    }
    const auto version = static_cast<std::uint16_t>(Get(header + 8, 2));
    const auto flags = static_cast<std::uint16_t>(Get(header + 10, 2));
    const auto count = static_cast<std::uint32_t>(Get(header + 12, 4));
    const std::uint64_t tocSize = Get(header + 16, 8);
    const auto tocCrc = static_cast<std::uint32_t>(Get(header + 24, 4));
    if (version != BundleLimits::kVersion) {
        error = r.Fault("unsupported format version " + std::to_string(version) + " (this reader reads 1)");
        return nullptr;
    }
    if (flags != 0) {
        error = r.Fault("unknown flag bits " + Hex32(flags));
        return nullptr;
    }
    if (count > BundleLimits::kMaxEntries) {
        error = r.Fault("entry count " + std::to_string(count) + " is more than 1000000");
        return nullptr;
    }
    // The size test above guarantees at least 32 bytes, so this subtraction cannot wrap.
    if (tocSize > r.m_nSize - BundleLimits::kHeaderSize) {
        error = r.Fault("table of contents of " + std::to_string(tocSize) + " bytes runs past the end of the file");
        return nullptr;
    }
    // Keeps a small file from making ParseToc reserve room for a huge count: 3 entries need a
    // table of at least 105 bytes. The product is computed in 64 bits and cannot overflow.
    if (count * kMinEntrySize > tocSize) {
        error = r.Fault("entry count " + std::to_string(count) + " does not fit a table of contents of " +
                        std::to_string(tocSize) + " bytes");
        return nullptr;
    }
    std::vector<std::uint8_t> toc(static_cast<std::size_t>(tocSize));
    if (!r.ReadAt(BundleLimits::kHeaderSize, toc, error)) return nullptr;
    // Checked before parsing, so accidental damage is reported as a checksum mismatch and not as
    // some odd field value.
    if (Crc32(toc) != tocCrc) {
        error = r.Fault("table of contents checksum mismatch (" + Hex32(Crc32(toc)) + ", header says " +
                        Hex32(tocCrc) + ")");
        return nullptr;
    }
    if (!r.ParseToc(toc, count, BundleLimits::kHeaderSize + tocSize, error)) return nullptr;
    return reader;
}

// Fills m_arrEntries in a first pass, then refuses duplicate names, and builds the lookup map only
// once the whole table has been accepted. `dataStart` is the first byte behind the table, the
// lowest offset a payload may have.
bool BundleReader::ParseToc(std::span<const std::uint8_t> toc, std::uint32_t count, std::uint64_t dataStart,
                            std::string& error) {
    Cursor in{toc};
    m_arrEntries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string pastEnd = "runs past the end of the table of contents";
        // The comma form sets `error` and then returns false.
        if (!in.Has(2)) return error = EntryFault(i, pastEnd), false;
        const auto nameLength = static_cast<std::size_t>(in.Take(2));
        if (nameLength == 0 || nameLength > BundleLimits::kMaxNameLength)
            return error = EntryFault(i, "name length " + std::to_string(nameLength) + " is not 1 to 1024"), false;
        // The extra 2 covers the type length, which is taken right after the name.
        if (!in.Has(nameLength + 2)) return error = EntryFault(i, pastEnd), false;
        BundleEntry entry;
        entry.name = in.TakeText(nameLength);
        m_arrEntries.push_back(std::move(entry));  // from here on the fault names the entry
        BundleEntry& e = m_arrEntries.back();
        const auto typeLength = static_cast<std::size_t>(in.Take(2));
        if (typeLength == 0 || typeLength > BundleLimits::kMaxTypeLength)
            return error = EntryFault(i, "type length " + std::to_string(typeLength) + " is not 1 to 128"), false;
        // Covers the type text and the 29 bytes behind it: codec 1, three sizes of 8 and the
        // checksum 4. The 4 subtracted are the two length fields already read.
        if (!in.Has(typeLength + kEntryFixedSize - 4)) return error = EntryFault(i, pastEnd), false;
        e.type = in.TakeText(typeLength);
        const auto codec = static_cast<std::uint8_t>(in.Take(1));
        e.codec = static_cast<BundleCodec>(codec);
        e.storedSize = in.Take(8);
        e.rawSize = in.Take(8);
        e.offset = in.Take(8);
        e.checksum = static_cast<std::uint32_t>(in.Take(4));

        std::string fault;
        // Tested on the raw number and first, because the later branches tell only Stored and Lz4
        // apart.
        if (codec > static_cast<std::uint8_t>(BundleCodec::Lz4)) {
            fault = "unknown codec " + std::to_string(codec);
        } else if (e.offset < dataStart) {
            fault = "data offset " + std::to_string(e.offset) + " points into the header or table of contents";
        } else if (e.offset > m_nSize || e.storedSize > m_nSize - e.offset) {
            fault = "data range (offset " + std::to_string(e.offset) + ", " + std::to_string(e.storedSize) +
                    " bytes) runs past the end of the file";
        } else if (e.rawSize > BundleLimits::kMaxRawSize) {
            fault = "raw size " + std::to_string(e.rawSize) + " is more than 1 GiB";
        } else if (e.codec == BundleCodec::Stored && e.rawSize != e.storedSize) {
            fault = "stored entry with raw size " + std::to_string(e.rawSize) + " and stored size " +
                    std::to_string(e.storedSize);
        } else if (e.codec == BundleCodec::Lz4 && e.rawSize > kLz4MaxRatio * e.storedSize + kLz4RatioSlack) {
            fault = "raw size " + std::to_string(e.rawSize) + " is more than LZ4 gives from " +
                    std::to_string(e.storedSize) + " bytes";
        } else if (e.codec == BundleCodec::Lz4 && e.storedSize > LZ4_MAX_INPUT_SIZE) {
            fault = "stored size " + std::to_string(e.storedSize) + " is more than an LZ4 block holds";
        }
        if (!fault.empty()) return error = EntryFault(i, fault), false;
    }
    // Every byte of the table must belong to an entry; leftovers mean that the count and the table
    // disagree.
    if (in.pos != toc.size()) {
        error = Fault(std::to_string(toc.size() - in.pos) + " bytes after the last entry of the table of contents");
        return false;
    }

    // The set holds views into the entry names, which stay valid because m_arrEntries no longer
    // grows.
    std::unordered_set<std::string_view> names;
    names.reserve(m_arrEntries.size());
    for (std::size_t i = 0; i < m_arrEntries.size(); ++i) {
        // Case counts here: "A.png" and "a.png" may both be present, and the lookup below then
        // gives the earlier one.
        if (!names.insert(m_arrEntries[i].name).second) return error = EntryFault(i, "duplicate name"), false;
    }
    for (std::size_t i = 0; i < m_arrEntries.size(); ++i) {
        const std::string path = strutil::ToLower(m_arrEntries[i].name);
        const std::string_view fileName = FileName(path);
        const int index = static_cast<int>(i);
        // emplace leaves an existing key alone, so the earliest entry wins. "UI/Hero.png" is filed
        // under "ui/hero.png", "hero.png" and "hero"; a later entry named just "hero" is then not
        // reachable through Find, only by its index.
        m_mapLookup.emplace(path, index);
        m_mapLookup.emplace(std::string(fileName), index);
        if (const std::string_view stem = Stem(fileName); !stem.empty()) m_mapLookup.emplace(std::string(stem), index);
    }
    return true;
}

int BundleReader::Find(std::string_view name) const {
    // The keys were lowered with the same function, so both sides compare alike.
    const auto found = m_mapLookup.find(strutil::ToLower(name));
    return found == m_mapLookup.end() ? -1 : found->second;
}

// Changes no member and uses only local buffers, which is what allows concurrent calls; each
// caller passes its own `error`.
std::optional<std::vector<std::uint8_t>> BundleReader::ReadEntry(std::size_t index, std::string& error) const {
    if (index >= m_arrEntries.size()) {
        error = Fault("no entry " + std::to_string(index) + " (the bundle has " + std::to_string(m_arrEntries.size()) +
                      ")");
        return std::nullopt;
    }
    const BundleEntry& entry = m_arrEntries[index];
    // ParseToc has already checked that this range lies inside the bundle, so the allocation is no
    // larger than the bundle itself.
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(entry.storedSize));
    if (!ReadAt(entry.offset, stored, error)) return std::nullopt;

    std::vector<std::uint8_t> raw;
    if (entry.codec == BundleCodec::Stored) {
        raw = std::move(stored);
    } else {
        raw.resize(static_cast<std::size_t>(entry.rawSize));
        // LZ4_decompress_safe never writes past the given output size. Both casts to int hold
        // because of the size limits in ParseToc.
        const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(stored.data()),
                                             reinterpret_cast<char*>(raw.data()), static_cast<int>(stored.size()),
                                             static_cast<int>(raw.size()));
        // A negative result means a malformed block; a shorter output is refused as well, since
        // the rest of the buffer would be zeros.
        if (size < 0 || static_cast<std::uint64_t>(size) != entry.rawSize) {
            error = EntryFault(index, "LZ4 data does not decompress to its " + std::to_string(entry.rawSize) + " bytes");
            return std::nullopt;
        }
    }
    // Runs for both codecs, so damage to a stored payload is noticed too.
    if (const std::uint32_t crc = Crc32(raw); crc != entry.checksum) {
        error = EntryFault(index, "checksum mismatch (" + Hex32(crc) + ", table says " + Hex32(entry.checksum) + ")");
        return std::nullopt;
    }
    return raw;
}

bool BundleReader::ReadAt(std::uint64_t position, std::span<std::uint8_t> out, std::string& error) const {
    // Testing the position first keeps the subtraction from wrapping.
    if (position > m_nSize || out.size() > m_nSize - position) {
        error = Fault("read past the end of the file");
        return false;
    }
    if (m_nFd < 0) {
        std::copy_n(m_arrBytes.begin() + static_cast<std::ptrdiff_t>(m_nStart + position), out.size(), out.begin());
        return true;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        // The only place where the bundle's start within the file is added for a file read; the
        // copy above does the same for bytes in memory.
        const auto at = static_cast<off_t>(m_nStart + position + done);
        // pread takes its own offset and leaves the descriptor's position alone, so threads can
        // share it. It may return fewer bytes than asked for, hence the loop.
        const ssize_t n = ::pread(m_nFd, out.data() + done, out.size() - done, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Fault("read failed: " + std::generic_category().message(errno));
            return false;
        }
        // Without this case a file cut short after opening would keep the loop running forever.
        if (n == 0) {
            error = Fault("file ends early (it changed after it was opened)");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string BundleReader::Fault(std::string_view what) const { return m_strLabel + ": " + std::string(what); }

std::string BundleReader::EntryFault(std::size_t index, std::string_view what) const {
    std::string text = "entry " + std::to_string(index);
    // While ParseToc is still reading an entry's name, the entry is not in the list yet and the
    // message carries only its number.
    if (index < m_arrEntries.size()) text += " \"" + strutil::Quote(m_arrEntries[index].name) + "\"";
    return Fault(text + ": " + std::string(what));
}

}  // namespace platform

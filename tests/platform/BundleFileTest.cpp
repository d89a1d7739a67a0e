/*
 * Checks the bundle format from both ends: BundleWriter builds bundles in memory, and BundleReader
 * opens them from a file or from bytes and must give back the same payloads. The layout under test
 * is a 32-byte header, a table of contents with one variable-length record per entry, then the
 * payloads. Good bundles come from Build and are compared by ExpectReadsBack. Bad ones start as a
 * valid BadBundle, get one patch, and must be refused with an exact fault text. Offsets and sizes
 * in the tests are worked out by hand from the layout, so a format change has to be carried
 * through here too.
 */
#include "platform/BundleFile.h"
#include "platform/StringUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

using platform::BundleCodec;
using platform::BundleReader;
using platform::BundleWriter;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A fixed seed gives the same bytes on every run, since the standard defines the output of
// mt19937. Such noise has no repeats for LZ4 to use, so the writer falls back to storing it.
Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Text-like bytes that compress: table lines with varying numbers.
Bytes TableText(std::size_t size) {
    // Row 100, for example, gives "100", "item_3" (100 % 97) and "100" (3100 % 1000), parted by
    // tabs. The recurring item names and digits are what makes it compress.
    std::string text;
    for (int row = 0; text.size() < size; ++row)
        text += std::to_string(row) + "\titem_" + std::to_string(row % 97) + "\t" + std::to_string(row * 31 % 1000) + "\n";
    // The last row usually overshoots; cutting it makes the size exact, even in the middle of a
    // line.
    text.resize(size);
    return ToBytes(text);
}

// For an empty vector data() may be null; zlib then returns 0, which is also the CRC-32 of no
// bytes, so the empty asset needs no special case.
std::uint32_t Crc(const Bytes& bytes) {
    return static_cast<std::uint32_t>(crc32_z(0L, bytes.data(), bytes.size()));
}

// The codec is a request: an asset that asks for LZ4 but does not shrink ends up stored.
struct Asset {
    std::string name, type;
    Bytes raw;
    BundleCodec codec = BundleCodec::Lz4;
};

// Order and count matter to the callers: the list of expected codecs follows this order, and one
// error text counts on six entries.
std::vector<Asset> MixedAssets() {
    Bytes binary;
    // The remainder is taken before the mask, so i = 20 gives 400 % 251 = 149 (0x95), masked to
    // 0x90. The pattern repeats every 251 bytes and has at most 16 values, which lets LZ4 shrink
    // it. The largest square, 19999 * 19999, still fits a 32-bit int.
    for (int i = 0; i < 20000; ++i) binary.push_back(static_cast<std::uint8_t>((i * i) % 251 & 0xF0));
    return {
        {"assets/res/tables/item.txt", "TextAsset", TableText(10000)},
        {"assets/res/data/level.bytes", "TextAsset", binary},
        {"assets/res/ui/noise.png", "Texture2D", RandomBytes(65536, 1)},
        {"assets/res/empty.bytes", "TextAsset", {}},
        {"assets/res/big.txt", "TextAsset", TableText(4 << 20)},
        {"assets/res/kept.txt", "TextAsset", TableText(5000), BundleCodec::Stored},
    };
}

Bytes Build(const std::vector<Asset>& assets) {
    BundleWriter writer;
    for (const Asset& a : assets) writer.Add(a.name, a.type, a.raw, a.codec);
    return writer.Finish();
}

// Only records a failure and may still return null, so callers assert on the result before using
// it.
std::unique_ptr<BundleReader> OpenOrFail(const std::string& path, std::uint64_t offset) {
    std::string error;
    auto reader = BundleReader::OpenFile(path, offset, error);
    EXPECT_NE(reader, nullptr) << error;
    return reader;
}

// The size is asserted first so that the index is valid in both lists. A failed assertion leaves
// this helper only; the calling test goes on.
void ExpectReadsBack(const BundleReader& reader, const std::vector<Asset>& assets) {
    ASSERT_EQ(reader.Entries().size(), assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        SCOPED_TRACE(assets[i].name);
        std::string error;
        const auto raw = reader.ReadEntry(i, error);
        ASSERT_TRUE(raw) << error;
        EXPECT_EQ(*raw, assets[i].raw);
    }
}

TEST(BundleFile, ReadsBackEveryKindOfPayload) {
    const std::vector<Asset> assets = MixedAssets();
    const Bytes bundle = Build(assets);
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "mixed.ab", bundle);
    const auto reader = OpenOrFail(dir / "mixed.ab", 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Label(), dir / "mixed.ab");
    ExpectReadsBack(*reader, assets);

    // Payloads follow the table of contents in entry order, without gaps.
    const auto& entries = reader->Entries();
    std::uint64_t tocSize = 0;
    // Each record has 33 fixed bytes: two 2-byte lengths, the codec byte, three 8-byte numbers and
    // a 4-byte checksum. Only the name and type add to that. The 32 in the next sum is the header.
    for (const auto& e : entries) tocSize += 33 + e.name.size() + e.type.size();
    std::uint64_t offset = 32 + tocSize;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(assets[i].name);
        EXPECT_EQ(entries[i].name, assets[i].name);
        EXPECT_EQ(entries[i].type, assets[i].type);
        EXPECT_EQ(entries[i].rawSize, assets[i].raw.size());
        EXPECT_EQ(entries[i].checksum, Crc(assets[i].raw));
        EXPECT_EQ(entries[i].offset, offset);
        offset += entries[i].storedSize;
    }
    // The running offset must end exactly at the file's end, so nothing may follow the last
    // payload.
    EXPECT_EQ(offset, bundle.size());

    // What compresses is LZ4; noise, the empty payload and what was asked to be
    // stored are kept as they are.
    const BundleCodec expected[] = {BundleCodec::Lz4,    BundleCodec::Lz4, BundleCodec::Stored,
                                    BundleCodec::Stored, BundleCodec::Lz4, BundleCodec::Stored};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(assets[i].name);
        EXPECT_EQ(entries[i].codec, expected[i]);
        if (entries[i].codec == BundleCodec::Lz4) EXPECT_LT(entries[i].storedSize, entries[i].rawSize);
        else EXPECT_EQ(entries[i].storedSize, entries[i].rawSize);
    }
}

TEST(BundleFile, ReadsFromBytesAsFromAFile) {
    const std::vector<Asset> assets = MixedAssets();
    std::string error;
    const auto reader = BundleReader::FromBytes(Build(assets), 0, "downloaded ui.ab", error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Label(), "downloaded ui.ab");
    ExpectReadsBack(*reader, assets);
    // The entry count itself is the first index out of range; reading it must fail with a message,
    // not crash.
    EXPECT_FALSE(reader->ReadEntry(assets.size(), error));
    EXPECT_EQ(error, "downloaded ui.ab: no entry 6 (the bundle has 6)");
}

TEST(BundleFile, SameAddsGiveTheSameBytes) {
    // The assets are made twice as well, so this relies on RandomBytes repeating itself. A time
    // stamp or uninitialised padding in the output would break it.
    EXPECT_EQ(Build(MixedAssets()), Build(MixedAssets()));
}

// The whole layout of a one-entry bundle, byte for byte.
TEST(BundleFile, WritesTheDocumentedLayout) {
    BundleWriter writer;
    writer.Add("a", "T", ToBytes("xyz"));
    // The record is 35 bytes long: 33 fixed ones plus one character each of name and type. Three
    // bytes do not shrink under LZ4, hence codec 0 and equal sizes.
    const Bytes toc = {1, 0, 'a', 1, 0, 'T', 0,              // name, type, codec stored
                       3, 0, 0, 0, 0, 0, 0, 0,               // stored size
                       3, 0, 0, 0, 0, 0, 0, 0,               // raw size
                       67, 0, 0, 0, 0, 0, 0, 0,              // offset: 32 + 35
                       0x67, 0xBA, 0x8E, 0xEB};              // CRC-32 of "xyz"
    const std::uint32_t tocCrc = Crc(toc);
    // The header holds 8 bytes of magic, version and flags in 2 bytes each, the entry count in 4,
    // the table size in 8, the table's CRC-32 in 4 and 4 zero bytes. Numbers are little-endian, so
    // the checksum is appended low byte first.
    Bytes expected = {'P', 'F', 'B', 'U', 'N', 'D', 'L', 'E', 1, 0, 0, 0, 1, 0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(tocCrc >> (8 * i)));
    expected.insert(expected.end(), {0, 0, 0, 0});
    expected.insert(expected.end(), toc.begin(), toc.end());
    expected.insert(expected.end(), {'x', 'y', 'z'});
    EXPECT_EQ(writer.Finish(), expected);
    // Ties the checksum bytes typed into the table above to what zlib computes: 0xEB8EBA67 with
    // its low byte first is 67 BA 8E EB.
    EXPECT_EQ(Crc(ToBytes("xyz")), 0xEB8EBA67u);
}

TEST(BundleFile, WriterRefusesWhatTheReaderWouldRefuse) {
    struct Case {
        std::string name, type;
    };
    const Case cases[] = {
        {"", "TextAsset"},
        {std::string(1025, 'a'), "TextAsset"},
        {"a.txt", ""},
        {"a.txt", std::string(129, 'T')},
        {"dup.txt", "TextAsset"},  // added before the loop
    };
    for (const Case& c : cases) {
        // Traces the length instead of the name, which may be 1025 characters long.
        SCOPED_TRACE(c.name.size());
        // A new writer for each case keeps one refused entry from influencing the next; "dup.txt"
        // goes in first so that the last case collides with it.
        BundleWriter writer;
        writer.Add("dup.txt", "TextAsset", ToBytes("first"));
        EXPECT_THROW(writer.Add(c.name, c.type, ToBytes("x")), std::invalid_argument);
    }
    BundleWriter writer;
    // Both limits are inclusive: 1024 characters of name and 128 of type still pass, and so does
    // an empty payload.
    EXPECT_NO_THROW(writer.Add(std::string(1024, 'a'), std::string(128, 'T'), {}));
}

TEST(BundleFile, FindsByPathFileNameOrStemIgnoringCase) {
    // The order of adding gives the indices expected below. The first two entries share the stem
    // "item", which makes a lookup by stem ambiguous on purpose.
    BundleWriter writer;
    for (const char* name : {"assets/res/tables/item.txt", "assets/res/ui/item.png", "VersionInfo",
                             "assets/res/data/archive.tar.gz", "assets/res/.hidden"})
        writer.Add(name, "TextAsset", ToBytes(name));
    std::string error;
    const auto reader = BundleReader::FromBytes(writer.Finish(), 0, "find.ab", error);
    ASSERT_NE(reader, nullptr) << error;
    struct Case {
        std::string lookup;
        int index;
    };
    // An index of -1 means no match. A stem is compared with the file name only, so a full path
    // without its extension finds nothing; neither does a prefix such as "ite" or a name with a
    // trailing space.
    const Case cases[] = {
        {"assets/res/tables/item.txt", 0},
        {"ASSETS/Res/Tables/ITEM.TXT", 0},
        {"item.txt", 0},
        {"item", 0},  // both entries match: the first in table order wins
        {"ITEM", 0},
        {"item.png", 1},
        {"Item.PNG", 1},
        {"assets/res/ui/item.png", 1},
        {"VersionInfo", 2},
        {"versioninfo", 2},
        {"archive.tar.gz", 3},
        {"archive.tar", 3},  // only the last extension is dropped
        {"archive", -1},
        {".hidden", 4},  // a leading dot is no extension
        {"", -1},
        {"tables/item.txt", -1},  // a part of the path is not a rule
        {"assets/res/tables/item", -1},
        {"ite", -1},
        {"item.txt ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookup);
        EXPECT_EQ(reader->Find(c.lookup), c.index);
    }
}

TEST(BundleFile, ReadsAfterAnOffsetHeader) {
    const std::vector<Asset> assets = {{"assets/res/tables/item.txt", "TextAsset", TableText(3000)},
                                       {"assets/res/ui/noise.png", "Texture2D", RandomBytes(1000, 2)}};
    std::string header = "KORRIN-OFFSET-HEADER-0001";
    // Pads the 25 characters with five zero bytes, so the bundle starts at byte 30, the offset
    // passed to OpenFile below. ToBytes copies by length and keeps the zeros.
    header.resize(30, '\0');
    Bytes file = ToBytes(header);
    const Bytes bundle = Build(assets);
    file.insert(file.end(), bundle.begin(), bundle.end());
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "tables.ab", file);

    const auto reader = OpenOrFail(dir / "tables.ab", 30);
    ASSERT_NE(reader, nullptr);
    ExpectReadsBack(*reader, assets);
    EXPECT_LT(reader->Entries()[1].offset, bundle.size());  // from the magic, not from the file start

    std::string error;
    EXPECT_EQ(BundleReader::OpenFile(dir / "tables.ab", 0, error), nullptr);
    EXPECT_EQ(error, dir / "tables.ab" + ": wrong magic (not a bundle file)");
    // One byte beyond the end gets its own message with both numbers, instead of being taken for a
    // truncated header.
    EXPECT_EQ(BundleReader::OpenFile(dir / "tables.ab", file.size() + 1, error), nullptr);
    EXPECT_EQ(error, dir / "tables.ab" + ": start offset " + std::to_string(file.size() + 1) +
                         " is past the end of the file (" + std::to_string(file.size()) + " bytes)");
    EXPECT_EQ(BundleReader::OpenFile(dir / "missing.ab", 0, error), nullptr);
    EXPECT_EQ(error, dir / "missing.ab" + ": cannot open: No such file or directory");
}

TEST(BundleFile, ReadsEntriesFromSeveralThreadsAtOnce) {
    std::vector<Asset> assets;
    // Every third payload is noise and gets stored, the others are compressed, so both ways of
    // reading run at the same time on one reader.
    for (int i = 0; i < 24; ++i)
        assets.push_back({"assets/res/part" + std::to_string(i) + ".bytes", "TextAsset",
                          i % 3 == 0 ? RandomBytes(20000, static_cast<unsigned>(i)) : TableText(30000 + 1000 * i)});
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "parts.ab", Build(assets));
    const auto reader = OpenOrFail(dir / "parts.ab", 0);
    ASSERT_NE(reader, nullptr);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while the thread
        // runs. Everything else is shared by reference and outlives the threads, which are joined
        // before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                for (std::size_t k = 0; k < assets.size(); ++k) {
                    // Shifts each thread's starting entry: thread 3 begins at 15, thread 7 at 35 %
                    // 24 = 11. All eight starts differ, so the threads read different entries at
                    // the same moment.
                    const std::size_t i = (k + static_cast<std::size_t>(t) * 5) % assets.size();
                    std::string error;
                    const auto raw = reader->ReadEntry(i, error);
                    // Counts a failed read and wrong bytes alike. The total is checked once after
                    // the joins, instead of reporting up to 1920 reads one by one.
                    if (!raw || *raw != assets[i].raw) ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------- bad input

// The bad files are a good one with bytes patched: two entries of the same
// name length, an LZ4 text and a stored noise payload.
class BadBundle {
public:
    enum class Field { NameLength, Name, Codec, Stored, Raw, Offset, Checksum };

    BadBundle() {
        BundleWriter writer;
        // Both names have 17 characters and both types 9, so each record takes 33 + 17 + 9 = 59
        // bytes and the table 118. Fault texts below contain these numbers, so changing a name or
        // type here changes them too.
        writer.Add("assets/a/item.txt", "TextAsset", TableText(4000));
        writer.Add("assets/b/item.txt", "TextAsset", RandomBytes(300, 3));
        bytes = writer.Finish();
    }

    // Reads n bytes, at most 8, low byte first. There is no range check, so pos + n must lie
    // within the bytes. Widening before the shift is needed because a byte promotes to int, too
    // narrow for shifts of 32 and more.
    std::uint64_t Get(std::size_t pos, int n) const {
        std::uint64_t value = 0;
        for (int i = 0; i < n; ++i) value |= static_cast<std::uint64_t>(bytes[pos + i]) << (8 * i);
        return value;
    }
    // The reverse of Get; bits of the value above n bytes are dropped.
    void Set(std::size_t pos, std::uint64_t value, int n) {
        for (int i = 0; i < n; ++i) bytes[pos + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Where a field of entry `index` sits in the table of contents.
    std::size_t At(std::size_t index, Field field) const {
        // Records vary in length, so the walk starts behind the header and steps over each one.
        // For entry 0 the name's length is at 32, the type's at 51 and the codec at 62; entry 1
        // then starts at 62 + 29 = 91.
        std::size_t pos = 32;
        for (std::size_t i = 0;; ++i) {
            const std::size_t nameAt = pos;
            pos += 2 + Get(pos, 2);
            pos += 2 + Get(pos, 2);
            // This is the only way out of the loop, so the index must name an entry that the table
            // holds, and the lengths up to it must still be intact.
            if (i == index) {
                switch (field) {
                    case Field::NameLength: return nameAt;
                    case Field::Name: return nameAt + 2;
                    case Field::Codec: return pos;
                    case Field::Stored: return pos + 1;
                    case Field::Raw: return pos + 9;
                    case Field::Offset: return pos + 17;
                    case Field::Checksum: return pos + 25;
                }
            }
            // Skips the codec byte, three 8-byte numbers and the 4-byte checksum.
            pos += 29;
        }
    }
    // Reads eight bytes whatever the field, which suits Stored, Raw and Offset, the ones it is
    // called for.
    std::uint64_t GetField(std::size_t index, Field field) const { return Get(At(index, field), 8); }
    // Patches a field and mends the table's checksum, so that the check of
    // the field is what refuses the file.
    void SetField(std::size_t index, Field field, std::uint64_t value) {
        const int width = field == Field::NameLength ? 2 : field == Field::Codec ? 1 : field == Field::Checksum ? 4 : 8;
        // The position is worked out before the write, so patching a name length does not mislead
        // this call. Later walks past that length would go astray.
        Set(At(index, field), value, width);
        FixTocChecksum();
    }
    void FixTocChecksum() {
        // The size comes from the header, so it must still be right. The checksum covers the table
        // alone, which is why patches to the header or to a payload need no mending.
        const auto tocSize = static_cast<std::size_t>(Get(16, 8));
        Set(24, crc32_z(0L, bytes.data() + 32, tocSize), 4);
    }

    Bytes bytes;
};

// The numbers of a fault text that depend on the compressed size, by place
// (read only for a text with places: a truncated file has no table to read).
std::string FillPlaces(std::string text, const BadBundle& bad) {
    using F = BadBundle::Field;
    if (text.find('{') == std::string::npos) return text;
    // Values are read from the patched bundle, so {raw0} is the raw size the case has just
    // written. A table of {size-31} bytes behind a 32-byte header ends one byte past the file.
    const std::pair<const char*, std::uint64_t> places[] = {
        {"{raw0}", bad.GetField(0, F::Raw)},
        {"{stored0}", bad.GetField(0, F::Stored)},
        {"{offset1}", bad.GetField(1, F::Offset)},
        {"{size-31}", bad.bytes.size() - 31},
    };
    for (const auto& [place, value] : places) text = strutil::ReplaceAll(text, place, std::to_string(value));
    return text;
}

TEST(BundleFile, RefusesBadFilesNamingFileAndFault) {
    using F = BadBundle::Field;
    struct Case {
        std::string what;
        std::function<void(BadBundle&)> patch;
        std::string fault;       // after "<label>: "
        bool atOpen = true;      // refused when opened, or when entry 0 or 1 is read
    };
    // Most values sit just past a limit. Four entries need at least 4 * 33 = 132 bytes, more than
    // the table's 118. With the count set to 1, the second record's 59 bytes are left over. The
    // offset near 2^64 catches a range check that adds first: with 300 it wraps round to 289,
    // which looks like a place inside the file. A raw size over 1 GiB also breaks the LZ4 ratio,
    // so its text fixes which check comes first.
    const std::vector<Case> cases = {
        {"truncated header", [](BadBundle& b) { b.bytes.resize(20); }, "truncated header (20 of 32 bytes)"},
        {"empty file", [](BadBundle& b) { b.bytes.clear(); }, "truncated header (0 of 32 bytes)"},
        {"wrong magic", [](BadBundle& b) { b.bytes[1] = 'X'; }, "wrong magic (not a bundle file)"},
        {"wrong version", [](BadBundle& b) { b.Set(8, 2, 2); },
         "unsupported format version 2 (this reader reads 1)"},
        {"unknown flag bits", [](BadBundle& b) { b.Set(10, 0x8001, 2); }, "unknown flag bits 0x00008001"},
        {"entry count absurd", [](BadBundle& b) { b.Set(12, 1'000'001, 4); },
         "entry count 1000001 is more than 1000000"},
        {"entry count past the table", [](BadBundle& b) { b.Set(12, 4, 4); },
         "entry count 4 does not fit a table of contents of 118 bytes"},
        {"table size past the file", [](BadBundle& b) { b.Set(16, b.bytes.size() - 31, 8); },
         "table of contents of {size-31} bytes runs past the end of the file"},
        {"table checksum mismatch", [](BadBundle& b) { b.bytes[b.At(1, F::Name)] ^= 1; },
         "table of contents checksum mismatch"},
        {"name length 0", [](BadBundle& b) { b.SetField(1, F::NameLength, 0); },
         "entry 1: name length 0 is not 1 to 1024"},
        {"name running past the table", [](BadBundle& b) { b.SetField(1, F::NameLength, 1000); },
         "entry 1: runs past the end of the table of contents"},
        {"fewer entries than the table holds", [](BadBundle& b) { b.Set(12, 1, 4); },
         "59 bytes after the last entry of the table of contents"},
        {"duplicate names",
         [](BadBundle& b) {
             // Position 7 is the 'b' of "assets/b/item.txt", so both names become equal. The patch
             // bypasses SetField, hence the checksum mended by hand.
             b.bytes[b.At(1, F::Name) + 7] = 'a';
             b.FixTocChecksum();
         },
         "entry 1 \"assets/a/item.txt\": duplicate name"},
        {"unknown codec", [](BadBundle& b) { b.SetField(0, F::Codec, 2); },
         "entry 0 \"assets/a/item.txt\": unknown codec 2"},
        {"data range past the file",
         [](BadBundle& b) { b.SetField(1, F::Offset, b.bytes.size() - b.GetField(1, F::Stored) + 1); },
         "entry 1 \"assets/b/item.txt\": data range (offset {offset1}, 300 bytes) runs past the end of the file"},
        {"data offset past 2^64", [](BadBundle& b) { b.SetField(1, F::Offset, ~0ull - 10); },
         "entry 1 \"assets/b/item.txt\": data range (offset 18446744073709551605, 300 bytes) runs past the end "
         "of the file"},
        {"data inside the table", [](BadBundle& b) { b.SetField(0, F::Offset, 40); },
         "entry 0 \"assets/a/item.txt\": data offset 40 points into the header or table of contents"},
        {"raw size over 1 GiB", [](BadBundle& b) { b.SetField(0, F::Raw, (1ull << 30) + 1); },
         "entry 0 \"assets/a/item.txt\": raw size 1073741825 is more than 1 GiB"},
        {"raw size over 255 x stored + 16",
         [](BadBundle& b) { b.SetField(0, F::Raw, 255 * b.GetField(0, F::Stored) + 17); },
         "entry 0 \"assets/a/item.txt\": raw size {raw0} is more than LZ4 gives from {stored0} bytes"},
        {"stored codec with raw != stored", [](BadBundle& b) { b.SetField(1, F::Raw, 301); },
         "entry 1 \"assets/b/item.txt\": stored entry with raw size 301 and stored size 300"},
        {"LZ4 data larger than its raw size", [](BadBundle& b) { b.SetField(0, F::Raw, 3999); },
         "entry 0 \"assets/a/item.txt\": LZ4 data does not decompress to its 3999 bytes", false},
        {"LZ4 data smaller than its raw size", [](BadBundle& b) { b.SetField(0, F::Raw, 4001); },
         "entry 0 \"assets/a/item.txt\": LZ4 data does not decompress to its 4001 bytes", false},
        {"LZ4 data broken", [](BadBundle& b) { b.bytes[b.GetField(0, F::Offset)] = 0xFF; },
         "entry 0 \"assets/a/item.txt\": LZ4 data does not decompress to its 4000 bytes", false},
        {"payload checksum mismatch", [](BadBundle& b) { b.bytes[b.GetField(1, F::Offset) + 10] ^= 0x40; },
         "entry 1 \"assets/b/item.txt\": checksum mismatch", false},
        {"checksum field changed", [](BadBundle& b) { b.SetField(0, F::Checksum, 0x12345678); },
         "entry 0 \"assets/a/item.txt\": checksum mismatch", false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadBundle bad;
        c.patch(bad);
        // Has to follow the patch, since the places are filled with patched values.
        const std::string fault = FillPlaces(c.fault, bad);
        const std::string path = dir / "bad.ab";
        testsupport::WriteBytes(path, bad.bytes);
        std::string fileError, bytesError;
        auto fromFile = BundleReader::OpenFile(path, 0, fileError);
        auto fromBytes = BundleReader::FromBytes(bad.bytes, 0, "bad bytes", bytesError);
        // Payload faults do not show when the bundle is opened: both readers must open, and only
        // reading the entry fails.
        if (!c.atOpen) {
            ASSERT_NE(fromFile, nullptr) << fileError;
            ASSERT_NE(fromBytes, nullptr) << bytesError;
            // The entry to read is taken from the fault text, so a case refused on reading must
            // begin with its entry number.
            const std::size_t index = c.fault.starts_with("entry 0") ? 0 : 1;
            EXPECT_FALSE(fromFile->ReadEntry(index, fileError));
            EXPECT_FALSE(fromBytes->ReadEntry(index, bytesError));
        } else {
            EXPECT_EQ(fromFile, nullptr);
            EXPECT_EQ(fromBytes, nullptr);
        }
        // Only the beginning is compared, so the reader may add detail after the fault. The 2
        // stands for ": ", and the 11 below is the length of "bad bytes: ".
        EXPECT_EQ(fileError.substr(0, path.size() + 2 + fault.size()), path + ": " + fault);
        EXPECT_EQ(bytesError.substr(0, 11 + fault.size()), "bad bytes: " + fault);
    }
}

}  // namespace

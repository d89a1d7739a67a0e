/*
 * Checks how configuration files are named, converted, scrambled, merged, read back and cached,
 * mostly through static calls on one class. Helpers in the unnamed namespace build file images
 * byte by byte, so a test can scramble a sound or damaged image, write it to a temporary folder
 * and compare what the reader makes of it. Because the code under test keeps its preloaded texts,
 * merged dictionary and shared buffer in static state, a test resets what it depends on or works
 * from the current state. Log checks look at what has been logged so far, so the order of calls
 * and checks within a test matters.
 */
#include "tables/CFileMiddle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <set>
#include <thread>

#include "tables/MNTBLAsyn.h"
#include "foundation/TCK.h"
#include "tables/CFileMiddlePN.h"
#include "tables/FileMiddleFixture.h"
#include "foundation/XTAppPath.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest byte first, whatever the host's byte order: 74 becomes 4A 00 00 00.
void PutLE32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Copies instead of casting because the fields of a merged file lie at odd offsets such as 5 and
// 9. The copied bytes take the host's order, so this agrees with PutLE32 on a little-endian host.
// The caller must make sure that four bytes exist from `at` on.
std::uint32_t LE32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A converted file: length, MD5 text, text, in the encoding given.
Bytes Converted(const std::string& text, bool bUnicode, std::uint32_t storedLength) {
    // The digest covers the UTF-8 text followed by the key, even when the file itself is UTF-16;
    // just the 32 hex digits and the text are re-encoded afterwards.
    const std::string md5 = CFileMiddle::getMD5Str(text + CFileMiddle::conFileKey());
    const Bytes md5Bytes = bUnicode ? encoding::Utf8ToUtf16Le(md5) : Bytes(md5.begin(), md5.end());
    const Bytes textBytes = bUnicode ? encoding::Utf8ToUtf16Le(text) : Bytes(text.begin(), text.end());
    Bytes out;
    // The length is written as given, not computed, so that a test can store a false one. The true
    // value for "A\tB" in UTF-16 is 4 + 64 + 6 = 74.
    PutLE32(out, storedLength);
    out.insert(out.end(), md5Bytes.begin(), md5Bytes.end());
    out.insert(out.end(), textBytes.begin(), textBytes.end());
    return out;
}

// One entry of a hand-made merged file.
struct MergeEntry {
    // Takes 9 bytes in the file: one for the key length and four for each position. Both positions
    // count from the start of the file, and `last` is the final byte of the text, not one past it.
    std::uint8_t keyLength;
    std::uint32_t start, last;
};

// `header` is the size of the length field plus the entry table, so it is also where the data
// begins: 4 + 9 * 2 = 22 for two entries. It is passed in rather than derived so that it can
// contradict the entries.
Bytes Merged(std::uint32_t header, const std::vector<MergeEntry>& entries, const std::string& data) {
    Bytes out;
    PutLE32(out, header);
    for (const MergeEntry& e : entries) {
        out.push_back(e.keyLength);
        PutLE32(out, e.start);
        PutLE32(out, e.last);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A message stand-in for the typed serialised objects.
struct FakeMessage {
    std::string value;
    std::string SerializeAsString() const { return value; }
    // One particular value reports a parse failure, which lets a test reach the reader's error
    // path with a file that is otherwise intact.
    bool ParseFromArray(const void* data, int size) {
        value.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        return value != "damaged";
    }
};

}  // namespace

// --- preloaded texts ------------------------------------------------------------

TEST_F(FileMiddleTest, PreloadedTextWinsAndNeverTouchesTheDisk) {
    // "A" exists both on disk and preloaded with different texts, so the result shows which source
    // answered. "Gone" has no file at all and can come from the preloaded texts alone.
    WriteResource("config/tbl/A.txt", Utf16Bom("from disk"));
    MNTBLAsyn::SetRemote(true);
    MNTBLAsyn::AddContent("config/tbl/A", "preloaded");
    MNTBLAsyn::AddContent("config/tbl/Gone", "only preloaded");
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/A"), "preloaded");
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/Gone"), "only preloaded");
    // Without a preloaded text the built-in resource answers.
    MNTBLAsyn::SetRemote(false);
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/A"), "from disk");
}

TEST_F(FileMiddleTest, PreloadedLookupRulesInRemoteMode) {
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("config/tbl/X"), "") << "not remote: the caller reads the file";
    EXPECT_EQ(MNTBLAsyn::GetContentCacheCount(), 0u);
    MNTBLAsyn::SetRemote(true);
    // Lookups in remote mode have three outcomes: a stored text, an empty text with a log line for
    // a missing table, and no value without that line for a path under Static. An added ".txt"
    // still finds the entry but logs the mismatch.
    MNTBLAsyn::AddContent("config/tbl/X", "x");
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("config/tbl/X.txt"), "x");
    EXPECT_TRUE(Logged("!string.Equals GetTBLContentByPath config/tbl/X.txt"));
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("config/tbl/None"), "");
    EXPECT_TRUE(Logged("Empty GetTBLContentByPath config/tbl/None"));
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("Static/Config/StaticString"), std::nullopt);
    EXPECT_FALSE(Logged("Empty GetTBLContentByPath Static/Config/StaticString"));
    MNTBLAsyn::LoadCheck("config/tbl/X");
    EXPECT_EQ(MNTBLAsyn::GetContentCacheCount(), 3u);
    EXPECT_EQ(MNTBLAsyn::LoadCacheCount(), 1u);
    MNTBLAsyn::ClearAll();
    // The message gives the number of loads first, then the number of cached contents: the 1 and 3
    // checked just above.
    EXPECT_TRUE(Logged("MNTBLAsyn ClearAll 1 != 3"));
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("config/tbl/X"), "") << "cleared";
}

// --- built-in resources and loose files ---------------------------------------------

TEST_F(FileMiddleTest, LoadFromFileReadsBuiltInResources) {
    WriteResource("Static/Config/Hello.txt", Utf16Bom("你好\tworld"));
    EXPECT_EQ(CFileMiddle::LoadFromFile("Static/Config/Hello"), "你好\tworld");
    EXPECT_EQ(CFileMiddle::LoadFromFile("Static\\Config\\Hello.txt"), "你好\tworld") << "extension dropped";
    EXPECT_TRUE(CFileMiddle::IsFileExit("Static/Config/Hello.txt", false));
    // On the main thread a missing file gives no value and a log line; the same call on a worker
    // thread throws, as the next test shows.
    EXPECT_EQ(CFileMiddle::LoadFromFile("Static/Config/Missing"), std::nullopt);
    EXPECT_TRUE(Logged("Faild LoadFromFile:Static/Config/Missing"));
    EXPECT_FALSE(CFileMiddle::IsFileExit("Static/Config/Missing", false));
    // The resource is stored as UTF-16 with a mark, yet the bytes come back as UTF-8 without one:
    // this is the decoded text, not the raw file.
    EXPECT_EQ(CFileMiddle::LoadFromFileByte("Static/Config/Hello"), Utf8("你好\tworld"));
}

TEST_F(FileMiddleTest, WorkerThreadsReadLooseFilesOnly) {
    // A built-in resource that a worker must not see.
    WriteResource("config/Only.txt", Utf8("built-in"));
    WriteFile(m_tmp / "persist/Assets/Resources/config/Loose.txt", Utf16Bom("loose text"));
    WriteFile(m_tmp / "persist/Assets/Resources/config/Blob.bytes", Bytes{1, 2, 3});
    std::optional<std::string> text;
    // Each flag starts at the value its check rejects, so a worker that stopped early could not
    // pass.
    bool exists = false, builtInSeen = true, missingThrew = false;
    Bytes blob;
    std::thread worker([&] {
        text = CFileMiddle::LoadFromFile("config/Loose.txt");
        exists = CFileMiddle::IsFileExit("config/Loose", false);
        builtInSeen = CFileMiddle::IsFileExit("config/Only", false);
        int n = 0;
        // `n` is the count of valid bytes; the buffer can be longer than the file, so its own size
        // must not be used.
        const Bytes* buffer = CFileMiddle::LoadFromBinFile("config/Blob", n);
        blob.assign(buffer->begin(), buffer->begin() + n);  // copied out before the thread ends
        // Caught inside the worker, since an exception that leaves a thread's function ends the
        // whole process.
        try {
            CFileMiddle::LoadFromFile("config/Only");
        } catch (const platform::Exception&) {
            missingThrew = true;
        }
    });
    // The results are plain locals written by the worker, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(text, "loose text");
    EXPECT_TRUE(exists);
    EXPECT_FALSE(builtInSeen);
    EXPECT_EQ(blob, (Bytes{1, 2, 3}));
    EXPECT_TRUE(missingThrew);
}

// The console line of a worker's read gives the text's length in 16-bit
// characters: a character outside the BMP counts two, a CJK one counts one.
TEST_F(FileMiddleTest, WorkerReadLogsTheLengthInUtf16Units) {
    // Two letters, two CJK characters and one surrogate pair make 2 + 2 + 2 = 6. Counting code
    // points would give 5 and counting UTF-8 bytes 12, so the number tells the units apart. The
    // mark at the start is not counted.
    WriteFile(m_tmp / "persist/Assets/Resources/config/Units.txt", Utf16Bom("ab你好\xF0\x9F\x98\x80"));
    std::thread worker([] { CFileMiddle::LoadFromFile("config/Units"); });
    worker.join();
    EXPECT_TRUE(LoggedExactly("6"));
}

// --- names ----------------------------------------------------------------------------

TEST_F(FileMiddleTest, CalcFileFullPathNamesFilesInLowerCase) {
    // The hash is taken from the lower-cased name without folder or extension; the folders stay
    // readable and ".proto" replaces ".txt".
    const std::string md5 = CFileMiddle::getMD5Str("server");
    struct Case {
        std::string path;
        bool bRelativeRoot, bMD5Name;
        std::string expected;
    };
    const Case cases[] = {
        {"Config/Tbl/Server.txt", true, true, LocalRoot() + "config/tbl/" + md5 + ".proto"},
        {"Config\\Tbl\\Server.txt", true, true, LocalRoot() + "config/tbl/" + md5 + ".proto"},
        {"Config/Tbl/Server.txt", false, true, "config/tbl/" + md5 + ".proto"},
        {"Config/Tbl/Server.txt", true, false, LocalRoot() + "config/tbl/server.txt"},
        {"Server.txt", true, false, LocalRoot() + "server.txt"},
        {"Server.txt", false, false, "server.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bRelativeRoot) + std::to_string(c.bMD5Name));
        EXPECT_EQ(CFileMiddle::CalcFileFullPath(c.path, c.bRelativeRoot, c.bMD5Name, false), c.expected);
    }
    // The last argument asks for the file to exist. None was written here, so there is no path,
    // and the log names both the computed path and the one asked for.
    EXPECT_EQ(CFileMiddle::CalcFileFullPath("Config/Tbl/Server.txt", true, true, true), std::nullopt);
    EXPECT_TRUE(Logged("ReadFileText File Not Exist:" + LocalRoot() + "config/tbl/" + md5 + ".proto Real:Config/Tbl/Server.txt"));
}

TEST(CFileMiddle, FileKinds) {
    struct Case {
        const char* path;
        bool tbl, bin;
    };
    // The table folder is matched case-sensitively and anywhere in the path, with either slash.
    // The match decides whether a converted file is UTF-16, so "config/Tbl" would not be written
    // as a table.
    const Case cases[] = {
        {"config/tbl/Item", true, false},  {"a\\config\\tbl\\Item", true, false}, {"config/Tbl/Item", false, false},
        {"x/seriz/Item", false, true},     {"config/replay/r1", false, true},     {"config\\replay\\r1", false, true},
        {"Static/Config/StaticString", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CFileMiddle::IsTBL(c.path), c.tbl);
        EXPECT_EQ(CFileMiddle::IsTBLBin(c.path), c.bin);
    }
    // Other tests build their expected names with getMD5Str itself, so these literal digests are
    // what would reveal a change in the hash or its lower-case hex form.
    EXPECT_EQ(CFileMiddle::getMD5Str("server"), "cf1e8c14e54505f60aa10ceb8d5d8ab3");
    EXPECT_EQ(CFileMiddle::getMD5Str(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// --- converted files -------------------------------------------------------------------

TEST_F(FileMiddleTest, ConvertedFilesHoldLengthMd5AndText) {
    Bytes binary(256);
    std::iota(binary.begin(), binary.end(), 0);
    struct Case {
        std::string resource;  // file under Resources
        Bytes content;
        std::size_t expectedSize;
        std::string expectedText;  // empty for the binary file
    };
    // The sizes follow the kind of file. A table is UTF-16: 4 + 32 digits of two bytes + 3
    // characters of two bytes = 74. Other text is UTF-8: 4 + 32 + 3 = 39, "é" taking two bytes. A
    // replay file has no header and keeps its 256 bytes.
    const Case cases[] = {
        {"config/tbl/AB.txt", Utf16Bom("A\tB"), 4 + 64 + 6, "A\tB"},
        {"config/ui/Note.txt", Utf8("é!"), 4 + 32 + 3, "é!"},
        {"config/replay/R1.bytes", binary, 256, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        std::string written;
        ASSERT_TRUE(CFileMiddle::TransFileText(WriteResource(c.resource, c.content), written));
        EXPECT_EQ(written, CFileMiddle::CalcFileFullPath(c.resource, true, true, false));
        // The file is scrambled as a whole, length field included, so it must be unscrambled
        // before any offset means something.
        const Bytes plain = Unscrambled(ReadFile(written));
        ASSERT_EQ(plain.size(), c.expectedSize);
        // The binary case leaves here because the checks below would take its first bytes for a
        // length and an MD5 text.
        if (c.expectedText.empty()) {
            EXPECT_EQ(plain, binary);
            int n = 0;
            const Bytes& buffer = CFileMiddle::LoadBinFromFile(c.resource, n, EM_ReadFlag::_Default);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), binary);
            continue;
        }
        // The stored length counts the whole file, its own four bytes and the MD5 text included,
        // not just the text.
        EXPECT_EQ(LE32(plain, 0), c.expectedSize);
        const std::string md5 = CFileMiddle::getMD5Str(c.expectedText + CFileMiddle::conFileKey());
        const bool bUnicode = CFileMiddle::IsTBL(c.resource);
        const Bytes md5Bytes = bUnicode ? encoding::Utf8ToUtf16Le(md5) : Utf8(md5);
        EXPECT_EQ(Bytes(plain.begin() + 4, plain.begin() + 4 + static_cast<long>(md5Bytes.size())), md5Bytes);
        EXPECT_EQ(CFileMiddle::LoadTextFromFile(c.resource, EM_ReadFlag::_Default), c.expectedText);
        const std::optional<Bytes> textBytes = CFileMiddle::ReadFileTextByte(c.resource, true);
        EXPECT_EQ(textBytes, Utf8(c.expectedText));
    }
}

TEST_F(FileMiddleTest, TransFileTextRefusesFilesOutsideTheResourceTree) {
    // Shared by both refused calls, so the final check shows that neither of them set an output
    // path.
    std::string written;
    EXPECT_FALSE(CFileMiddle::TransFileText(m_tmp / "nowhere.txt", written));
    const std::string outside = WriteFile(m_tmp / "proj/Other/x.txt", Utf8("x"));
    EXPECT_FALSE(CFileMiddle::TransFileText(outside, written));
    EXPECT_TRUE(Logged("TransFileText File Not Resources File:"));
    EXPECT_TRUE(written.empty());
}

TEST_F(FileMiddleTest, DamagedConvertedFilesDecodeWhatExists) {
    struct Case {
        const char* name;
        Bytes plain;  // before scrambling
        std::string expected;
        bool warned;
    };
    // The sound image of 74 bytes from which the damaged rows are made; as the first row it also
    // shows that an intact file raises no warning.
    const Bytes good = Converted("A\tB", true, 74);
    Bytes extra = good;
    // One more UTF-16 character after the stated end: 76 bytes against a length of 74. The reader
    // must stop at 74 and drop the "Z".
    extra.insert(extra.end(), {'Z', 0});
    // The header is 4 + 64 = 68 bytes. A cut at 40 or a length of 10 falls inside it and leaves no
    // text, while a length of 1000 is cut back to the bytes present, so "A\tB" survives. 0x4A is
    // 74 with half of its length field missing.
    const Case cases[] = {
        {"exact", good, "A\tB", false},
        {"shorter than its length field", Bytes{0x4A, 0}, "", true},
        {"shorter than its header", Bytes(good.begin(), good.begin() + 40), "", true},
        {"length beyond the bytes", Converted("A\tB", true, 1000), "A\tB", true},
        {"bytes beyond the length", extra, "A\tB", true},
        {"length inside the header", Converted("A\tB", true, 10), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Safe to dereference: without the existence check a path comes back even when there is no
        // file yet. The rows overwrite the same file.
        const std::string path = *CFileMiddle::CalcFileFullPath("config/tbl/Damaged.txt", true, true, false);
        WriteFile(path, Scrambled(c.plain));
        // Warnings of earlier rows stay in the log, so each row compares against the count taken
        // just before its read.
        const std::size_t warnings = Count("ret.Length != nLen");
        EXPECT_EQ(CFileMiddle::LoadTextFromFile("config/tbl/Damaged.txt", EM_ReadFlag::_Default), c.expected);
        EXPECT_EQ(Count("ret.Length != nLen") > warnings, c.warned);
    }
    // A missing file is an error, unlike a damaged one, which yields what can be decoded.
    EXPECT_THROW(CFileMiddle::LoadTextFromFile("config/tbl/None.txt", EM_ReadFlag::_Default), platform::Exception);
}

TEST_F(FileMiddleTest, PlainFilesKeepTheirMark) {
    const std::string path = WriteFile(m_tmp / "plain.txt", Utf16Bom("A"));
    // Without the converted-file flag the mark is kept, re-encoded as three UTF-8 bytes. The
    // literal is split because "A" is a hex digit and would otherwise be read as part of the last
    // escape.
    EXPECT_EQ(CFileMiddle::LoadTextFromFile(path, EM_ReadFlag::Null), "\xEF\xBB\xBF" "A");
}

// --- merged configuration file ---------------------------------------------------------

TEST_F(FileMiddleTest, MergedFileRoundTrip) {
    const std::string a = WriteResource("config/msgDef/A.txt", Utf16Bom("alpha"));
    const std::string b = WriteResource("config/msgDef/B.txt", Utf8("βeta"));
    // The collected entries are static, so any left from earlier work would end up in this file.
    CFileMiddle::ResetMerge();
    EXPECT_FALSE(CFileMiddle::MergeFileText(XTAppPath::SpecailConfigPath())) << "nothing collected";
    EXPECT_TRUE(CFileMiddle::CollectFileText(a));
    EXPECT_TRUE(CFileMiddle::CollectFileText(b));
    EXPECT_TRUE(CFileMiddle::CollectFileText(a)) << "a repeated key is kept once";
    EXPECT_FALSE(CFileMiddle::CollectFileText(m_tmp / "none.txt"));
    ASSERT_TRUE(CFileMiddle::MergeFileText(XTAppPath::SpecailConfigPath()));

    const Bytes plain = Unscrambled(ReadFile(XTAppPath::SpecailConfigPath()));
    // The fixed offsets read below lie within these 22 bytes.
    ASSERT_GE(plain.size(), 22u);
    // 4 + 9 * 2 = 22 also proves that the file collected twice has a single entry.
    EXPECT_EQ(LE32(plain, 0), 22u);
    const std::string keyA = "config/msgDef/A";
    EXPECT_EQ(plain[4], keyA.size());
    EXPECT_EQ(LE32(plain, 5), 22u);
    // With a key of 15 bytes and a text of 5 this is 22 + 15 + 5 - 1 = 41. A reader gets the
    // text's length back as 41 - 22 + 1 - 15 = 5.
    EXPECT_EQ(LE32(plain, 9), 22u + keyA.size() + 5 - 1);
    // Keys and texts follow one another without separators, and the keys keep their case and lose
    // the extension.
    EXPECT_EQ(std::string(plain.begin() + 22, plain.end()), "config/msgDef/Aalphaconfig/msgDef/Bβeta");

    ASSERT_TRUE(CFileMiddle::BuildDictionaries(true));
    EXPECT_TRUE(CFileMiddle::m_bAssertBundle);
    // The stored key has capitals, so a lookup must ignore case.
    EXPECT_EQ(CFileMiddle::LoadTextFromMerge("config/msgdef/a"), "alpha");
    EXPECT_EQ(CFileMiddle::LoadFromFile("config/msgDef/B"), "βeta");
    EXPECT_TRUE(CFileMiddle::IsFileExit("config/msgDef/A", false));
    EXPECT_FALSE(CFileMiddle::IsFileExit("config/msgDef/C", false));
    EXPECT_EQ(CFileMiddle::LoadTextFromMerge("config/msgDef/C"), "");
}

TEST_F(FileMiddleTest, BuildDictionariesWithoutMergedFile) {
    // The silent call comes first: once the other one has logged the message, its absence could no
    // longer be checked.
    EXPECT_FALSE(CFileMiddle::BuildDictionaries(false));
    EXPECT_FALSE(Logged("既然是assetbundle版本，就请先打包config文件"));
    EXPECT_FALSE(CFileMiddle::BuildDictionaries(true));
    EXPECT_TRUE(Logged("既然是assetbundle版本，就请先打包config文件"));
}

TEST_F(FileMiddleTest, DamagedMergedFilesNeverCrash) {
    // Data of two entries: "k1" + "one" at 22..26, "k2" + "two" at 27..31.
    const std::string data = "k1onek2two";
    struct Case {
        const char* name;
        Bytes plain;
        std::string k1, k2;  // texts read back ("" = absent)
    };
    // A bad entry costs its own key and not the others. The overrunning header is 4 + 9 * 40 = 364
    // in a file of 32 bytes, so a third entry would be made of data bytes and a fourth would pass
    // the end; the two real ones still resolve because their positions are absolute. In the
    // repeated-key row the second entry would give "o" (byte 24), but "one" stays, and "k2" has no
    // entry.
    const Case cases[] = {
        {"sound", Merged(22, {{2, 22, 26}, {2, 27, 31}}, data), "one", "two"},
        {"start outside", Merged(22, {{2, 900, 26}, {2, 27, 31}}, data), "", "two"},
        {"last outside", Merged(22, {{2, 22, 26}, {2, 27, 4000}}, data), "one", ""},
        {"last before the key", Merged(22, {{2, 22, 20}, {2, 27, 31}}, data), "", "two"},
        {"key longer than the data", Merged(22, {{255, 22, 26}, {2, 27, 31}}, data), "", "two"},
        {"entry count overruns the file", Merged(4 + 9 * 40, {{2, 22, 26}, {2, 27, 31}}, data), "one", "two"},
        {"repeated key: the first stays", Merged(22, {{2, 22, 26}, {2, 22, 24}}, data), "one", ""},
        {"shorter than a header", Bytes{9, 0}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's dictionary, whose texts could otherwise answer for entries that
        // this row has damaged.
        CFileMiddle::Reset();
        WriteFile(XTAppPath::SpecailConfigPath(), Scrambled(c.plain));
        // A file that exists counts as loaded even if no entry in it is usable; false is the
        // answer for a missing file.
        EXPECT_TRUE(CFileMiddle::BuildDictionaries(true));
        EXPECT_EQ(CFileMiddle::LoadTextFromMerge("k1"), c.k1);
        EXPECT_EQ(CFileMiddle::LoadTextFromMerge("k2"), c.k2);
    }
}

// --- local version, scrambling, shared buffer, serialised objects ----------------------------

TEST_F(FileMiddleTest, LocalVersionFile) {
    const std::string path = CResPath::GetLocalPath("LocalVersion.txt");
    // A missing file reads as the lowest version instead of failing.
    EXPECT_EQ(CFileMiddle::ParseLocalVer(path), "0.0.0");
    CFileMiddle::SaveLocalVer(path, "1.2.3");
    // The version stands on the second line after the colon; a file with a single line therefore
    // raises an error at the end of this test.
    EXPECT_EQ(Unscrambled(ReadFile(path)), Utf8("abcdef\nversion:1.2.3"));
    EXPECT_EQ(CFileMiddle::ParseLocalVer(path), "1.2.3");
    CFileMiddle::SaveLocalVer(path, "2.0.0.1");
    EXPECT_EQ(CFileMiddle::ParseLocalVer(path), "2.0.0.1") << "replaced";

    WriteFile(path, Scrambled(Utf8("abcdef\n3.4.5\r\n")));
    EXPECT_EQ(CFileMiddle::ParseLocalVer(path), "3.4.5") << "no colon: the whole line";
    WriteFile(path, Scrambled(Utf8("one line only")));
    EXPECT_THROW(CFileMiddle::ParseLocalVer(path), CheckException);
}

TEST(CFileMiddle, ScramblingRestoresEveryByteValue) {
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    Bytes bytes = all;
    CFileMiddle::Code_ShiftByte(bytes, bytes.size());
    EXPECT_NE(bytes, all);
    // 256 different results from 256 different inputs mean that no two bytes collide, which
    // decoding depends on.
    EXPECT_EQ(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 256u) << "a permutation";
    CFileMiddle::Decode_ShiftByte(bytes, 0, bytes.size());
    EXPECT_EQ(bytes, all);

    // Only the range given changes; a range past the end is clamped.
    Bytes part = all;
    // 250 + 100 passes the end at 256, so just the last six bytes change.
    CFileMiddle::Decode_ShiftByte(part, 250, 100);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 250, part.begin()));
    EXPECT_NE(part[250], all[250]);
    // Undoes a decode by encoding, so the two are inverse in either order. The span begins at the
    // 250th byte, so the result must not depend on where the bytes lie in the larger array.
    CFileMiddle::Code_ShiftByte(std::span<std::uint8_t>(part.data() + 250, 6));
    EXPECT_EQ(part, all);
    CFileMiddle::Decode_ShiftByte(part, 999, 1);
    EXPECT_EQ(part, all);
}

TEST(CFileMiddle, CheckRaisesWithItsMessage) {
    EXPECT_TRUE(CFileMiddle::CHECK(true, "fine"));
    try {
        CFileMiddle::CHECK(false, "ret.Length=1 nLen=2 x");
        FAIL() << "no error";
    } catch (const CheckException& e) {
        EXPECT_STREQ(e.what(), "[CHECK]ret.Length=1 nLen=2 x");
    }
}

TEST(CFileMiddle, SharedBufferGrowsToTwiceTheRequest) {
    Bytes& first = CFileMiddle::GetLoadByte(1);
    // A lower bound and not an exact size, because earlier reads may already have enlarged the
    // buffer.
    EXPECT_GE(first.size(), CFileMiddle::nLoadByteStart);
    // One more than the current size forces growth whatever ran before: a buffer of 100 would be
    // asked for 101 and become 202.
    const int bigger = static_cast<int>(first.size()) + 1;
    // Saved before the next call because growing moves the storage. For the same reason, pointers
    // into the buffer do not outlast a larger request.
    const std::uint8_t* before = first.data();
    Bytes& grown = CFileMiddle::GetLoadByte(bigger);
    EXPECT_EQ(grown.size(), 2u * static_cast<std::size_t>(bigger));
    EXPECT_NE(grown.data(), before);
    const std::uint8_t* after = grown.data();
    EXPECT_EQ(CFileMiddle::GetLoadByte(10).data(), after);
    EXPECT_EQ(CFileMiddle::GetLoadByte(bigger).data(), after);
}

TEST_F(FileMiddleTest, SerialisedObjectsRoundTrip) {
    const std::string full = CFileMiddlePN::WritePNFile(FakeMessage{"payload"}, "Config/Tbl/Item.brf", true);
    // The extension is part of the hashed name here, unlike the ".proto" names, where it is
    // dropped first.
    EXPECT_EQ(full, LocalRoot() + "config/tbl/" + CFileMiddle::getMD5Str("item.brf") + ".pn");
    // The file is the scrambled payload alone, with no length or MD5 text in front.
    EXPECT_EQ(Unscrambled(ReadFile(full)), Utf8("payload"));
    EXPECT_EQ(CFileMiddlePN::ReadPNFile<FakeMessage>("config/tbl/item.brf", true, true)->value, "payload");

    EXPECT_EQ(CFileMiddle::WritePNFile(Utf8("raw"), "a/Plain.brf", false), LocalRoot() + "a/plain.brf.pn");
    EXPECT_EQ(CFileMiddle::ReadPNFile("a/plain.brf", true, false), Utf8("raw"));

    // A missing file gives no value and a log line, while one that is present but cannot be parsed
    // throws.
    EXPECT_EQ(CFileMiddlePN::ReadPNFile<FakeMessage>("a/none.brf", true, true), std::nullopt);
    EXPECT_TRUE(Logged("ReadPNFile File Not Exist:"));
    CFileMiddlePN::WritePNFile(FakeMessage{"damaged"}, "a/bad.brf", true);
    EXPECT_THROW(CFileMiddlePN::ReadPNFile<FakeMessage>("a/bad.brf", true, true), platform::Exception);
}

// The file middle layer: readers, converted files, the merged configuration
// file, the local resource version file, serialised objects and scrambling.

#include "tables/CFileMiddle.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "tables/MNTBLAsyn.h"
#include "foundation/DTTick.h"
#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "platform/Resources.h"
#include "tables/CTBLFileBrief.h"
#include "foundation/AppPath.h"
#include "foundation/CResPath.h"
#include "foundation/PathJoin.h"
#include "foundation/XTAppPath.h"

#ifndef PREFLIGHT_SCRAMBLE_ADDEND
#error "PREFLIGHT_SCRAMBLE_ADDEND is a build setting (see src/CMakeLists.txt)"
#endif
#ifndef PREFLIGHT_FILE_KEY
#error "PREFLIGHT_FILE_KEY is a build setting (see src/CMakeLists.txt)"
#endif

using platform::Console;
using Bytes = CFileMiddle::Bytes;

namespace {

// Narrowed to a byte because the scrambling sums wrap modulo 256.
constexpr std::uint8_t kAddend = static_cast<std::uint8_t>(PREFLIGHT_SCRAMBLE_ADDEND);
// sizeof of a string literal counts the terminating zero, so 4 characters give 5.
static_assert(sizeof(PREFLIGHT_FILE_KEY) == 5, "the file key has 4 characters");

// Header of a converted text file: the 32-bit length, then the MD5 text.
constexpr std::size_t kLengthBytes = 4;
// Header of the merged file: its length; then 9 bytes per entry.
constexpr std::size_t kMergeEntryBytes = 9;

// The merged configuration (read) and the texts collected for it (build).
// Both are reached from worker threads through LoadTextFromMerge/IsFileExit.
std::mutex g_mergeMutex;
// A vector, so the merged file lists its entries in the order they were collected.
std::optional<std::vector<std::pair<std::string, std::string>>> dicMerge;
// Being set, even to an empty dictionary, means the merged file has been read; BuildDictionaries
// then does not read it again until Reset.
std::optional<std::unordered_map<std::int32_t, std::string>> dicMerge2;

// Merged texts are found by the string hash of the lower-cased path.
std::int32_t MergeKey(const std::string& path) { return XTAppPath::StringHash(strutil::ToLower(path)); }

std::mutex g_loadByteMutex;  // guards only the growth of the buffer, never its bytes
Bytes s_ByteToLoad(CFileMiddle::nLoadByteStart);

// A resource name as the engine takes it: no extension, "/" only.
std::string ResourceName(const std::string& name) {
    const std::string corrected = PathJoin::Correct(name);
    return PathJoin::Extension(corrected).empty() ? corrected : PathJoin::WithoutExtension(corrected);
}

std::string LocalRoot() { return CResPath::GetLocalPath(""); }

std::string LooseFile(const std::string& resourceName, const char* extension) {
    return PathJoin::Join(AppPath::DataFiles(), "Assets/Resources/" + resourceName + extension);
}

Bytes ReadOrThrow(const std::string& path) {
    std::optional<Bytes> bytes = XTFile::ReadCfgFile(path);
    if (!bytes) throw platform::Exception("Cannot read " + path);
    return std::move(*bytes);
}

// Lowest byte first: 10 01 00 00 (hexadecimal) reads as 272. Bytes at to at + 3 must exist, which
// callers check beforehand. Each byte is widened to unsigned before its shift, so a high top byte
// cannot land in a sign bit.
std::uint32_t ReadLE32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void AppendLE32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Append(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// Writes a copy of the bytes scrambled (WriteFileBin creates the folder).
void WriteScrambled(const std::string& path, Bytes bytes) {
    CFileMiddle::Code_ShiftByte(bytes, bytes.size());
    XTFile::WriteFileBin(path, bytes);
}

Bytes ReadUnscrambled(const std::string& path) {
    Bytes bytes = ReadOrThrow(path);
    CFileMiddle::Decode_ShiftByte(bytes, 0, bytes.size());
    return bytes;
}

// Copies the half-open range from..to without converting anything; callers keep from <= to <=
// bytes.size().
std::string Utf8(const Bytes& bytes, std::size_t from, std::size_t to) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The text of a converted (Decode) or plain file. Bytes beyond the stored
// length are ignored; a stored length beyond the bytes reads what is there.
std::string DecodeFileText(const Bytes& bytes, bool bDecode, bool bTable, const std::string& path) {
    std::size_t nLen = bytes.size();
    if (bDecode) {
        // Too short to hold the length field: this gives a warning and an empty text, not an
        // exception.
        if (bytes.size() < kLengthBytes) {
            Console::LogWarning("ret.Length != nLen ret.Length=" + std::to_string(bytes.size()) + " nLen=none " +
                                path);
            return {};
        }
        nLen = ReadLE32(bytes, 0);
    }
    if (nLen != bytes.size())
        Console::LogWarning("ret.Length != nLen ret.Length=" + std::to_string(bytes.size()) + " nLen=" +
                            std::to_string(nLen) + " " + path);
    // Tables are stored as UTF-16 and other converted files as UTF-8. A file that is not decoded
    // is read as UTF-16 from its first byte, whatever its path.
    const bool bUnicode = bTable || !bDecode;
    // The text begins behind the length and the MD5: at 4 + 64 = 68 for a table, at 4 + 32 = 36
    // for other converted files. An 88-byte table thus has 20 bytes of text, which is 10
    // characters of the basic plane.
    const std::size_t start =
        bDecode ? kLengthBytes + (bUnicode ? CFileMiddle::nMd5L_Unicode : CFileMiddle::nMd5L_UTF8) : 0;
    const std::size_t end = std::min(nLen, bytes.size());
    // A file that holds no more than its header has an empty text. Without this test the unsigned
    // end - start could wrap to a huge length.
    if (end <= start) return {};
    return bUnicode ? encoding::Utf16LeToUtf8(bytes.data() + start, end - start) : Utf8(bytes, start, end);
}

}  // namespace

const std::string& CFileMiddle::conFileKey() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::string key = PREFLIGHT_FILE_KEY;
    return key;
}

// --- reading configuration texts ---------------------------------------------

std::optional<std::string> CFileMiddle::LoadFromFile_PreForAsyn(const std::string& strFilePath) {
    std::optional<std::string> preloaded = MNTBLAsyn::GetTBLContentByPath(strFilePath);
    // An empty preloaded text counts as not preloaded and falls through to the normal load.
    if (preloaded && !preloaded->empty()) return preloaded;
    return LoadFromFile(strFilePath);
}

std::optional<std::string> CFileMiddle::LoadFromFile(const std::string& strFileName) {
    // Bundle mode is decided before the thread is looked at: once it is set, neither built-in
    // resources nor loose files are consulted. Special configurations come from the merged
    // dictionary, where a missing one gives "", while a missing converted file throws.
    if (m_bAssertBundle) {
        if (XTAppPath::SpecailConfig(strFileName)) return LoadTextFromMerge(strFileName);
        return LoadTextFromFile(strFileName, EM_ReadFlag::_Default);
    }
    const std::string name = ResourceName(strFileName);
    if (TCFC::_IsMainThread()) {
        std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(name);
        if (!asset) {
            Console::LogWarning("Faild LoadFromFile:" + strFileName);
            return std::nullopt;
        }
        // The text has to be taken before the asset is unloaded.
        std::string text = asset->text();
        platform::Resources::UnloadAsset(asset);
        return text;
    }
    // A loose file is decoded by its mark like a built-in text asset, so a
    // UTF-16 table reads the same on either thread.
    const std::string text = encoding::DecodeByBom(ReadOrThrow(LooseFile(name, ".txt")));
    Console::Log(std::to_string(encoding::Utf16Length(text)));
    return text;
}

std::string CFileMiddle::LoadTextFromMerge(const std::string& strPath) {
    // Hashed before the lock is taken. Only the case is levelled here, so the path must otherwise
    // match the stored key, which CollectFileText writes as a resource path without extension.
    const std::int32_t hash = MergeKey(strPath);
    std::lock_guard lock(g_mergeMutex);
    if (!dicMerge2) return {};
    auto it = dicMerge2->find(hash);
    // Returns a copy made under the lock, so the caller's text outlives a later Reset.
    return it == dicMerge2->end() ? std::string() : it->second;
}

std::string CFileMiddle::LoadTextFromFile(const std::string& strPath, EM_ReadFlag emFlag) {
    const std::optional<std::string> full = CalcFileFullPath(strPath, HasFlag(emFlag, EM_ReadFlag::RelativeRoot),
                                                             HasFlag(emFlag, EM_ReadFlag::MD5Name), true);
    if (!full) throw platform::Exception("File does not exist: " + strPath);
    Bytes bytes = ReadOrThrow(*full);
    const bool bDecode = HasFlag(emFlag, EM_ReadFlag::Decode);
    // The length field is scrambled along with the rest, so the whole file is unscrambled before
    // DecodeFileText reads it.
    if (bDecode) Decode_ShiftByte(bytes, 0, bytes.size());
    // IsTBL is case-sensitive, so it gets the lower-cased full path. The folder part has to carry
    // the table marker, because the file name may have been replaced by its MD5.
    return DecodeFileText(bytes, bDecode, IsTBL(*full), strPath);
}

Bytes CFileMiddle::LoadFromFileByte(const std::string& strFileName) {
    const std::optional<std::string> text = LoadFromFile_PreForAsyn(strFileName);
    return text ? Bytes(text->begin(), text->end()) : Bytes();
}

std::optional<Bytes> CFileMiddle::ReadFileTextByte(const std::string& strPath, bool bRelativeRoot) {
    // Both choices use the MD5 name and decode; they differ only in RelativeRoot, since _Default
    // is 7 = 1 + 2 + 4.
    const EM_ReadFlag flags = bRelativeRoot ? EM_ReadFlag::_Default : EM_ReadFlag::MD5Name | EM_ReadFlag::Decode;
    const std::string text = LoadTextFromFile(strPath, flags);
    if (text.empty()) return std::nullopt;
    return Bytes(text.begin(), text.end());
}

// --- binary files into the shared buffer ----------------------------------------

Bytes& CFileMiddle::GetLoadByte(int nLength) {
    // A zero or negative length asks for nothing and returns the buffer as it is.
    const std::size_t wanted = nLength > 0 ? static_cast<std::size_t>(nLength) : 0;
    std::lock_guard lock(g_loadByteMutex);
    // Growing replaces the contents instead of carrying them over: a request for 300000 bytes on
    // the starting buffer gives 600000 zeroed ones. References to the vector stay valid, but
    // pointers and iterators into its old bytes do not.
    if (s_ByteToLoad.size() < wanted) s_ByteToLoad = Bytes(wanted * 2);
    return s_ByteToLoad;
}

namespace {

// Sets nLength to the file's size, which is the caller's only way to tell where the data ends: the
// buffer is usually longer, and what lies behind nLength is left from earlier use.
Bytes& IntoLoadByte(const Bytes& bytes, int& nLength) {
    nLength = static_cast<int>(bytes.size());
    Bytes& buffer = CFileMiddle::GetLoadByte(nLength);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return buffer;
}

}  // namespace

Bytes& CFileMiddle::LoadBinFromFile(const std::string& strPath, int& nLength, EM_ReadFlag emFlag) {
    const std::optional<std::string> full = CalcFileFullPath(strPath, HasFlag(emFlag, EM_ReadFlag::RelativeRoot),
                                                             HasFlag(emFlag, EM_ReadFlag::MD5Name), true);
    if (!full) throw platform::Exception("File does not exist: " + strPath);
    Bytes& buffer = IntoLoadByte(ReadOrThrow(*full), nLength);
    // Limited to nLength, because the rest of the buffer does not belong to this file.
    if (HasFlag(emFlag, EM_ReadFlag::Decode)) Decode_ShiftByte(buffer, 0, static_cast<std::size_t>(nLength));
    return buffer;
}

Bytes* CFileMiddle::LoadFromBinFile(const std::string& strFileName, int& nLength) {
    // Set first, so that a missing built-in asset leaves 0 together with the nullptr.
    nLength = 0;
    if (m_bAssertBundle) return &LoadBinFromFile(strFileName, nLength, EM_ReadFlag::_Default);
    const std::string name = ResourceName(strFileName);
    // Here, as in bundle mode, a missing file throws; nullptr comes only from the built-in
    // resources below.
    if (!TCFC::_IsMainThread()) return &IntoLoadByte(ReadOrThrow(LooseFile(name, ".bytes")), nLength);
    std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(name);
    if (!asset) {
        Console::LogWarning("Faild LoadFromFile:" + strFileName);
        return nullptr;
    }
    // Copied into the shared buffer before the asset is unloaded, so the result does not depend on
    // the asset.
    Bytes& buffer = IntoLoadByte(asset->bytes(), nLength);
    platform::Resources::UnloadAsset(asset);
    return &buffer;
}

// --- names and existence ----------------------------------------------------------

std::optional<std::string> CFileMiddle::CalcFileFullPath(const std::string& strPath, bool bRelativeRoot,
                                                         bool bMD5Name, bool bFileExist) {
    // Lower-casing comes before hashing, since "Item" and "item" have different MD5 texts.
    // TransFileText hashes the lower-cased name as well, so writer and reader arrive at the same
    // file. With both flags set, "Config/Tbl/Item.txt" becomes the local root, then config/tbl,
    // then the MD5 text of "item" with ".proto".
    const std::string path = PathJoin::Correct(strutil::ToLower(strPath));
    std::string folder = PathJoin::Folder(path);
    if (bRelativeRoot) folder = PathJoin::Join(LocalRoot(), folder);
    const std::string name = bMD5Name ? getMD5Str(PathJoin::NameWithoutExtension(path)) + ".proto" : std::string(PathJoin::FileName(path));
    std::string full = PathJoin::Join(folder, name);
    // Without bFileExist the path is returned unchecked, and the function never gives none.
    if (bFileExist && !XTFile::ExistFile(full)) {
        Console::LogWarning("ReadFileText File Not Exist:" + full + " Real:" + strPath);
        return std::nullopt;
    }
    return full;
}

bool CFileMiddle::IsFileExit(const std::string& strPathRp, bool isSeriz) {
    // A brief is a ".pn" file, so its path comes from PNFilePath and not from CalcFileFullPath.
    if (isSeriz) return XTFile::ExistFile(PNFilePath(CTBLFileBrief::_GetSerizPath(strPathRp), true, true));
    if (m_bAssertBundle) {
        if (XTAppPath::SpecailConfig(strPathRp)) {
            const std::int32_t hash = MergeKey(strPathRp);
            std::lock_guard lock(g_mergeMutex);
            // Asks for the key and not the text, so an entry with an empty text exists here
            // although LoadTextFromMerge returns "" for it just as for an unknown path.
            return dicMerge2 && dicMerge2->contains(hash);
        }
        // The existence test is left to the next line, because asking CalcFileFullPath for it
        // would log a warning for each absent file.
        const std::optional<std::string> full = CalcFileFullPath(strPathRp, true, true, false);
        return full && XTFile::ExistFile(*full);
    }
    const std::string name = ResourceName(strPathRp);
    if (TCFC::_IsMainThread()) return platform::Resources::Exists(name);
    // Tests the same ".txt" file that LoadFromFile would read on a worker thread.
    return XTFile::ExistFile(LooseFile(name, ".txt"));
}

bool CFileMiddle::IsTBL(const std::string& strPath) {
    return strPath.find("config/tbl") != std::string::npos || strPath.find("config\\tbl") != std::string::npos;
}

// The match is case-sensitive, so TransFileText passes a lower-cased path. A match there makes it
// store the asset's bytes with neither length nor MD5 in front.
bool CFileMiddle::IsTBLBin(const std::string& strPath) {
    for (std::string_view marker : {"/seriz", "config/replay", "config\\replay"})
        if (strPath.find(marker) != std::string::npos) return true;
    return false;
}

std::string CFileMiddle::getMD5Str(const std::string& str) { return TCFC::getMD5Str(str); }

// --- scrambling ---------------------------------------------------------------------

void CFileMiddle::Code_ShiftByte(std::span<std::uint8_t> bytes) {
    // With an addend of 5, byte 250 becomes 255 and then 0. The casts are needed because
    // arithmetic on bytes is done in int, where neither the sum nor the complement would stay
    // within 8 bits.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(b + kAddend));
}

void CFileMiddle::Decode_ShiftByte(std::span<std::uint8_t> bytes) {
    // Undoes the two steps in reverse order: with an addend of 5, byte 0 becomes 255 and then 250.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(~b) - kAddend);
}

Bytes& CFileMiddle::Code_ShiftByte(Bytes& in1, std::size_t nInLength) {
    Code_ShiftByte(std::span<std::uint8_t>(in1.data(), std::min(nInLength, in1.size())));
    return in1;
}

Bytes& CFileMiddle::Decode_ShiftByte(Bytes& in1, std::size_t nStart, std::size_t nInLength) {
    // Has to come before the subtraction below, which would wrap for a start beyond the end. With
    // 10 bytes, a start of 4 and a length of 20, the clamp leaves 6 bytes to unscramble.
    if (nStart >= in1.size()) return in1;
    Decode_ShiftByte(std::span<std::uint8_t>(in1.data() + nStart, std::min(nInLength, in1.size() - nStart)));
    return in1;
}

bool CFileMiddle::CHECK(bool bCheck, const std::string& strErro) {
    // Failure is reported by the exception alone; false is never returned.
    if (!bCheck) throw CheckException("[CHECK]" + strErro);
    return true;
}

// --- build-time writers -------------------------------------------------------------

bool CFileMiddle::TransFileText(const std::string& strPath, std::string& szTransPath) {
    // The file is looked up as given: lower-casing first would miss it on a
    // case-sensitive file system. Names below are lower-cased as usual.
    if (!XTFile::ExistFile(strPath)) return false;
    const std::string path = PathJoin::Correct(strutil::ToLower(strPath));
    const std::string folder = PathJoin::Folder(path);
    constexpr std::string_view marker = "assets/resources/";
    const std::size_t at = folder.find(marker);
    if (at == std::string::npos) {
        Console::LogWarning("TransFileText File Not Resources File:" + path + " PathName:" + folder +
                            " strParthRoot:" + std::string(marker));
        return false;
    }
    // The part behind the marker is the resource folder: "d:/game/assets/resources/config/tbl"
    // gives "config/tbl". It serves both to load the asset and as the folder below the local root.
    const std::string resFolder = folder.substr(at + marker.size());
    const std::string name = PathJoin::NameWithoutExtension(path);
    const std::string resource = resFolder + "/" + name;
    std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(resource);
    if (!asset) {
        Console::LogWarning("TransFileText File Not Exist:" + resource);
        return false;
    }
    const std::string outFolder = PathJoin::Join(LocalRoot(), resFolder);
    XTFile::CreateDirectory(outFolder);
    // The name CalcFileFullPath computes for RelativeRoot with MD5Name, so the two must change
    // together.
    szTransPath = PathJoin::Join(outFolder, getMD5Str(name) + ".proto");

    Bytes out;
    if (IsTBLBin(path)) {
        out = asset->bytes();
    } else {
        const bool bUnicode = IsTBL(path);
        const std::string text = asset->text();
        // Taken over the UTF-8 text followed by the key, even when the file stores UTF-16.
        const std::string md5 = getMD5Str(text + conFileKey());
        // The 32 digits take 32 bytes in UTF-8 and 64 in UTF-16, the two sizes DecodeFileText
        // steps over.
        const Bytes md5Bytes = bUnicode ? encoding::Utf8ToUtf16Le(md5) : Bytes(md5.begin(), md5.end());
        const Bytes textBytes = bUnicode ? encoding::Utf8ToUtf16Le(text) : Bytes(text.begin(), text.end());
        TCK::CHECK(static_cast<int>(md5Bytes.size()) == GetMD5Lenth(bUnicode ? EM_Encoding::Unicode : EM_Encoding::UTF8),
                   "MD5 length " + std::to_string(md5Bytes.size()) + " " + path);
        // Counts its own 4 bytes too, because DecodeFileText compares it with the size of the
        // whole file. Ten ASCII characters give 4 + 32 + 10 = 46, or 4 + 64 + 20 = 88 as a table.
        const std::size_t total = kLengthBytes + md5Bytes.size() + textBytes.size();
        AppendLE32(out, static_cast<std::uint32_t>(total));
        out.insert(out.end(), md5Bytes.begin(), md5Bytes.end());
        out.insert(out.end(), textBytes.begin(), textBytes.end());
        CHECK(out.size() == total,
              "ret.Length=" + std::to_string(out.size()) + " nLen=" + std::to_string(total) + " " + path);
    }
    // Comes after the size check, which throws on a mismatch, so in that case no file is written.
    WriteScrambled(szTransPath, std::move(out));
    platform::Resources::UnloadAsset(asset);
    return true;
}

void CFileMiddle::ResetMerge() {
    std::lock_guard lock(g_mergeMutex);
    // Starts an empty collection, dropping an earlier one; the dictionary used for reading is left
    // alone.
    dicMerge.emplace();
}

bool CFileMiddle::CollectFileText(const std::string& strPath) {
    const std::string path = PathJoin::Correct(strPath);
    if (!XTFile::ExistFile(path)) return false;
    const std::string key = PathJoin::WithoutExtension(XTAppPath::Path2ResourcePath(path));
    std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(key);
    TCK::CHECK(asset != nullptr, "CollectFileText no built-in text:" + key);
    // The merged file stores the key length in one byte.
    if (key.size() > 255) {
        TCK::TERRO("CollectFileText key longer than 255 bytes:" + key);
        return false;
    }
    std::string text = asset->text();
    platform::Resources::UnloadAsset(asset);
    // Locked only now, so that loading the asset does not hold up threads reading merged texts.
    std::lock_guard lock(g_mergeMutex);
    if (!dicMerge) dicMerge.emplace();
    // The first text collected for a key stays; collecting it again changes nothing and still
    // counts as success.
    for (const auto& entry : *dicMerge)
        if (entry.first == key) return true;
    dicMerge->emplace_back(key, std::move(text));
    return true;
}

bool CFileMiddle::MergeFileText(const std::string& strPath) {
    std::vector<std::pair<std::string, std::string>> entries;
    {
        // Works on a copy, so the lock is not held while the file is built and written.
        std::lock_guard lock(g_mergeMutex);
        if (dicMerge) entries = *dicMerge;
    }
    TCK::TDEBUG("MergeFileText:" + std::to_string(entries.size()));
    // With nothing collected no file is written, and an existing one is left as it is.
    if (entries.empty()) return false;
    // Two entries give 4 + 2 * 9 = 22, which is also where the first key begins.
    const std::size_t header = kLengthBytes + kMergeEntryBytes * entries.size();
    Bytes out;
    AppendLE32(out, static_cast<std::uint32_t>(header));
    std::size_t start = header;
    for (const auto& [key, text] : entries) {
        const std::size_t size = key.size() + text.size();
        out.push_back(static_cast<std::uint8_t>(key.size()));
        AppendLE32(out, static_cast<std::uint32_t>(start));
        // The offset of the entry's last byte, not one past it. A key of 8 bytes and a text of 10
        // starting at 22 end at 39, and the next entry starts at 40. Offsets count from the start
        // of the file.
        AppendLE32(out, static_cast<std::uint32_t>(start + size - 1));
        start += size;
    }
    // Has to run in the same order as the loop above, which has already fixed where each key and
    // text lies.
    for (const auto& [key, text] : entries) {
        Append(out, key);
        Append(out, text);
    }
    WriteScrambled(strPath, std::move(out));
    return true;
}

namespace {

// Reads the entries of an unscrambled merged file. Entries that point outside
// the file are skipped with an error record; a table longer than the file
// stops the reading there.
std::unordered_map<std::int32_t, std::string> ParseMerged(const Bytes& bytes) {
    std::unordered_map<std::int32_t, std::string> dict;
    if (bytes.size() < kLengthBytes) {
        TCK::TERRO("BuildDictionaries merged file shorter than its header: " + std::to_string(bytes.size()));
        return dict;
    }
    const std::uint32_t header = ReadLE32(bytes, 0);
    // Even a single entry makes the header 13, so a value this small means there is no table.
    if (header <= 8) return dict;
    // The division drops the 4 length bytes: 22 / 9 is 2. It works for any number of entries,
    // because 4 is less than the size of one.
    const std::size_t count = header / kMergeEntryBytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kLengthBytes + i * kMergeEntryBytes;
        if (at + kMergeEntryBytes > bytes.size()) {
            TCK::TERRO("BuildDictionaries entry table ends outside the file at entry " + std::to_string(i));
            break;
        }
        const std::size_t keyLength = bytes[at];
        const std::size_t start = ReadLE32(bytes, at + 1);
        const std::size_t last = ReadLE32(bytes, at + 5);
        // The last condition admits an empty text: with start 22 and a key of 8 bytes, last is 29
        // and last + 1 equals the end of the key. Anything smaller would make the text's length
        // negative.
        if (start + keyLength > bytes.size() || last >= bytes.size() || last + 1 < start + keyLength) {
            TCK::TERRO("BuildDictionaries entry " + std::to_string(i) + " lies outside the file");
            continue;
        }
        const std::string key = Utf8(bytes, start, start + keyLength);
        const std::int32_t hash = MergeKey(key);
        // The first entry with a given hash wins, as it does during collection.
        if (dict.contains(hash)) {
            TCK::TDEBUG("BuildDictionaries repeated key:" + key);
            continue;
        }
        dict.emplace(hash, Utf8(bytes, start + keyLength, last + 1));
    }
    return dict;
}

}  // namespace

bool CFileMiddle::BuildDictionaries(bool bAssetBundle) {
    // Set before anything can fail, so the mode holds even when the file is missing and false is
    // returned. It also follows the argument on later calls that find the dictionary already read.
    m_bAssertBundle = bAssetBundle;
    const std::string path = XTAppPath::SpecailConfigPath();
    if (!XTFile::ExistFile(path)) {
        if (bAssetBundle) Console::LogError("既然是assetbundle版本，就请先打包config文件");
        return false;
    }
    {
        std::lock_guard lock(g_mergeMutex);
        // Read once; a file changed on disk is picked up only after Reset.
        if (dicMerge2) return true;
    }
    DTTick tick;
    // Reading and parsing run without the lock, so other threads can still look up texts. Two
    // callers may both get this far, which is why dicMerge2 is tested again before it is set.
    std::unordered_map<std::int32_t, std::string> dict = ParseMerged(ReadUnscrambled(path));
    {
        std::lock_guard lock(g_mergeMutex);
        if (!dicMerge2) dicMerge2 = std::move(dict);
    }
    XTFile::Log("解析完成 耗时: " + tick.TimeText() + "秒");
    return true;
}

// --- local resource version -----------------------------------------------------------

// Written beside the file and renamed over it: a process killed while it
// records a version leaves the old file or the new one, never an empty one
// that every later start would refuse.
void CFileMiddle::SaveLocalVer(const std::string& strPath, const std::string& szVersion) {
    Bytes bytes;
    // ParseLocalVer skips this first line but needs it there, as it takes the version from the
    // second. szVersion must hold neither ":" nor a line break, since the reader splits at both.
    Append(bytes, "abcdef\n");
    Append(bytes, "version:" + szVersion);
    const std::string partial = strPath + ".part";
    WriteScrambled(partial, std::move(bytes));
    std::error_code ec;
    // The error_code form does not throw by itself, so a failure reaches the check below, which
    // names the file.
    std::filesystem::rename(partial, strPath, ec);
    TCK::CHECK(!ec, "SaveLocalVer cannot replace " + strPath + ": " + ec.message());
}

std::string CFileMiddle::ParseLocalVer(const std::string& strPath) {
    if (!XTFile::ExistFile(strPath)) return "0.0.0";
    const Bytes bytes = ReadUnscrambled(strPath);
    const std::vector<std::string> pieces = strutil::Split(Utf8(bytes, 0, bytes.size()), '\n', false);
    TCK::CHECK(pieces.size() >= 2, "ParseLocalVer bad file:" + strPath);
    // "version:1.2.3" gives "1.2.3"; a line without a colon is taken whole as the version.
    std::string line = pieces[1];
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const std::vector<std::string> parts = strutil::Split(line, ':', false);
    return parts.size() >= 2 ? parts[1] : line;
}

// --- serialised objects ----------------------------------------------------------------

std::string CFileMiddle::PNFilePath(const std::string& strPath, bool bRelativeRoot, bool bMD5Name) {
    const std::string path = PathJoin::Correct(strutil::ToLower(strPath));
    std::string folder = PathJoin::Folder(path);
    if (bRelativeRoot) folder = PathJoin::Join(LocalRoot(), folder);
    // Hashes the file name with its extension, unlike CalcFileFullPath: "a/b.txt" gives the MD5
    // text of "b.txt" with ".pn", or "b.txt.pn" unhashed.
    const std::string name = bMD5Name ? getMD5Str(std::string(PathJoin::FileName(path))) : std::string(PathJoin::FileName(path));
    return PathJoin::Join(folder, name + ".pn");
}

std::string CFileMiddle::WritePNFile(const Bytes& serialized, const std::string& strPath, bool bMD5Name) {
    // Always below the local root, so ReadPNFile needs bRelativeRoot and the same bMD5Name to find
    // the file from strPath. The returned path already ends in ".pn", which PNFilePath would
    // append a second time.
    const std::string full = PNFilePath(strPath, true, bMD5Name);
    WriteScrambled(full, serialized);
    return full;
}

std::optional<Bytes> CFileMiddle::ReadPNFile(const std::string& strPath, bool bRelativeRoot, bool bMD5Name) {
    const std::string full = PNFilePath(strPath, bRelativeRoot, bMD5Name);
    if (!XTFile::ExistFile(full)) {
        Console::LogWarning("ReadPNFile File Not Exist:" + full + " Real:" + strPath);
        return std::nullopt;
    }
    // None stands only for a missing file; one that exists but cannot be read throws.
    return ReadUnscrambled(full);
}

void CFileMiddle::Reset() {
    // After this the next BuildDictionaries reads the merged file again. The shared byte buffer
    // keeps its size and contents.
    m_bAssertBundle = false;
    std::lock_guard lock(g_mergeMutex);
    dicMerge.reset();
    dicMerge2.reset();
}

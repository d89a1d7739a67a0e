#pragma once
// CFileMiddle: where configuration files and tables turn from storage into
// text or bytes (preloaded texts, the merged configuration file, converted
// files under the local resource root, built-in resources, loose files off
// the main thread), plus the writers of those files, the local resource
// version file, serialised objects and the byte scrambling all of them (and
// the downloaded code assemblies) share. Everything is static.
//
// Thread use: every reader may be called from a worker thread; off the main
// thread no engine resource is touched and loose files are read instead. The
// one exception to thread safety is the shared byte buffer of GetLoadByte
// (see there).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Bit set: how a file on disk is named and stored.
enum class EM_ReadFlag : int {
    Null = 0,
    MD5Name = 1,       // the file name on disk is the MD5 text of the name
    RelativeRoot = 2,  // the path lies under the local resource root
    Decode = 4,        // the content is scrambled and carries a header
    _Default = 7,
};

constexpr EM_ReadFlag operator|(EM_ReadFlag a, EM_ReadFlag b) {
    return static_cast<EM_ReadFlag>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr EM_ReadFlag operator&(EM_ReadFlag a, EM_ReadFlag b) {
    return static_cast<EM_ReadFlag>(static_cast<int>(a) & static_cast<int>(b));
}
// Whether every bit of `bit` is set in `flags`.
constexpr bool HasFlag(EM_ReadFlag flags, EM_ReadFlag bit) { return (flags & bit) == bit; }

class CFileMiddle {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Encoding of a converted text file.
    enum class EM_Encoding { UTF8, Unicode /* UTF-16 little-endian */ };

    static constexpr int nMd5L_UTF8 = 32;
    static constexpr int nMd5L_Unicode = 64;
    // Size of the shared byte buffer at start.
    static constexpr std::size_t nLoadByteStart = 204800;

    // Bundle mode: set only by BuildDictionaries.
    static inline std::atomic<bool> m_bAssertBundle{false};

    // The 4-character text appended before the MD5 of a converted file is
    // taken (a build setting).
    static const std::string& conFileKey();

    // --- reading configuration texts ----------------------------------------
    // The preloaded text of the path when there is a non-empty one, otherwise
    // LoadFromFile(strFilePath).
    static std::optional<std::string> LoadFromFile_PreForAsyn(const std::string& strFilePath);
    // The text without looking at preloaded texts; none (with the warning
    // "Faild LoadFromFile:") for a missing built-in resource. Off the main
    // thread a missing loose file throws platform::Exception.
    static std::optional<std::string> LoadFromFile(const std::string& strFileName);
    // The merged text of a path, or "".
    static std::string LoadTextFromMerge(const std::string& strPath);
    // A text file on disk named by the flags; throws platform::Exception when
    // the file is missing.
    static std::string LoadTextFromFile(const std::string& strPath, EM_ReadFlag emFlag);
    // UTF-8 bytes of LoadFromFile_PreForAsyn (empty when there is no text).
    static Bytes LoadFromFileByte(const std::string& strFileName);
    // UTF-8 bytes of LoadTextFromFile with _Default (with MD5Name | Decode
    // when !bRelativeRoot); none for an empty text.
    static std::optional<Bytes> ReadFileTextByte(const std::string& strPath, bool bRelativeRoot);

    // --- binary files into the shared buffer --------------------------------
    // A binary file on disk, read into GetLoadByte(nLength) and unscrambled
    // when the flags say Decode; throws for a missing file.
    static Bytes& LoadBinFromFile(const std::string& strPath, int& nLength, EM_ReadFlag emFlag);
    // A binary configuration file into the shared buffer, or nullptr (with
    // the warning "Faild LoadFromFile:") when the built-in asset is missing.
    static Bytes* LoadFromBinFile(const std::string& strFileName, int& nLength);
    // The shared buffer, grown to 2 * nLength bytes when it is smaller than
    // nLength. NOT GUARDED: only its first nLength bytes are the last file,
    // the next call overwrites them, and two threads reading binary files at
    // once overwrite each other's data. Copy out before handing bytes on; never
    // pass the buffer to another thread.
    static Bytes& GetLoadByte(int nLength);

    // --- names and existence -------------------------------------------------
    // Lower-cased disk path: folder (under the local resource root when
    // bRelativeRoot) + MD5 text of the name without extension + ".proto"
    // (when bMD5Name, else the file name). With bFileExist a missing file
    // gives the warning "ReadFileText File Not Exist:" and none.
    static std::optional<std::string> CalcFileFullPath(const std::string& strPath, bool bRelativeRoot,
                                                       bool bMD5Name, bool bFileExist);
    // Whether a configuration file, or (isSeriz) its serialised brief, exists.
    static bool IsFileExit(const std::string& strPathRp, bool isSeriz);
    // The path contains "config/tbl" or "config\tbl".
    static bool IsTBL(const std::string& strPath);
    // The path contains "/seriz", "config/replay" or "config\replay".
    static bool IsTBLBin(const std::string& strPath);
    static bool IsBuildTBLSeriz(const std::string& strPath) { return false; }
    static int GetMD5Lenth(EM_Encoding enc) { return enc == EM_Encoding::Unicode ? nMd5L_Unicode : nMd5L_UTF8; }
    // MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
    static std::string getMD5Str(const std::string& str);

    // --- scrambling ----------------------------------------------------------
    // Scramble: add the build's addend (mod 256), then complement. Unscramble
    // is the inverse. Both work in place on the bytes given (clamped to the
    // buffer) and return the buffer.
    static Bytes& Code_ShiftByte(Bytes& in1, std::size_t nInLength);
    static Bytes& Decode_ShiftByte(Bytes& in1, std::size_t nStart, std::size_t nInLength);
    static void Code_ShiftByte(std::span<std::uint8_t> bytes);
    static void Decode_ShiftByte(std::span<std::uint8_t> bytes);

    // True when bCheck; otherwise throws CheckException "[CHECK]" + strErro.
    static bool CHECK(bool bCheck, const std::string& strErro);

    // --- build-time writers --------------------------------------------------
    // Writes the converted file of the built-in resource behind a file path
    // under ".../assets/resources/"; szTransPath is the file written.
    static bool TransFileText(const std::string& strPath, std::string& szTransPath);
    static void ResetMerge();
    static bool CollectFileText(const std::string& strPath);
    static bool MergeFileText(const std::string& strPath);
    // Sets bundle mode and reads the merged configuration file once.
    static bool BuildDictionaries(bool bAssetBundle);

    // --- local resource version ----------------------------------------------
    static void SaveLocalVer(const std::string& strPath, const std::string& szVersion);
    // "0.0.0" when the file does not exist.
    static std::string ParseLocalVer(const std::string& strPath);

    // --- serialised objects (".pn") -------------------------------------------
    // Stores already serialised bytes scrambled; returns the full path. The
    // typed forms for messages are in CFileMiddlePN.h.
    static std::string WritePNFile(const Bytes& serialized, const std::string& strPath, bool bMD5Name);
    // The unscrambled bytes, or none with the warning "ReadPNFile File Not
    // Exist:" when the file is missing.
    static std::optional<Bytes> ReadPNFile(const std::string& strPath, bool bRelativeRoot, bool bMD5Name);
    // Disk path of a serialised object.
    static std::string PNFilePath(const std::string& strPath, bool bRelativeRoot, bool bMD5Name);

    // Forgets bundle mode, the merged dictionary and the collected texts
    // (a host that restarts the layer, and tests).
    static void Reset();
};

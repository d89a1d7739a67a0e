#pragma once
// XTFile: the layer's static file utility: existence tests, folders, whole
// file reads and writes as bytes or text, the MD5 of a file, packing folders
// into zip archives, and the log writers (daily UTF-16 log files).
//
// Paths are plain file-system paths; with bRelativeRoot they are taken
// relative to XTAppPath::Root() (the root followed directly by the path).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class XTFile {
public:
    using Bytes = std::vector<std::uint8_t>;

    // --- files and folders -------------------------------------------------
    static bool ExistFile(const std::string& strPath);
    static bool ExistDirectory(const std::string& strPath);
    static void CreateDirectory(const std::string& strPath);  // with missing parents
    static void DeleteFile(const std::string& strPath);
    static void DeleteDirectory(const std::string& strPath, bool bRecursive);

    static std::optional<Bytes> ReadFileBin(const std::string& strPath, bool bRelativeRoot = false);
    static void WriteFileBin(const std::string& strPath, const Bytes& buff, bool bRelativeRoot = false);
    // UTF-8 unless the file starts with a byte-order mark.
    static std::optional<std::string> ReadFileText(const std::string& strPath, bool bRelativeRoot = false);
    // UTF-16 little-endian; a new file starts with FF FE.
    static void WriteFileTxt(const std::string& strPath, const std::string& strText, bool bRelativeRoot = false,
                             bool bAppend = false);
    // The whole file in memory; throws for a missing file.
    static std::optional<Bytes> ReadCfgFile(const std::string& strFile);
    static std::optional<std::string> GetMD5(const std::string& strPath);

    // Packs folder trees into a new archive (deflate at `level`, 0 to 9).
    static void CompressFile(const std::string& dirPath, const std::string& zipPath, int level, int bufferSize,
                             const std::string& szAssetFlag, int& nFileCount);
    static void CompressFile(const std::vector<std::string>& dirPaths, const std::string& zipPath, int level,
                             int bufferSize, const std::string& szAssetFlag, int& nFileCount);

    // --- log writers -------------------------------------------------------
    // Whether Log queues records for the worker thread (true) or writes at once.
    static std::atomic<bool> s_bIsThread;

    // Queues (or writes) one record; bForce appends "Stack==>>" and the stack.
    static void Log(const std::string& szLog, bool bForce = false);
    // Appends one record to the daily Log.txt under AppPath::LogPath().
    static void _Log(const std::string& szLog);
    // The same under AppPath::GMToolLogPath(), always synchronous.
    static void Log_GMTool(const std::string& szLog);

    // Append strLog + CR LF (no date) to strPath/strTxtName, UTF-16 LE.
    static void LogFindMaterialExist(const std::string& strPath, const std::string& strTxtName,
                                     const std::string& strLog);
    static void LogFindShaderReference(const std::string& strPath, const std::string& strTxtName,
                                       const std::string& strLog);
    static void LogFindTexture2DReferenceMaterial(const std::string& strPath, const std::string& strTxtName,
                                                  const std::string& strLog);
    static void LogFindMaterialReferenceEffectPrefab(const std::string& strPath, const std::string& strTxtName,
                                                     const std::string& strLog);
};

#pragma once
// ABZipExtract: unpacks a zip archive one entry at a time into a root folder,
// streaming every entry through one buffer straight into its file. Entry
// names are confined to the root: an absolute name or one that climbs out
// with ".." fails the archive at Open, before anything is written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct zip;

class ABZipExtract {
public:
    enum class EStep {
        File,    // a file entry was written
        Folder,  // a folder entry (its folder exists now)
        End,     // no further entry
        Failed,  // see Error(); the archive is closed
    };

    explicit ABZipExtract(std::size_t bufferSize);
    ~ABZipExtract();
    ABZipExtract(const ABZipExtract&) = delete;
    ABZipExtract& operator=(const ABZipExtract&) = delete;

    // Opens the archive and checks every entry name; false (Error() set) for
    // an unreadable archive or an entry name outside the root. The root is
    // created when missing.
    bool Open(const std::string& zipPath, const std::string& root);
    // Sum of the entries' uncompressed sizes.
    std::uint64_t TotalBytes() const;
    // Unpacks the next entry. A read, write or size failure removes the
    // partial file and fails.
    EStep Next();
    void Close();

    std::uint64_t BytesRead() const { return m_nBytesRead; }
    // The file Next last wrote.
    const std::string& FilePath() const { return m_strFilePath; }
    const std::string& Error() const { return m_strError; }
    // The failure was the storage filling up (no space or quota left while
    // creating or writing a file or folder).
    bool StorageFull() const { return m_bStorageFull; }

    // True when name (with "\" read as "/") stays inside its root: not
    // absolute, no drive letter, no ".." part.
    static bool IsConfinedName(const std::string& name);

private:
    EStep Fail(std::string error);
    // Fail for the system error `code` met while doing `what`.
    EStep FailWith(const std::string& what, int code);
    // 0 once the folder exists, else the system error that kept it from being made.
    int EnsureFolder(const std::string& folder);
    bool WriteEntry(std::uint64_t index, std::uint64_t size);

    std::vector<std::uint8_t> m_buffer;
    zip* m_archive = nullptr;
    std::string m_strRoot;
    std::uint64_t m_nEntries = 0;
    std::uint64_t m_nNext = 0;
    std::uint64_t m_nBytesRead = 0;
    // Folders made (or found) during this extraction, so each is checked once.
    std::unordered_set<std::string> m_setFolders;
    std::string m_strFilePath;
    std::string m_strError;
    bool m_bStorageFull = false;
};

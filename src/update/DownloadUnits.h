#pragma once
// The simple download units: SingleDownloadUnit (one address) and
// MultiDownloadUnit (several addresses one after another). A body for memory
// is kept whole (within the web request's size limit) and handed over as
// bytes; a body for a file streams to a side file as it arrives, which
// replaces the file once the unit completes. DownloadFile is that side file.

#include <cstdio>
#include <memory>

#include "update/IDownloadUnit.h"
#include "update/StorageFull.h"

namespace platform {
class WebRequest;
}

// The side file "<target>.dlpart" a download writes as its bytes arrive. It
// is created (with its folder) at the first byte, starts empty again for
// each attempt, and replaces the target only at Commit, so a failed or
// cancelled download leaves the old target as it was. Main thread only.
class DownloadFile {
public:
    explicit DownloadFile(std::string szPath);
    ~DownloadFile();  // Discard()
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Appends to the side file; false, with Error() set, when it cannot be
    // created or written (a full disk shows here, while downloading).
    bool Write(const std::uint8_t* data, std::size_t size);
    // A new attempt: what the last one wrote is dropped.
    void Restart() { Discard(); }
    // Renames the complete side file over the target (an empty body makes an
    // empty file); false, with Error() set, when it cannot.
    bool Commit();
    // Closes and deletes the side file, if any.
    void Discard();

    // Empty until a write failed; then the failure with the path and the
    // system's reason.
    const std::string& Error() const { return m_szError; }
    // The failure was the storage's: the device is full, or the quota used up.
    bool StorageFull() const { return IsStorageFullError(m_nErrno); }

private:
    bool Open();
    // `code`: the system's error number of the failure.
    bool Fail(const std::string& what, int code);

    std::string m_szPath;
    std::string m_szSidePath;
    std::FILE* m_file = nullptr;
    std::string m_szError;
    int m_nErrno = 0;
};

class SingleDownloadUnit final : public IDownloadUnit {
public:
    SingleDownloadUnit();
    ~SingleDownloadUnit() override;

    void Start() override;
    void Repeat() override;
    void Update() override;
    void End() override;
    std::int64_t GetBytesDownloaded() const override;
    bool IsNeedRepeat() const override;
    std::string GetError() const override;
    void Dispose() override;
    // A file that cannot be written ends the unit at once: another request
    // would meet the same disk.
    bool IsCompleted() const override { return WriteFailed() || IDownloadUnit::IsCompleted(); }

    std::string m_szRemoteUrl;
    std::optional<std::string> m_szLocalPath;  // none: read into memory
    bool m_bBuildFile = false;                 // m_szRemoteUrl names a file the build placed
    OnDownload_Progress m_fnProgress;
    OnDownload_ProgressEx m_fnProgressEx;
    OnSingleDownload_WriteCompleted m_fnWriteCompleted;
    OnSingleDownload_NormalCompleted m_fnNormalCompleted;
    std::any m_ParamObj;

private:
    bool WriteFailed() const { return m_file && !m_file->Error().empty(); }

    std::unique_ptr<platform::WebRequest> m_WWW;
    std::unique_ptr<DownloadFile> m_file;  // set for a download to a file
    DownloadStallWatch m_stall;
};

class MultiDownloadUnit final : public IDownloadUnit {
public:
    MultiDownloadUnit();
    ~MultiDownloadUnit() override;

    void Start() override;
    void Repeat() override;
    void Update() override;
    void End() override;
    std::int64_t GetBytesDownloaded() const override { return m_iBytesDownloaded; }
    bool IsNeedRepeat() const override;
    std::string GetError() const override;
    void Dispose() override;
    bool IsCompleted() const override { return WriteFailed() || IDownloadUnit::IsCompleted(); }

    std::vector<std::string> m_arrRemoteUrl;
    // None: read into memory; otherwise one path per address.
    std::optional<std::vector<std::string>> m_arrLocalPath;
    OnDownload_Progress m_fnProgress;
    OnMultiDownload_WriteCompleted m_fnWriteCompleted;
    OnMultiDownload_NormalCompleted m_fnNormalCompleted;
    std::any m_ParamObj;

private:
    // The address at the index, or the last one once the index has passed the end.
    std::string CurrentUrl() const;
    // The side file of the current address; null for an in-memory read.
    DownloadFile* CurrentFile() const;
    bool WriteFailed() const;
    void ReportWrite();

    std::unique_ptr<platform::WebRequest> m_WWW;
    int m_iDownloadSize = 0;
    int m_iDownloadIndex = -1;
    std::int64_t m_iBytesDownloaded = 0;
    std::vector<DownloadBytes> m_arrBytes;
    std::vector<std::unique_ptr<DownloadFile>> m_arrFiles;  // one per address for a download to files
    DownloadStallWatch m_stall;
};

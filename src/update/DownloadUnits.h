#pragma once
// The in-memory download units: SingleDownloadUnit (one address) and
// MultiDownloadUnit (several addresses one after another), each read whole
// into memory and handed over as bytes or written to files.

#include <memory>

#include "update/IDownloadUnit.h"

namespace platform {
class WebRequest;
}

// Writes `bytes` to `szPath` (creating its folder) through a side file that
// replaces the target only once complete, so a failed write leaves the old
// file as it was. Returns the failure's text, or none.
std::optional<std::string> WriteDownloadedFile(const std::string& szPath, const DownloadBytes& bytes);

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

    std::string m_szRemoteUrl;
    std::optional<std::string> m_szLocalPath;  // none: read into memory
    bool m_bBuildFile = false;                 // m_szRemoteUrl names a file the build placed
    OnDownload_Progress m_fnProgress;
    OnDownload_ProgressEx m_fnProgressEx;
    OnSingleDownload_WriteCompleted m_fnWriteCompleted;
    OnSingleDownload_NormalCompleted m_fnNormalCompleted;
    std::any m_ParamObj;

private:
    std::unique_ptr<platform::WebRequest> m_WWW;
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

    std::vector<std::string> m_arrRemoteUrl;
    std::optional<std::vector<std::string>> m_arrLocalPath;  // none: read into memory
    OnDownload_Progress m_fnProgress;
    OnMultiDownload_WriteCompleted m_fnWriteCompleted;
    OnMultiDownload_NormalCompleted m_fnNormalCompleted;
    std::any m_ParamObj;

private:
    // The address at the index, or the last one once the index has passed the end.
    std::string CurrentUrl() const;
    void ReportWrite();

    std::unique_ptr<platform::WebRequest> m_WWW;
    int m_iDownloadSize = 0;
    int m_iDownloadIndex = -1;
    std::int64_t m_iBytesDownloaded = 0;
    std::vector<DownloadBytes> m_arrBytes;
};

#pragma once
// SingleUWRDownloadUnit: one large file streamed straight to disk by the
// network thread (the request's file sink), resumable
// across attempts and restarts with a "Range" request guarded by "If-Range",
// restarted when data stops for 30 seconds, and checked against an announced
// MD5 hashed as it arrives; and FileDownloadHandler, its receive handler.

#include <memory>

#include "update/IDownloadUnit.h"

namespace platform {
class WebRequest;
class WebRequestOperation;
}  // namespace platform

// Takes the counts of one attempt's body bytes written to the file: counts
// the file offset from the resume point and hands each count on with the
// fraction of the whole file.
class FileDownloadHandler {
public:
    using ReceiveData = std::function<bool(std::size_t count, float fProgress)>;
    // The answer's headers arrived, before its first data. `bFromZero`: it
    // holds the whole file although a range was asked for (the server
    // ignores ranges, or the file changed since the part on disk).
    using AnswerArrived = std::function<void(bool bFromZero)>;

    FileDownloadHandler(const platform::WebRequest* request, std::int64_t nOffset, ReceiveData dgReceiveData,
                        AnswerArrived dgAnswer);

    // The request's written handler; false stops the request.
    bool operator()(std::size_t count);

    std::int64_t offset = 0;
    std::int64_t length = 0;

private:
    void ReceiveContentLength();

    const platform::WebRequest* m_request;
    ReceiveData dgReceiveData;
    AnswerArrived m_dgAnswer;
    bool m_bRecvLength = false;
};

class SingleUWRDownloadUnit final : public IDownloadUnit {
public:
    static constexpr std::int64_t conSaveLen = 5242880;
    static constexpr double kRetryDelaySeconds = 0.5;
    static constexpr int kMaxFailedAttempts = 99999;

    SingleUWRDownloadUnit();
    ~SingleUWRDownloadUnit() override;

    void Start() override;
    void Repeat() override;
    void Update() override;
    void End() override;
    std::int64_t GetBytesDownloaded() const override { return m_nWriteFile; }
    bool IsNeedRepeat() const override;
    std::string GetError() const override;
    void Dispose() override;
    bool IsCompleted() const override { return m_bDone; }

    // The file beside the target that keeps the validator (ETag, else
    // Last-Modified) of the answer its bytes came from.
    static std::string ValidatorPath(const std::string& szLocalPath) { return szLocalPath + ".validator"; }

    std::string m_szRemoteUrl;
    std::string m_szLocalPath;
    // The MD5 the finished file must have (ABAppPackage::HasMD5); a file
    // that differs is deleted and completes with an error instead.
    std::string m_szFileMD5;
    OnDownload_ProgressEx m_fnProgressEx;
    OnSingleDownload_WriteCompleted m_fnWriteCompleted;
    OnDownload_Error m_fnError;
    std::any m_ParamObj;

private:
    class FileDigest;

    bool OpenFile();
    void SendRequest();
    void OnAnswer(bool bFromZero);
    // Keeps the running answer's validator beside the file, or none.
    void KeepValidator();
    bool ReceiveData(std::size_t count, float fProgress);
    void RestartFromZero();
    void CompleteContent();
    // Completes the unit once the digest has caught up with the finished file.
    void FinishWhenHashed();
    void TryRepeat();
    // Every 5 MiB: what was written up to the mark before the last one is on
    // the device, and the newest bytes are being written there. The finished
    // file is synced whole before it counts as complete.
    bool FlushToDevice();
    void SetFlushMarks(std::int64_t nOffset);
    void ReleaseFile();
    void ReleaseRequest();

    float m_fDownloadProgress = 0.0f;
    std::unique_ptr<platform::WebRequest> m_sWebRequest;
    std::shared_ptr<platform::WebRequestOperation> m_sAO;
    // The target, held open for the syncs and the final length; the network
    // thread writes it through a descriptor of its own.
    int m_nFile = -1;
    std::int64_t m_nWriteFile = 0;  // bytes of the file that hold the download, as the request has told
    int m_nRepeatCount = 0;
    std::int64_t m_nSaveLen = 0;
    std::int64_t m_nSyncedTo = 0;   // file offset up to which the device holds the data
    std::int64_t m_nFlushMark = 0;  // offset of the last 5 MiB mark
    DownloadStallWatch m_stall;
    bool m_bIsTrying = false;
    double m_fTryRepeatTime = 0.0;
    std::unique_ptr<FileDigest> m_digest;  // set while an MD5 is announced
    bool m_bContentDone = false;           // every byte is on disk; the digest may still be behind
    std::optional<std::string> m_szCheckError;
};

#pragma once
// ABUpdateManager: the component that owns the client's resource versions
// (installed, shipped in the package, remote target), reads the version list,
// unpacks the shipped archive on the first start after an install and
// unpacks downloaded step archives over the local resource root.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DTTick.h"
#include "platform/TextEncoding.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "update/ALDownload.h"
#include "update/ALUpdateTask.h"

class ABUpdateManager final : public platform::Component {
public:
    // Extraction progress: a fraction, exactly 1 once done, StorageShort when
    // the storage is too small for the shipped archive or fills while
    // unpacking, UnCompressFailed when the archive cannot be unpacked.
    using DGUnCompressionProgress = std::function<void(float)>;
    // A shipped file's address and its bytes, or none when it cannot be read.
    using DGLoadHybrid = std::function<void(const std::string& address, const std::optional<encoding::Bytes>& bytes)>;

    // Reported when an archive is unreadable or damaged, holds an entry outside
    // its root, or the storage fails while unpacking. Below the storage-shortage
    // range, so no caller mistakes it for one; the archive's version is not saved.
    static constexpr float UnCompressFailed = -10.f;
    static constexpr float StorageShort = -3.f;
    static constexpr int kExtractBufferSize = 4096;

    ABUpdateManager();

    static ABUpdateManager* Inst() { return m_inst; }
    // The instance's versions; "0.0.0" without an instance.
    static std::string _LocalResVersion();
    static void _LocalResVersion(std::string szVersion);
    static std::string _RemoteResVersion();

    // Keeps the version list's lines, sets the remote version and reads the
    // local one; false, with an error record, for a list without lines.
    bool Init(std::string_view szVersionListText, std::string szRemoteVersion);
    // Remote version back to "0.0.0"; ends every download (a read ended so
    // reports nothing) and drops every update task without its completion.
    void Clear();
    void ParseLocalVersion();
    void SaveLocalVersion(const std::string& szVersion);

    bool IsNeedUpdateRes() const;
    // Bytes of all steps from the local to the remote version.
    int GetUpdateResFileSizeTotal() const;
    std::int64_t ZipFileLength() const { return m_nZipFileLength; }
    const std::vector<std::string>& VersionList() const { return m_arrVersionList; }
    const std::string& StreamAssetVer() const { return m_szStreamAssetVer; }
    int UnCompressFileCount() const { return m_nUnCompressFileCount; }
    // What made the last extraction report StorageShort or UnCompressFailed.
    const std::string& UnCompressError() const { return m_strUnCompressError; }
    // True when the last first-install check, update step or extraction
    // failed for want of storage: too little free before it began, or the
    // storage filled while it downloaded or unpacked.
    bool IsStorageShort() const { return m_bStorageShort; }

    // First-install check: reads the stream version file and, when the shipped
    // version is higher than the installed one, copies and unpacks the shipped
    // archive; reports through dgProgress.
    void TryUnCompression(DGUnCompressionProgress dgProgress);
    // Records the shipped version as installed unless the installed one is higher.
    void SaveStreamVersionToLocal();
    // Unpacks a downloaded archive into the local resource root, progress by bytes.
    void UnCompressFileProgress(const std::string& strPath, DGUnCompressionProgress dgProgress);
    // The host's copy progress, a fraction as text.
    void CopyFileProgress(const std::string& strProgress);

    // ---- Application package update ----
    // Queues the package's resumable download on the manager's front; it
    // starts on the next frame. With szFileMD5 announced, a finished file
    // whose MD5 differs is deleted and completes with an error instead.
    void StartUpdateApp(const std::string& szRemotePath, const std::string& szLocalPath,
                        OnDownload_ProgressEx fnProgerss, OnSingleDownload_WriteCompleted fnCompleted,
                        OnDownload_Error _fnError, const std::string& szFileMD5 = {});
    // ---- end of application package update ----

    // ---- Resource update batches ----
    // Size texts: of all steps from local to remote, and of the first step
    // ("UnKnow" when there is none or it gives no size).
    std::string GetUpdateResFileSize() const;
    std::string GetZipSize() const;
    // Every step from local to remote file by file; the remote version is
    // recorded when the whole task succeeds. Steps that do not chain
    // complete at once with an error.
    void StartUpdateRes(OnUpdateTask_Progress fnProgress, OnUpdateTask_Completed fnCompleted);
    // The archive of the next step; the completion brings its version as the
    // object, and the caller unpacks it with ApplyResZipStep. It completes at
    // once with an error, fetching nothing, when the steps from local to
    // remote do not chain (ABVersionList::ChainError) or the free storage
    // cannot hold the step's size twice (IsStorageShort then holds).
    void StartUpdateResZip(OnUpdateTask_Progress fnProgress, OnUpdateTask_Completed fnCompleted);
    // Unpacks the step's downloaded archive, applies the deletions of its list
    // (one outside the root is skipped with an error record), records its
    // version and deletes archive and list. dgDone gets an empty text on
    // success; when the archive cannot be unpacked an error text, and the
    // version stays, so the next start fetches this step again.
    using DGZipStepDone = std::function<void(const std::string& szError)>;
    void ApplyResZipStep(const std::string& szVersion, DGUnCompressionProgress dgProgress, DGZipStepDone dgDone);
    std::size_t UpdateTaskCount() const { return m_lstUpdateTask.size(); }
    // ---- end of resource update batches ----

    void LoadHybridForStreamAOT(const std::string& itemPath, DGLoadHybrid dg);
    void LoadHybridForStreamHOT(const std::string& itemPath, DGLoadHybrid dg);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    using DGReadDone = std::function<void(const std::optional<encoding::Bytes>& bytes)>;

    void ReadPlain(const std::string& url, DGReadDone done);
    void OnLoadStreamAssetVerCompleted(const std::optional<encoding::Bytes>& bytes);
    void CopyUnCompressFile();
    void CopyUnCompressFileProgress(float fProgress);
    platform::Routine Extract(std::string zipFilePath, std::string extractPath, int bufferSize);
    void ReportUnCompression(float fProgress) const;
    void RecordTimes(const std::string& path);
    // Static string 27; a plain text of the range when the string is missing.
    std::string CannotStartError() const;
    // Why the steps from local to remote do not chain; empty when they do.
    std::string ChainError() const;
    // Records a storage shortage for `name` and returns its error text.
    std::string StorageShortError(const std::string& name, long long needKiB, long long freeKiB);

    static ABUpdateManager* m_inst;

    std::string m_szRemoteResVer = "0.0.0";
    std::string m_szLocalResVer = "0.0.0";
    std::vector<std::string> m_arrVersionList;
    DGUnCompressionProgress m_dgUnCompressionProgress;
    int m_nUnCompressFileCount = 0;
    std::string m_szStreamAssetVer;
    std::int64_t m_nZipFileLength = 0;
    DTTick m_tm;
    bool m_bCopying = false;
    std::string m_szRecordDir;
    std::optional<DTTick> m_tii;
    float m_fPerOverPencent = 0.f;
    std::string m_strUnCompressError;
    bool m_bStorageShort = false;
    DGLoadHybrid dgOnCompleteHybridForStreamAOT;
    DGLoadHybrid dgOnCompleteHybridForStreamHOT;
    ALDownload m_Download;
    // Resource update batches.
    void DriveUpdateTasks();
    void FinishResZipStep(const std::string& szVersion, const DGZipStepDone& dgDone);
    std::vector<std::unique_ptr<ALUpdateTask>> m_lstUpdateTask;
    // Tasks dropped by a Clear made from inside the driver, freed when it returns.
    std::vector<std::unique_ptr<ALUpdateTask>> m_lstEndedTask;
    bool m_bDrivingTasks = false;
    // Moves on at each Clear, so a driver whose callback cleared stops walking.
    unsigned m_nClearCount = 0;
};

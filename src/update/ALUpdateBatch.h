/*
 * Holds the state of a running update for an owner that polls it. Work begins with Start and
 * advances through Update, which hands each call on to the one downloader. It is over when the
 * finished count reaches the planned total or an error text is set. Download callbacks reach back
 * into the object, so it must outlive its downloads. The archive variant replaces the start and
 * the progress figures and shares the rest.
 */
#pragma once
// ALUpdateBatch: one file-list resource update over a range of version steps
// (lists fetched and merged, deletions applied, files downloaded, a history
// so an interrupted batch resumes), and ALUpdateBatchZip, one step fetched as
// a single archive.

#include <any>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "update/ALDownload.h"
#include "update/ALUpdateUnit.h"

// Held through a base pointer, as in ALUpdateTask, hence the virtual destructor. The error,
// counter and finish queries are not virtual and read the same members for both kinds of batch.
class ALUpdateBatch {
public:
    static inline const std::string m_szHistoryFileName = "History.txt";

    ALUpdateBatch() = default;
    // Ends running downloads while the members their callbacks touch still live.
    virtual ~ALUpdateBatch() { m_Download.Cleanup(); }
    // Callbacks of running downloads work on this very object. Deleting the copies also leaves no
    // implicit move, so a batch keeps its address and is passed on by pointer.
    ALUpdateBatch(const ALUpdateBatch&) = delete;
    ALUpdateBatch& operator=(const ALUpdateBatch&) = delete;

    virtual void Start();
    virtual float GetProgress() const;
    virtual std::int64_t GetTotalSize() const { return m_llTotalSize; }
    virtual std::string GetLastDownLoadFile() const { return m_szLastDownLoadFile; }
    virtual std::int64_t GetDownLoadLength() const;

    void AddUpdateVersions(const std::vector<std::string>& versions);
    void AddUpdateVersion(const std::string& version, int nSize);
    const std::string& GetMaxVersion() const { return m_szMaxVersion; }
    void Update() { m_Download.Update(); }
    void Cleanup();
    void SetError(const std::string& url, const std::string& error);
    const std::string& GetError() const { return m_szError; }
    // Failure is recorded as text alone, so an empty error string counts as no error.
    bool HasError() const { return !m_szError.empty(); }
    // A download of the batch failed because the storage is full.
    bool StorageFull() const { return m_Download.StorageFull(); }
    // An error ends the batch whatever the counts say. Without one the total must be above 0: 0 of
    // 0 is still unfinished, 3 of 3 is finished.
    bool IsFinished() const { return HasError() || (m_iUpdateTotal > 0 && m_iUpdateCount >= m_iUpdateTotal); }
    // Bytes completed per five seconds of real time, sampled at most every five seconds.
    std::int64_t GetDownloadSpeed();
    int UpdateTotal() const { return m_iUpdateTotal; }
    int UpdateCount() const { return m_iUpdateCount; }

    static float GetUpdateHistoryProgress(const std::string& name);
    static std::string HistoryPath();

protected:
    void ParseUpdateHistory();
    void WriteUpdateHistory(const std::string& line);
    void ClearUpdateHistory();
    void DeleteUpdateHistory();

    int m_iUpdateTotal = 0;
    int m_iUpdateCount = 0;
    std::int64_t m_iDownLoadTotal = 0;
    std::string m_szMaxVersion = "0.0.0";
    std::string m_szHistoryVersion = "0.0.0";
    std::vector<std::string> m_lstUpdateVersion;
    std::vector<std::string> m_lstUpdateHistory;
    std::vector<int> m_lstUpdateSize;
    std::fstream m_UpdateHistoryFileStream;
    ALDownload m_Download;
    std::string m_szError;
    // 64 bits wide, since the length of a single unit may already fill 32.
    std::int64_t m_llTotalSize = 0;
    double m_fLastTime = 0.0;
    std::int64_t m_iLastDownLoadLength = 0;
    std::int64_t m_iSpeed = 0;
    std::string m_szLastDownLoadFile;
    MergeMap dicMerge;
    std::unordered_map<std::int32_t, std::int64_t> m_dicCollectSize;

private:
    void OnDownloadCompleted_UpdateListFiles(const std::vector<std::string>& urls,
                                             const std::optional<std::vector<DownloadBytes>>& lists,
                                             const std::optional<std::string>& failedUrl,
                                             const std::optional<std::string>& error);
    void OnDownloadProgress_UpdateFiles(float fProgress, const std::any& paramObj);
    void OnDownloadCompleted_UpdateFiles(const std::string& url, const std::optional<std::string>& error,
                                         const std::any& paramObj);
    void WriteHistoryHead();
};

class ALUpdateBatchZip final : public ALUpdateBatch {
public:
    // The base destructor cleans up too, but by then the members below are gone. Ending the
    // downloads here keeps the archive callbacks from touching them.
    ~ALUpdateBatchZip() override { m_Download.Cleanup(); }
    void Start() override;
    float GetProgress() const override { return m_fPrecent; }
    // Adds nothing to the size sum that ALUpdateTask reports.
    std::int64_t GetTotalSize() const override { return 0; }
    std::string GetLastDownLoadFile() const override;
    std::int64_t GetDownLoadLength() const override { return m_iDownLoadTotal; }

    // The persistent-data copy of a step's archive.
    static std::string LocalZipPath(const std::string& version);

private:
    void TryDownZip();
    void OnDownloadProgress_Zip(float fProgress);
    void OnDownloadCompleted_Zip(const std::string& url, const std::optional<std::string>& error);

    float m_fPrecent = 0.f;
    int m_nCurUpdateIdx = 0;
    std::vector<std::string> m_lstUrl;
};

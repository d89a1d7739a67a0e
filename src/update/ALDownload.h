#pragma once
// ALDownload: the download front. It queues download units and runs at most
// five at a time; the owner calls Update once per frame, and every callback
// of its units is made from inside Update or Cleanup. Every unit gives up a
// request that receives nothing for 30 seconds (DownloadStallWatch); a body
// read into memory is held to the web request's size limit, and one for a
// file streams to disk as it arrives.

#include <list>
#include <memory>

#include "update/IDownloadUnit.h"

class ALDownload {
public:
    static constexpr int m_iMaxHandlingNum = 5;

    ALDownload();
    ~ALDownload();
    ALDownload(const ALDownload&) = delete;
    ALDownload& operator=(const ALDownload&) = delete;

    // Each call queues one unit; nothing starts before the next Update.
    void Download(const std::string& szRemoteUrl, OnDownload_Progress fnProgress,
                  OnSingleDownload_NormalCompleted fnNormalCompleted, std::any paramObj = {});
    void Download(const std::string& szRemoteUrl, const std::string& szLocalPath, OnDownload_Progress fnProgress,
                  OnSingleDownload_WriteCompleted fnWriteCompleted, std::any paramObj = {});
    void DownLoadEx(const std::string& szRemoteUrl, const std::string& szLocalPath, OnDownload_ProgressEx fnProgressEx,
                    OnSingleDownload_WriteCompleted fnWriteCompleted, std::any paramObj = {});
    bool Download(const std::vector<std::string>& arrRemoteUrl, OnDownload_Progress fnProgress,
                  OnMultiDownload_NormalCompleted fnNormalCompleted, std::any paramObj = {});
    // False, and nothing queued, when either list is empty or their lengths differ.
    bool Download(const std::vector<std::string>& arrRemoteUrl, const std::vector<std::string>& arrLocalPath,
                  OnDownload_Progress fnProgress, OnMultiDownload_WriteCompleted fnWriteCompleted,
                  std::any paramObj = {});
    // Reads a file the build placed (the streaming-assets folder) the way the
    // first overload fetches an address; never for addresses from outside input.
    void ReadBuildFile(const std::string& szPath, OnDownload_Progress fnProgress,
                       OnSingleDownload_NormalCompleted fnNormalCompleted, std::any paramObj = {});
    // The resumable unit, streamed to `szLocalPath`. With `szFileMD5`
    // announced (ABAppPackage::HasMD5), the file is hashed as it arrives and
    // a finished file that differs is deleted and completes with an error.
    void DownLoadByEngineWebRequest(const std::string& szRemoteUrl, const std::string& szLocalPath,
                                    OnDownload_ProgressEx fnProgressEx,
                                    OnSingleDownload_WriteCompleted fnWriteCompleted, OnDownload_Error fnError,
                                    std::any paramObj = {}, std::string szFileMD5 = {});

    // Advances the running units and ends those that are completed (at once,
    // in the Update that completes them), then starts waiting units into the
    // free places: a slot never idles a frame between two units.
    void Update();
    // Ends every running unit (they report as ended early) and drops the
    // waiting ones without any callback.
    void Cleanup();

    // A unit of this front has ended because its file could not be written
    // for want of storage (IDownloadUnit::IsStorageFull); it stays so.
    bool StorageFull() const { return m_bStorageFull; }
    std::size_t WaitingCount() const { return m_lstWaiting.size(); }
    std::size_t HandlingCount() const { return m_lstHandling.size(); }

private:
    using UnitList = std::list<std::unique_ptr<IDownloadUnit>>;

    void WalkRunning(unsigned generation);

    UnitList m_lstWaiting;
    UnitList m_lstHandling;
    // Moves on at each Cleanup, so an Update whose callback cleaned up stops walking.
    unsigned m_nGeneration = 0;
    // Units ended by a Cleanup made from inside Update: one of them may still
    // be running its own Update, so they are destroyed when Update returns.
    bool m_bUpdating = false;
    UnitList m_lstEnded;
    bool m_bStorageFull = false;
};

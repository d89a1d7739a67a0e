/*
 * Queues download requests as units and runs a limited number of them side by side, driven by the
 * owner's calls to Update. A queuing method only fills in a unit and appends it to m_lstWaiting;
 * Update moves units from there to m_lstHandling in the order they were queued, starts and
 * advances them, and destroys each one after its End. Callbacks may come back into this object to
 * queue more work or to call Cleanup, so units leave the lists before End is called on them, and
 * WalkRunning checks m_nGeneration after every call that could have emptied its list.
 */
#include "update/ALDownload.h"

#include "update/DownloadUnits.h"
#include "update/SingleUWRDownloadUnit.h"

ALDownload::ALDownload() = default;

// Does not go through Cleanup, so End is not called on units that are still running; an owner that
// needs their early-end reports calls Cleanup first.
ALDownload::~ALDownload() = default;

void ALDownload::Download(const std::string& szRemoteUrl, OnDownload_Progress fnProgress,
                          OnSingleDownload_NormalCompleted fnNormalCompleted, std::any paramObj) {
    auto unit = std::make_unique<SingleDownloadUnit>();
    unit->m_szRemoteUrl = szRemoteUrl;
    unit->m_fnProgress = std::move(fnProgress);
    unit->m_fnNormalCompleted = std::move(fnNormalCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
}

// Same unit type as the in-memory Download, with m_bBuildFile set to mark the address as a path of
// the build. As there, m_szLocalPath stays unset and the result goes to fnNormalCompleted.
void ALDownload::ReadBuildFile(const std::string& szPath, OnDownload_Progress fnProgress,
                               OnSingleDownload_NormalCompleted fnNormalCompleted, std::any paramObj) {
    auto unit = std::make_unique<SingleDownloadUnit>();
    unit->m_szRemoteUrl = szPath;
    unit->m_bBuildFile = true;
    unit->m_fnProgress = std::move(fnProgress);
    unit->m_fnNormalCompleted = std::move(fnNormalCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
}

void ALDownload::Download(const std::string& szRemoteUrl, const std::string& szLocalPath,
                          OnDownload_Progress fnProgress, OnSingleDownload_WriteCompleted fnWriteCompleted,
                          std::any paramObj) {
    auto unit = std::make_unique<SingleDownloadUnit>();
    unit->m_szRemoteUrl = szRemoteUrl;
    unit->m_szLocalPath = szLocalPath;
    unit->m_fnProgress = std::move(fnProgress);
    unit->m_fnWriteCompleted = std::move(fnWriteCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
}

// Differs from the file form of Download only in the progress callback: m_fnProgressEx is set and
// m_fnProgress stays empty.
void ALDownload::DownLoadEx(const std::string& szRemoteUrl, const std::string& szLocalPath,
                            OnDownload_ProgressEx fnProgressEx, OnSingleDownload_WriteCompleted fnWriteCompleted,
                            std::any paramObj) {
    auto unit = std::make_unique<SingleDownloadUnit>();
    unit->m_szRemoteUrl = szRemoteUrl;
    unit->m_szLocalPath = szLocalPath;
    unit->m_fnProgressEx = std::move(fnProgressEx);
    unit->m_fnWriteCompleted = std::move(fnWriteCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
}

bool ALDownload::Download(const std::vector<std::string>& arrRemoteUrl, OnDownload_Progress fnProgress,
                          OnMultiDownload_NormalCompleted fnNormalCompleted, std::any paramObj) {
    auto unit = std::make_unique<MultiDownloadUnit>();
    unit->m_arrRemoteUrl = arrRemoteUrl;
    unit->m_fnProgress = std::move(fnProgress);
    unit->m_fnNormalCompleted = std::move(fnNormalCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
    return true;
}

bool ALDownload::Download(const std::vector<std::string>& arrRemoteUrl, const std::vector<std::string>& arrLocalPath,
                          OnDownload_Progress fnProgress, OnMultiDownload_WriteCompleted fnWriteCompleted,
                          std::any paramObj) {
    // The two lists are paired by index, so three addresses with two paths are refused here. After
    // a refusal none of the callbacks is ever made; the return value is the only report.
    if (arrRemoteUrl.empty() || arrLocalPath.empty() || arrRemoteUrl.size() != arrLocalPath.size()) return false;
    auto unit = std::make_unique<MultiDownloadUnit>();
    unit->m_arrRemoteUrl = arrRemoteUrl;
    unit->m_arrLocalPath = arrLocalPath;
    unit->m_fnProgress = std::move(fnProgress);
    unit->m_fnWriteCompleted = std::move(fnWriteCompleted);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
    return true;
}

void ALDownload::DownLoadByEngineWebRequest(const std::string& szRemoteUrl, const std::string& szLocalPath,
                                            OnDownload_ProgressEx fnProgressEx,
                                            OnSingleDownload_WriteCompleted fnWriteCompleted,
                                            OnDownload_Error fnError, std::any paramObj, std::string szFileMD5) {
    auto unit = std::make_unique<SingleUWRDownloadUnit>();
    unit->m_szRemoteUrl = szRemoteUrl;
    unit->m_szLocalPath = szLocalPath;
    unit->m_szFileMD5 = std::move(szFileMD5);
    unit->m_fnProgressEx = std::move(fnProgressEx);
    unit->m_fnWriteCompleted = std::move(fnWriteCompleted);
    unit->m_fnError = std::move(fnError);
    unit->m_ParamObj = std::move(paramObj);
    m_lstWaiting.push_back(std::move(unit));
}

void ALDownload::Update() {
    // Remembered so that a Cleanup made by a callback during the walk shows up as a changed
    // number.
    const unsigned generation = m_nGeneration;
    m_bUpdating = true;
    WalkRunning(generation);
    m_bUpdating = false;
    m_lstEnded.clear();
    // After a Cleanup during the walk nothing is started in this call; units the callback queued
    // after cleaning up wait for the next Update.
    if (generation != m_nGeneration) return;
    // With three units running and four waiting, two are started here and two keep waiting.
    while (m_lstHandling.size() < static_cast<std::size_t>(m_iMaxHandlingNum) && !m_lstWaiting.empty()) {
        m_lstHandling.splice(m_lstHandling.end(), m_lstWaiting, m_lstWaiting.begin());
        m_lstHandling.back()->Start();
    }
}

void ALDownload::WalkRunning(unsigned generation) {
    for (auto it = m_lstHandling.begin(); it != m_lstHandling.end();) {
        if (!(*it)->IsCompleted()) {
            (*it)->Update();
            // A Cleanup inside that call has moved this node to another list, so the iterator
            // would never reach the end of m_lstHandling; the walk must stop before using it
            // again.
            if (generation != m_nGeneration) return;
        }
        // A unit that completes in its Update ends at once, so its place is
        // free for the next waiting unit in this same Update.
        if ((*it)->IsCompleted()) {
            // Out of the list before its callback, which may queue or clean up.
            std::unique_ptr<IDownloadUnit> unit = std::move(*it);
            it = m_lstHandling.erase(it);
            // The local pointer is now the sole owner. A Cleanup made by this callback therefore
            // does not find the unit and cannot End it a second time, and the unit lives until the
            // end of this block.
            unit->End();
            m_bStorageFull = m_bStorageFull || unit->IsStorageFull();
        } else {
            ++it;
        }
        if (generation != m_nGeneration) return;
    }
}

// Both lists are moved into locals before the first End, so a callback that queues a new unit puts
// it into the emptied m_lstWaiting, where it survives this Cleanup. The old waiting units are
// destroyed on return without End.
void ALDownload::Cleanup() {
    ++m_nGeneration;
    UnitList running = std::move(m_lstHandling);
    UnitList waiting = std::move(m_lstWaiting);
    // A moved-from list is valid but its content is unspecified; clearing makes both lists surely
    // empty.
    m_lstHandling.clear();
    m_lstWaiting.clear();
    for (auto& unit : running) unit->End();
    if (m_bUpdating) m_lstEnded.splice(m_lstEnded.end(), running);
}

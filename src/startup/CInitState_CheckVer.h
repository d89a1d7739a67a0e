#pragma once
// CInitState_CheckVer: start-up state 1. Unpacks the shipped resources on
// first start, runs the version check, offers a package update, updates the
// resources step by step and then begins the hot start.

#include <any>
#include <cstdint>
#include <optional>
#include <string>

#include "startup/IInitState.h"
#include "update/ALDownload.h"

class ABUpdateManager;
class VersionService;

class CInitState_CheckVer : public IInitState {
public:
    static constexpr const char* kEnterLog = "CInitState_CheckVer EnterState";
    static constexpr const char* kHotStartLog = "CInitState_CheckVer HotStart";

    void EnterState() override;
    // Begins the hot start; the state itself leaves only through LeaveState_Hybrid.
    void LeaveState() override;
    void Update() override;

    // The game logic's hand-over (through CAppCore::LeaveState_Hybrid).
    virtual void LeaveState_Hybrid();

    // True once the decision tree has reached the hot start. The hot-start
    // chain that loads the game logic is not part of this build, so the state
    // stays there until the game logic calls LeaveState_Hybrid.
    bool HotStartBegun() const { return m_bHotStartBegun; }
    const std::string& ZipVersion() const { return m_strZipVersion; }

    void StartCheck();
    void OnUnCompressionAssetProgress(float fProgress);
    void OnCheckVersionOver(const std::optional<std::string>& obj);
    void TryToUpdateApp();
    void ClearInstanllAPK();
    void TryToUpdateHybrid();
    void TryToUpdateRes();
    void OnDownloadCompleted_VersionList(const std::string& szUrl, const std::optional<DownloadBytes>& bytes,
                                         const std::optional<std::string>& szError, const std::any& param);
    void DGAppUpdate_Yes(const std::optional<std::string>& obj);
    void _DGAppUpdate_Yes(const std::optional<std::string>& obj);
    void OnUpdateApp_Progress(float fProgress, const std::any& obj);
    void OnUpdateApp_Error(IDownloadUnit& unit);
    void OnUpdateApp_Completed(const std::string& szUrl, const std::optional<std::string>& szError,
                               const std::any& obj);
    void DGResUpdate_Yes(const std::optional<std::string>& obj);
    void _DGResUpdate_Yes(const std::optional<std::string>& obj);
    void OnUpdateRes_Progress(float fProgress, std::int64_t llTotalSize, const std::string& szSpeed);
    void OnUpdateRes_CompletedZip(const std::string& szError, const std::any& obj);
    void OnUnCompressionZipProgress(float fProgress);
    void DGJumpUpdate(const std::optional<std::string>& obj);
    void DGQuit(const std::optional<std::string>& obj);
    void DGUpdate_No(const std::optional<std::string>& obj);

private:
    // The update manager, added to the core's object when none exists yet.
    static ABUpdateManager& UpdateManager();
    static VersionService* Service();
    static bool OnCarrierData();
    void RunCheckVersion();
    void StartNextZipStep();
    void OnZipStepDone(const std::string& szError);
    void ShowUpdateFailed(int okCaption);

    ALDownload m_Download;
    std::string m_strZipVersion;
    bool m_bHotStartBegun = false;
};

#pragma once
// CInitState_CheckVer: start-up state 1. Unpacks the shipped resources on
// first start, runs the version check, offers a package update, updates the
// resources step by step and then begins the hot start.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hotload/HotInitManagerSplit.h"
#include "hotload/IInitState.h"
#include "platform/Lifetime.h"
#include "foundation/OnComFunc.h"
#include "update/ALDownload.h"

class ABUpdateManager;
class VersionService;

class CInitState_CheckVer : public IInitState {
public:
    static constexpr const char* kEnterLog = "CInitState_CheckVer EnterState";
    static constexpr const char* kHotStartLog = "CInitState_CheckVer HotStart";

    void EnterState() override;
    // Begins the hot start: the hot-start chain (asset package, the game
    // logic's code, the mini-game hook) runs once, then ManagerInitSuc. The
    // state itself leaves only through LeaveState_Hybrid.
    void LeaveState() override;
    void Update() override;

    // The game logic's hand-over (through CAppCore::LeaveState_Hybrid).
    virtual void LeaveState_Hybrid();

    // The end of the hot-start chain: the game logic's entry object is
    // loaded through the package and instantiated; its components install
    // states 2 to 4 and call LeaveState_Hybrid. A missing entry object is an
    // error record, and the game logic never takes over.
    void ManagerInitSuc();

    // True once the decision tree has reached the hot start; the state stays
    // there until the game logic calls LeaveState_Hybrid.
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

    // For the game logic; the start-up itself never calls these.
    // TryToUpdateHybrid under its older name.
    void TryToUpdateILDll();
    // True on a mobile data network.
    static bool IsDataNetwork();
    // Answers of a download-size question on mobile data: update, or quit.
    void _DGUpdateResNetwork_Yes(const std::optional<std::string>& obj);
    void _DGUpdateResNetwork_No(const std::optional<std::string>& obj);
    // A whole resource update is over: without an error the local resource
    // version becomes the remote one and the hot start begins; an error is
    // logged and shown as the title.
    void OnUpdateRes_Completed(const std::string& szError, const std::any& obj);
    // The package download's speed text for the fraction `fProgress` of
    // FileSize: sampled at most once a second, the bytes gained since the
    // previous sample ("1.5MB/s"; empty while nothing was gained).
    std::string GetDownloadSpeed(float fProgress);

private:
    // The update manager, added to the core's object when none exists yet.
    static ABUpdateManager& UpdateManager();
    static VersionService* Service();
    // The package size in bytes: FileSize is megabytes followed by "M".
    static std::uint32_t PackageBytes();
    void RunCheckVersion();
    void StartNextZipStep();
    void OnZipStepDone(const std::string& szError);
    // A zip step failed: its cause to the log and the console, then the
    // storage dialog when the storage was short, else the update-failed one.
    void OnZipStepFailed(const std::string& szError);
    void ShowNoStorage();
    void ShowUpdateFailed(int okCaption);

    // `call` as a callback that does nothing once this state is gone: the
    // dialogs, the channel, the update manager and the package download live
    // on when the state is replaced or dropped with its core.
    template <class F>
    auto Guarded(F call) const {
        return platform::Guarded(m_lifetime.Token(), std::move(call));
    }

    // A dialog answer or completion that calls `member` while this state lives.
    OnComFunc Callback(void (CInitState_CheckVer::*member)(const std::optional<std::string>&));

    ALDownload m_Download;
    float m_fLastTime = 0.f;             // time of the last speed sample
    std::uint32_t nAppLength = 0;        // package size in bytes
    std::uint32_t nLastDownLength = 0;   // bytes downloaded at the last sample
    std::uint32_t nAppOffset = 0;        // bytes downloaded between the last two samples
    std::string m_strZipVersion;
    bool m_bHotStartBegun = false;
    // The hot-start chain; one per start-up.
    std::unique_ptr<HotInitManagerSplit> m_hotInitManager;
    platform::Lifetime m_lifetime;
};

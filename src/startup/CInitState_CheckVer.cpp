/*
 * Runs the start-up's update decisions as a chain of callbacks: unpack the shipped resources,
 * check the version, offer a package, download the version list, apply resource steps, then begin
 * the hot start. Each stage ends by calling the next one, by showing a dialog whose answer
 * continues or quits, or by leaving a title on the splash. LeaveState starts the hot-start chain
 * but keeps the state current; LeaveState_Hybrid is what really leaves it. Callbacks given to
 * objects that outlive the state go through Guarded, while the version list uses the state's own
 * downloader, which Update must keep driving.
 */
#include "startup/CInitState_CheckVer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "channel/BaseChannel_HybridPre.h"
#include "update/NativeToolsSplit.h"
#include "foundation/EM_AuditMode.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/Application.h"
#include "platform/Prefab.h"
#include "platform/StringUtil.h"
#include "platform/Time.h"
#include "splash/CUISplash.h"
#include "startup/CAppCore.h"
#include "channel/CConfigSplit.h"
#include "startup/CGameStateSplit.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/ABAppPackage.h"
#include "update/ABUpdateManager.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"
#include "foundation/CResPath.h"

namespace {

// Keys into the CTBLInfo_BaseStatic text table, passed through S(). The numbers must match the
// table's rows, so the gaps between them must not be closed by renumbering.
enum StaticId : int {
    kTitleEnter = 1, kTitleChecked = 2, kTitleError = 3, kBtnRetry = 4, kTextCheckFailed = 5,
    kTitleUnpackShipped = 6, kTitleAppUpdate = 8, kFmtAppOffer = 9, kTitleVersionList = 10,
    kTitleVersionListSent = 11, kTitleNoResRecord = 12, kTitleVersionListFailed = 13,
    kTextVersionListBad = 14, kTitleCarrierData = 15, kTitleUpToDate = 17, kTitleDownloading = 18,
    kTitleResDone = 19, kFmtUnpacking = 20, kTextNoNetwork = 21, kBtnQuit = 22, kTextNoStorage = 26,
    kTitleAppNotStarted = 28, kTitleHotStart = 29, kTitleHandOver = 30, kBtnAppOffer = 35,
    kFmtAppOutsideGame = 36, kBtnAppOutsideGame = 37, kTitleAppZero = 38, kFmtCarrierSize = 40,
    kFmtAppPercent = 41, kTitleShippedDone = 42, kTextAppCarrier = 100, kBtnAppCarrierOk = 101,
    kBtnAppCarrierCancel = 102, kTextUpdateFailed = 105, kTextAppError = 106,
};

std::string S(int id) { return CTBLInfo_BaseStatic::Inst().GetString(id); }

// Truncates instead of rounding, so 0.5 gives "50" and 0.999 gives "99"; "100" appears only once
// the fraction has really reached 1.
std::string Percent(float fProgress) { return std::to_string(static_cast<int>(fProgress * 100.f)); }

// May be null. The helpers below test it on each call, so the update logic can run without a
// splash and simply shows nothing.
CUISplash* Splash() { return CUISplash::Inst(); }

void Title(const std::string& text) {
    if (CUISplash* splash = Splash()) splash->SetTitle(text);
}
void Progress(const std::string& text, float fValue) {
    if (CUISplash* splash = Splash()) splash->SetProgress(text, fValue);
}
void Waiting(bool bWaiting) {
    if (CUISplash* splash = Splash()) splash->SetWaiting(bWaiting);
}
// Without a splash no dialog appears and neither callback is called, so a branch that ends in Box
// goes no further. The callbacks are moved into the dialog and must not be used after the call.
void Box(int title, const std::string& text, int okCaption, EM_FormFlag form, OnComFunc ok, OnComFunc cancel = {},
         const std::string& cancelCaption = {}) {
    if (CUISplash* splash = Splash())
        splash->MessageBox(S(title), text, S(okCaption), form, std::move(ok), std::move(cancel), cancelCaption);
}

}  // namespace

// ---- entry and the version check ----------------------------------------------------

void CInitState_CheckVer::EnterState() {
    IInitState::EnterState();
    TCK::TINFO(kEnterLog);
    // Reset on entry so that HotStartBegun speaks for this run of the state and not for an earlier
    // one.
    m_bHotStartBegun = false;
    if (CUISplash* splash = Splash()) splash->ShowLP(TCFC::AtuditMode() == EM_AuditMode::Custom);
    CConfigSplit::Inst().LoadConfig_Common();
    Title(S(kTitleEnter));
    Progress("", 0.f);
    // Tested before anything is unpacked or requested. This branch never reaches StartCheck; the
    // dialog's single answer quits the application.
    if (CGameStateSplit::NetNotReachable()) {
        TCK::TERRO("CInitState_CheckVer: the network is not reachable");
        Box(kTitleError, S(kTextNoNetwork), kBtnQuit, EM_FormFlag::Combo_OKOnly,
            Callback(&CInitState_CheckVer::DGUpdate_No));
        return;
    }
    StartCheck();
}

// Drives only the version list download. The package and the resource archives are fetched by the
// version service and the update manager, which do not depend on this call.
void CInitState_CheckVer::Update() { m_Download.Update(); }

// With PUBLISHAPP the shipped resources are unpacked first, and RunCheckVersion follows from the
// progress callback once it reports 1. Otherwise there is nothing to unpack and the check starts
// at once.
void CInitState_CheckVer::StartCheck() {
    if (CAppCore::PUBLISHAPP()) {
        Title(S(kTitleUnpackShipped));
        Waiting(true);
        UpdateManager().TryUnCompression(Guarded([this](float p) { OnUnCompressionAssetProgress(p); }));
        return;
    }
    Waiting(true);
    RunCheckVersion();
}

// The result comes back through OnCheckVersionOver in both cases: a missing channel is reported to
// the same handler the channel would call, so what happens next is decided in one place.
void CInitState_CheckVer::RunCheckVersion() {
    BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    if (!channel) {
        TCK::TERRO("CInitState_CheckVer: no channel to check the version with");
        OnCheckVersionOver(std::string("no channel"));
        return;
    }
    // Two lifetimes are involved: the coroutine is started with the channel's token, while the
    // callback is guarded by this state's. Either can end first.
    CAppCore::_StartCoroutine(channel->AppCheckVersion(Callback(&CInitState_CheckVer::OnCheckVersionOver)),
                              channel->Token());
}

// One float carries both progress and outcome: 0 to 1 is the unpacked fraction, exactly 1 or more
// means finished, and negative codes report failures. The failure tests must come before the value
// is formatted as a percentage.
void CInitState_CheckVer::OnUnCompressionAssetProgress(float fProgress) {
    Waiting(false);
    // The extraction's own failure code lies below the storage range; both
    // end the start, as a partly unpacked install cannot go on.
    const bool failed = fProgress <= ABUpdateManager::UnCompressFailed;
    // Both ends are excluded: -2 means that storage ran short, while -5 does not.
    const bool storageShort = fProgress > -5.f && fProgress < -1.f;
    if (failed || storageShort) {
        TCK::TERRO("CInitState_CheckVer unpack failed: " + UpdateManager().UnCompressError());
        if (storageShort) ShowNoStorage();
        else ShowUpdateFailed(kBtnQuit);
        return;
    }
    Title(strutil::FormatPlaces(S(kFmtUnpacking), {Percent(fProgress)}));
    Progress("", fProgress);
    // Earlier reports only redraw the bar. The code below must run once the unpacking is complete,
    // because it records the version of what was unpacked and then starts the version check.
    if (fProgress < 1.f) return;
    Progress("", 0.f);
    ABUpdateManager& manager = UpdateManager();
    manager.SaveStreamVersionToLocal();
    manager.ParseLocalVersion();
    if (VersionService* service = Service()) service->LogPlayerDataWithType("EndZip");
    Waiting(true);
    Title(S(kTitleShippedDone));
    RunCheckVersion();
}

// Success leads on to the package decision; a failure is logged with the text in obj, if there is
// one, and put to the player.
void CInitState_CheckVer::OnCheckVersionOver(const std::optional<std::string>& obj) {
    Title(S(kTitleChecked));
    Waiting(false);
    if (IsComSuccess(obj)) {
        // TryToUpdateApp does not wait for the player: it returns after showing a dialog or
        // starting the next stage. The configuration is therefore saved while the answer or the
        // download may still be pending.
        TryToUpdateApp();
        CConfigSplit::Inst().SaveConfig_Common(true);
        return;
    }
    TCK::TERRO("CInitState_CheckVer version check failed: " + obj.value_or(""));
    Box(kTitleError, S(kTextCheckFailed), kBtnRetry, EM_FormFlag::Combo_OKOnly,
        Callback(&CInitState_CheckVer::DGJumpUpdate), Callback(&CInitState_CheckVer::DGUpdate_No));
}

// ---- application package ------------------------------------------------------------

void CInitState_CheckVer::TryToUpdateApp() {
    // Decides between three ways on: no package is needed and the start continues with the
    // resources or the hot start; the package must be fetched outside the game; or it is offered
    // for download here. NeedUpdateApp must be asked before m_apkVersion is dereferenced below,
    // since a null service or a negative answer leaves by this branch.
    VersionService* service = Service();
    if (!service || !service->NeedUpdateApp()) {
        ClearInstanllAPK();
        if (CAppCore::PUBLISHAPP()) TryToUpdateHybrid();
        else LeaveState();
        return;
    }
    const ApkVersion& apk = *service->m_apkVersion;
    const std::string appVersion = CAppCore::APPVERSION().value_or("");
    Title("");
    // The record marks a package without a download address by the word "null" in any letter case,
    // so "NULL" matches too. The player is then told to update outside the game, and the only
    // answer quits.
    if (strutil::ToLower(apk.URL) == "null") {
        Box(kTitleAppUpdate,
            strutil::FormatPlaces(S(kFmtAppOutsideGame), {apk.PlatformName, apk.Version, appVersion, apk.PlatformName}),
            kBtnAppOutsideGame, EM_FormFlag::Combo_OKOnly, Callback(&CInitState_CheckVer::DGQuit));
        return;
    }
    Box(kTitleAppUpdate, strutil::FormatPlaces(S(kFmtAppOffer), {apk.PlatformName, apk.Version, appVersion, apk.FileSize}),
        kBtnAppOffer, EM_FormFlag::Combo_OKOnly, Callback(&CInitState_CheckVer::DGAppUpdate_Yes),
        Callback(&CInitState_CheckVer::DGUpdate_No));
}

void CInitState_CheckVer::ClearInstanllAPK() { VersionService::ClearAPKVersion(); }

// On carrier data the player must confirm once more before the package is fetched; on other
// networks the download starts directly. The empty argument is enough because _DGAppUpdate_Yes
// ignores it.
void CInitState_CheckVer::DGAppUpdate_Yes(const std::optional<std::string>&) {
    if (!IsDataNetwork()) {
        _DGAppUpdate_Yes(std::nullopt);
        return;
    }
    Box(kTitleAppUpdate, S(kTextAppCarrier), kBtnAppCarrierOk, EM_FormFlag::Combo_OKAndCancel,
        Callback(&CInitState_CheckVer::_DGAppUpdate_Yes), Callback(&CInitState_CheckVer::DGUpdate_No),
        S(kBtnAppCarrierCancel));
}

// Starts the package download and hands over its progress, completion and error callbacks. The
// service is tested first, so having no channel counts as not started, just like a refusal by
// TryToDownLoadApp.
void CInitState_CheckVer::_DGAppUpdate_Yes(const std::optional<std::string>&) {
    VersionService* service = Service();
    const bool started = service && service->TryToDownLoadApp(
        Guarded([this](float p, const std::any& o) { OnUpdateApp_Progress(p, o); }),
        Guarded([this](const std::string& url, const auto& e, const std::any& o) { OnUpdateApp_Completed(url, e, o); }),
        Guarded([this](IDownloadUnit& unit) { OnUpdateApp_Error(unit); }));
    if (!started) Title(S(kTitleAppNotStarted));
}

void CInitState_CheckVer::OnUpdateApp_Progress(float fProgress, const std::any&) {
    Title(S(kTitleDownloading));
    // Truncated like Percent, so 0.005 gives 0 and shows the fixed text for the very beginning,
    // while 0.5 gives 50 and fills the percentage format.
    const int percent = static_cast<int>(fProgress * 100.f);
    Progress(std::to_string(percent) + "%", fProgress);
    Title(percent <= 0 ? S(kTitleAppZero) : strutil::FormatPlaces(S(kFmtAppPercent), {std::to_string(percent)}));
}

// The retry acts on the download unit and not on this state, so it is guarded by the unit's own
// token: the dialog may be answered after the unit is gone, and the captured reference must not be
// used then.
void CInitState_CheckVer::OnUpdateApp_Error(IDownloadUnit& unit) {
    TCK::TERRO("CInitState_CheckVer package download failed: " + unit.GetError());
    Box(kTitleError, S(kTextAppError), kBtnRetry, EM_FormFlag::Combo_OKAndCancel,
        platform::Guarded(unit.Token(), [&unit](const auto&) { unit.Repeat(); }),
        Callback(&CInitState_CheckVer::DGUpdate_No));
}

void CInitState_CheckVer::OnUpdateApp_Completed(const std::string& szUrl, const std::optional<std::string>& szError,
                                               const std::any&) {
    // An absent error means success here, unlike the resource callbacks below, where success is an
    // empty string.
    if (!szError) {
        // The file the download wrote; the system installer replaces the
        // running application from here.
        NativeToolsSplit::Install(ABAppPackage::FilePath(szUrl));
        return;
    }
    TCK::TERRO("CInitState_CheckVer package download failed: " + strutil::Quote(szUrl) + ": " + *szError);
    // A lambda is used instead of Callback because two steps are needed: the stored package
    // version is cleared before the application quits.
    Box(kTitleError, S(kTextUpdateFailed), kBtnQuit, EM_FormFlag::Combo_OKOnly,
        Guarded([this](const std::optional<std::string>& o) {
            ClearInstanllAPK();
            DGQuit(o);
        }));
}

// ---- resources ----------------------------------------------------------------------

void CInitState_CheckVer::TryToUpdateHybrid() {
    // Tests PUBLISHAPP again although TryToUpdateApp has already done so, because TryToUpdateILDll
    // comes here directly.
    if (CAppCore::PUBLISHAPP()) TryToUpdateRes();
    else LeaveState();
}

// Without a channel or a resource record there is nothing to compare with, so the start goes on
// with the resources already present. Otherwise the version list is requested and
// OnDownloadCompleted_VersionList decides.
void CInitState_CheckVer::TryToUpdateRes() {
    VersionService* service = Service();
    if (!service || !service->m_resVersion) {
        Title(S(kTitleNoResRecord));
        LeaveState();
        return;
    }
    // The remote address has to be set before GetVersionList_RemoteUrl is asked for the list's
    // address below.
    CResPath::InitRemoteUrl(service->m_resVersion->URL);
    Title(S(kTitleVersionList));
    Waiting(true);
    // The completion captures a bare this, unlike the guarded callbacks elsewhere, because
    // m_Download is a member and is driven by this state's Update. Moving the download to a
    // longer-lived object would call for Guarded. The empty first callback means that no progress
    // is reported for the list.
    m_Download.Download(CResPath::GetVersionList_RemoteUrl(), OnDownload_Progress{},
                        [this](const std::string& url, std::optional<DownloadBytes> bytes, const auto& e,
                               const std::any& p) { OnDownloadCompleted_VersionList(url, bytes, e, p); });
    Title(S(kTitleVersionListSent));
}

// Turns the list into one of four outcomes: an error shown to the player, no update needed, an
// update that starts at once, or a question about its size first.
void CInitState_CheckVer::OnDownloadCompleted_VersionList(const std::string& szUrl,
                                                          const std::optional<DownloadBytes>& bytes,
                                                          const std::optional<std::string>& szError,
                                                          const std::any&) {
    Waiting(false);
    // Missing bytes count as a failure even without an error text; the log then carries the
    // address and an empty second line.
    if (szError || !bytes) {
        TCK::TERRO(strutil::FormatPlaces("{0}\n{1}", {szUrl, szError.value_or("")}));
        Title(S(kTitleVersionListFailed));
        return;
    }
    ABUpdateManager& manager = UpdateManager();
    VersionService* service = Service();
    // Relies on the service and m_resVersion that TryToUpdateRes tested before it requested the
    // list. Init must succeed before the manager is asked below whether an update is needed and
    // how large it is.
    if (!manager.Init(ALUpdateUtils::GetFileText(*bytes), service->m_resVersion->SupportMaxVer)) {
        TCK::TERRO("CInitState_CheckVer: the version list " + strutil::Quote(szUrl) + " holds no line");
        Box(kTitleError, S(kTextVersionListBad), kBtnRetry, EM_FormFlag::Combo_OKOnly,
            Callback(&CInitState_CheckVer::DGUpdate_No));
        return;
    }
    if (!manager.IsNeedUpdateRes()) {
        Title(S(kTitleUpToDate));
        LeaveState();
        return;
    }
    // The question appears only when both conditions hold: the total is above the limit and the
    // network is carrier data. With a limit of 10, a total of 10 starts at once on any network,
    // while 11 starts at once on Wi-Fi and asks on carrier data.
    if (manager.GetUpdateResFileSizeTotal() <= service->m_nUpdateResFileSizeTotalLimit || !IsDataNetwork()) {
        _DGResUpdate_Yes(std::nullopt);
        return;
    }
    Title(S(kTitleCarrierData));
    Box(kTitleCarrierData, strutil::FormatPlaces(S(kFmtCarrierSize), {manager.GetUpdateResFileSize()}), kBtnRetry,
        EM_FormFlag::Combo_OKOnly, Callback(&CInitState_CheckVer::DGResUpdate_Yes),
        Callback(&CInitState_CheckVer::DGUpdate_No));
}

void CInitState_CheckVer::DGResUpdate_Yes(const std::optional<std::string>& obj) { _DGResUpdate_Yes(obj); }

// Writes the start record once for the whole update; the later steps re-enter at StartNextZipStep
// and do not write it again.
void CInitState_CheckVer::_DGResUpdate_Yes(const std::optional<std::string>&) {
    if (VersionService* service = Service()) service->LogPlayerDataWithType("StartDownLoad");
    StartNextZipStep();
}

// One turn of the update loop: download an archive, apply it in OnUpdateRes_CompletedZip, then let
// OnZipStepDone either come back here or finish. Steps run strictly one after another, since the
// next starts only when the previous one has been applied.
void CInitState_CheckVer::StartNextZipStep() {
    Title(S(kTitleDownloading));
    UpdateManager().StartUpdateResZip(
        Guarded([this](float p, std::int64_t total, const std::string& speed) { OnUpdateRes_Progress(p, total, speed); }),
        Guarded([this](const std::string& e, const std::any& o) { OnUpdateRes_CompletedZip(e, o); }));
}

void CInitState_CheckVer::OnUpdateRes_Progress(float fProgress, std::int64_t, const std::string&) {
    Title(S(kTitleDownloading) + " " + Percent(fProgress) + "%");
    Progress("", fProgress);
}

// On success obj must hold the step's version as a std::string. The pointer form of any_cast gives
// null for an empty or differently typed value instead of throwing, so such a completion takes the
// failure path with a text of its own.
void CInitState_CheckVer::OnUpdateRes_CompletedZip(const std::string& szError, const std::any& obj) {
    const std::string* version = std::any_cast<std::string>(&obj);
    if (!szError.empty() || !version) {
        OnZipStepFailed(szError.empty() ? "the step completed without its version" : szError);
        return;
    }
    // Kept in the member so that ZipVersion can still report the step while it is applied and
    // afterwards.
    m_strZipVersion = *version;
    Title(strutil::FormatPlaces(S(kFmtUnpacking), {"0"}));
    Progress("", 0.f);
    // The manager unpacks, prunes the step's deletions and records the
    // version only when the whole step succeeded; a damaged archive reports
    // an error instead, and the next start fetches the step again.
    UpdateManager().ApplyResZipStep(m_strZipVersion, Guarded([this](float p) { OnUnCompressionZipProgress(p); }),
                                    Guarded([this](const std::string& e) { OnZipStepDone(e); }));
}

void CInitState_CheckVer::OnUnCompressionZipProgress(float fProgress) {
    if (fProgress < 0.f) return;  // a failure arrives as the step's error
    Progress("", fProgress);
    Title(strutil::FormatPlaces(S(kFmtUnpacking), {Percent(fProgress)}));
}

// Ends one step. An empty text means that it was applied.
void CInitState_CheckVer::OnZipStepDone(const std::string& szError) {
    if (!szError.empty()) {
        OnZipStepFailed(szError);
        return;
    }
    Progress("", 1.f);
    // Asked afresh after each step, so the loop ends only because a successful step has recorded
    // its version. With two steps outstanding, the first return here starts the second download
    // and the next one reaches the hot start.
    if (UpdateManager().IsNeedUpdateRes()) {
        StartNextZipStep();
        return;
    }
    Title(S(kTitleResDone));
    LeaveState();
}

void CInitState_CheckVer::OnZipStepFailed(const std::string& szError) {
    TCK::LOG("##OnUpdateRes_CompletedZip _szError = " + szError);
    TCK::TERRO("CInitState_CheckVer resource update failed: " + szError);
    // Nothing of the step is recorded either way; a later start with room
    // fetches it again.
    if (UpdateManager().IsStorageShort()) ShowNoStorage();
    else ShowUpdateFailed(kBtnRetry);
}

// Shared by the shipped unpacking and the resource steps, as neither can go on without room.
void CInitState_CheckVer::ShowNoStorage() {
    Box(kTitleError, S(kTextNoStorage), kBtnQuit, EM_FormFlag::Combo_OKOnly,
        Callback(&CInitState_CheckVer::DGUpdate_No));
}

void CInitState_CheckVer::ShowUpdateFailed(int okCaption) {
    const OnComFunc quit = Callback(&CInitState_CheckVer::DGUpdate_No);
    Box(kTitleError, S(kTextUpdateFailed), okCaption, EM_FormFlag::Combo_OKOnly, quit, quit);
}

// ---- hot start and the dialogs' answers -----------------------------------------------

void CInitState_CheckVer::LeaveState() {
    Title(S(kTitleHotStart));
    m_bHotStartBegun = true;
    TCK::TINFO(kHotStartLog);
    // Repeated calls refresh the title, the flag and the log, but the chain starts just once. The
    // manager is never reset, so this also holds if the state is entered again.
    if (m_hotInitManager) return;
    m_hotInitManager = std::make_unique<HotInitManagerSplit>(Guarded([this] { ManagerInitSuc(); }),
                                                             &CAppCore::_StartCoroutine);
    m_hotInitManager->HotInit();
}

void CInitState_CheckVer::ManagerInitSuc() {
    // The local pointer holds the prefab until Instantiate has returned.
    const std::shared_ptr<platform::Prefab> entry = KorrinSplit::LoadAsset(kGameLogicEntryAsset);
    if (!entry) {
        TCK::TERRO(std::string("CInitState_CheckVer: the game logic's entry object ") + kGameLogicEntryAsset +
                   " is missing; the game logic cannot take over");
        return;
    }
    platform::Object::Instantiate(*entry);
}

// Here the base LeaveState runs at last. The title is set before it, while this state is still the
// current one.
void CInitState_CheckVer::LeaveState_Hybrid() {
    TCK::TINFO("CInitState_CheckVer LeaveState_Hybrid");
    Title(S(kTitleHandOver));
    IInitState::LeaveState();
}

void CInitState_CheckVer::DGJumpUpdate(const std::optional<std::string>&) { LeaveState(); }
void CInitState_CheckVer::DGQuit(const std::optional<std::string>&) { platform::Application::Quit(); }
// Has the same effect as DGQuit; the two differ only in name, this one being used where an update
// or an error dialog is declined.
void CInitState_CheckVer::DGUpdate_No(const std::optional<std::string>&) { platform::Application::Quit(); }

// ---- for the game logic ---------------------------------------------------------------

void CInitState_CheckVer::TryToUpdateILDll() { TryToUpdateHybrid(); }

// No connection at all also gives false, so callers that skip their question on false may start a
// download offline and must rely on its error path.
bool CInitState_CheckVer::IsDataNetwork() {
    return platform::Application::InternetReachability() == platform::NetworkReachability::ReachableViaCarrierDataNetwork;
}

void CInitState_CheckVer::_DGUpdateResNetwork_Yes(const std::optional<std::string>& obj) { _DGResUpdate_Yes(obj); }
void CInitState_CheckVer::_DGUpdateResNetwork_No(const std::optional<std::string>& obj) { DGUpdate_No(obj); }

void CInitState_CheckVer::OnUpdateRes_Completed(const std::string& szError, const std::any&) {
    if (!szError.empty()) {
        TCK::LOG("##OnUpdateRes_Completed _szError = " + szError);
        Title(szError);
        return;
    }
    // This path records the version itself, whereas in the step-by-step path the manager does so
    // for each step. It has to happen before LeaveState begins the hot start.
    ABUpdateManager::_LocalResVersion(ABUpdateManager::_RemoteResVersion());
    Title(S(kTitleResDone));
    if (VersionService* service = Service()) service->LogPlayerDataWithType("EndDownLoad");
    LeaveState();
}

// Between samples the previous result is returned unchanged, so the text stays steady however
// often it is asked for. For a 100M package, samples at 0.10 and then 0.12 give a gain of about 2
// MB. The first sample counts everything downloaded so far, because the old mark starts at 0.
std::string CInitState_CheckVer::GetDownloadSpeed(float fProgress) {
    const float now = platform::Time::RealtimeSinceStartup();
    if (now - m_fLastTime >= 1.f) {
        m_fLastTime = now;
        nAppLength = PackageBytes();
        // Clamping keeps the conversion to an unsigned integer defined: -0.2 becomes 0 bytes and
        // 1.3 becomes the whole package.
        const auto downloaded = static_cast<std::uint32_t>(std::clamp(fProgress, 0.f, 1.f) * static_cast<float>(nAppLength));
        // A download that starts over gains nothing until it passes the old mark.
        nAppOffset = downloaded > nLastDownLength ? downloaded - nLastDownLength : 0;
        // The mark follows the download downwards as well. Falling from 50 to 5 bytes gives a gain
        // of 0 instead of an unsigned wrap-around, and going on to 8 then gives 3.
        nLastDownLength = downloaded;
    }
    return ALCommonUtility::ShowLength(nAppOffset, true);
}

// ---- helpers --------------------------------------------------------------------------

ABUpdateManager& CInitState_CheckVer::UpdateManager() {
    // Returns a reference so that callers need no null test; the check has to stand before the
    // dereference.
    ABUpdateManager* manager = ABUpdateManager::Inst();
    TCK::CHECK(manager != nullptr, "CInitState_CheckVer: the core has no update manager");
    return *manager;
}

// Binds a member function to this state and adds the lifetime guard, so a dialog answered after
// the state is gone calls nothing.
OnComFunc CInitState_CheckVer::Callback(void (CInitState_CheckVer::*member)(const std::optional<std::string>&)) {
    return Guarded([this, member](const std::optional<std::string>& obj) { (this->*member)(obj); });
}

// The channel itself serves as the version service. Without a channel the result is null, which
// callers test before use.
VersionService* CInitState_CheckVer::Service() { return BaseChannel_HybridPre::Inst(); }

std::uint32_t CInitState_CheckVer::PackageBytes() {
    VersionService* service = Service();
    if (!service || !service->m_apkVersion) return 0;
    // The number before "M", read without the locale; a size that does not
    // read as one counts as unknown.
    const std::string& text = service->m_apkVersion->FileSize;
    // Without an "M", find returns npos and substr keeps the whole text, so "35.5M" and "35.5"
    // both give "35.5".
    const std::string_view number = std::string_view(text).substr(0, text.find('M'));
    double megabytes = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), megabytes);
    // The whole text before the "M" must be a number: "35 M" fails on the space and an empty text
    // fails too. The negated comparison also rejects NaN. The upper bound keeps the result within
    // 32 bits: 4095 megabytes are 4293918720 bytes, while 4096 would be one more than the type can
    // hold.
    if (ec != std::errc{} || end != number.data() + number.size() || !(megabytes >= 0) || megabytes > 4095) return 0;
    // For example, "1.5M" gives 1572864 bytes.
    return static_cast<std::uint32_t>(megabytes * 1024 * 1024);
}

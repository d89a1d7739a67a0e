/*
 * Drives start-up from the scene's core component. Awake publishes the instance and its settings
 * seams, then maps the application id; Start checks storage, makes the folders, enters the first
 * state and launches the network wait. Update steps the current state and moves to the next slot
 * once that state has left and the review-mode fetch has ended. If storage or the folders fail,
 * Start returns early behind a fatal dialog and Update stays idle.
 */
#include "startup/CAppCore.h"

#include <array>
#include <exception>
#include <utility>

#include "channel/CommonSDK.h"
#include "foundation/SingleInstance.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/MoviePlayer.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "splash/CUISplash.h"
#include "startup/AppIdTable.h"
#include "channel/CConfigSplit.h"
#include "startup/CInitState_CheckVer.h"
#include "startup/CInitState_Logo.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/ABUpdateManager.h"
#include "bundle/ABLoadResource.h"
#include "foundation/AppPath.h"
#include "foundation/StartupSeams.h"

CAppCore* CAppCore::m_Ins = nullptr;

namespace {

constexpr int kTargetFrameRate = 30;
constexpr int kMovieEndOfFrames = 4;
constexpr const char* kOpeningMovie = "kaichang.mp4";

// Static strings of the start-up dialogs.
constexpr int kStrTitleTip = 3;
constexpr int kStrStorageFatal = 25;
constexpr int kStrQuit = 22;

CAppCore& Require() {
    TCK::CHECK(CAppCore::Inst() != nullptr, "CAppCore instance missing");
    return *CAppCore::Inst();
}

// The settings the layer below reads through its seam; none once the core is gone.
std::optional<AppCoreSettings> InstanceSettings() {
    // Read afresh on each call, so the values InitChannelAll changes after the seam is registered
    // are seen.
    const CAppCore* core = CAppCore::Inst();
    if (!core) return std::nullopt;
    return AppCoreSettings{core->_Channel, core->_Channel_Pay, core->_LANGUAGE_, core->_FONTSIZEOFFSET_,
                           core->bInitChannelAll()};
}

}  // namespace

// --- creation, start, destruction ------------------------------------------------

void CAppCore::Awake() {
    // Must come first: both seam functions below read through Inst() and would find no core.
    m_Ins = this;
    StartupSeams::SetAppCore(&InstanceSettings);
    // Unlike the copied values of the other seam, this hands out the live core as its settings
    // base, or null without a core.
    StartupSeams::SetCoreSettings([]() -> CAppCoreSettings* { return CAppCore::Inst(); });
    platform::Object::DontDestroyOnLoad(this);
    // Zip entry names without the UTF-8 flag are read as code page 437 by the
    // zip library already, so there is no default to set here.
    platform::Screen::SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    TCFC::Set_EmIssuArea(_Area_);
    InitGameCompoent();
    InitChannelAll();
}

void CAppCore::InitGameCompoent() {
    // Each call adds both components without looking for existing ones, so a second call leaves
    // the object with two of each.
    GetGameObject()->AddComponent<ABLoadResource>();
    GetGameObject()->AddComponent<ABUpdateManager>();
}

void CAppCore::Start() {
    LogChannel("");
    platform::Screen::SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    platform::Time::SetTargetFrameRate(kTargetFrameRate);
    if (!CommonSDK::ExistSDCard()) {
        ShowStorageFatal();
        return;
    }
    if (!InitDir()) return;
    InitGameState();
    // Opens the gate in Update, so it follows InitGameState: stepping before the table is filled
    // would hit an empty slot.
    m_bInitSuc = true;

    CConfigSplit::Inst().TryLoadConfig_Common();
    OnStartCoroutine(WaitForNet());
}

void CAppCore::OnDestroy() { ReleaseSingleInstance(m_Ins, this, "CAppCore"); }

// --- application id --------------------------------------------------------------

void CAppCore::LogChannel(const std::string& text) const {
    TCK::TINFO("CAppCore InitChannelAll " + text + " _Channel=" + emPlatformTypeName(_Channel) +
               " _Channel_Pay=" + emPlatformTypeName(_Channel_Pay) + " _LANGUAGE_=" +
               std::string(EM_LanguageName(_LANGUAGE_)));
}

void CAppCore::InitChannelAll() {
    const std::string appId = platform::Application::Identifier();
    LogChannel(appId);
    if (const ST_AppIdChannel* row = FindAppIdChannel(appId)) {
        // Each empty field leaves the scene's value alone. For example, "com.quill.gest.kr" sets
        // ZEVXM, pay channel ZEVXM_KR and Korean, while "com.vemmo.plo" is found but changes
        // nothing.
        if (row->channel) _Channel = *row->channel;
        if (row->channelPay) _Channel_Pay = *row->channelPay;
        if (row->language) _LANGUAGE_ = *row->language;
    } else {
        LogChannel(appId);
    }
    LogChannel(appId);
    // Set whether or not a row was found, so code waiting for the mapping also goes on with an
    // unlisted id.
    m_bInitChannelAll = true;
}

// --- storage ------------------------------------------------------------------------

bool CAppCore::InitDir() {
    try {
        const std::array<std::pair<std::string, const char*>, 3> folders{{
            {AppPath::AssetbundleLocal(), "AppPath.AssetbundleLocal"},
            {AppPath::LogPath(), "AppPath.LogPath"},
            {AppPath::ConfigPath(), "AppPath.ConfigPath"},
        }};
        for (const auto& [path, name] : folders) {
            if (!XTFile::ExistDirectory(path)) XTFile::CreateDirectory(path);
        }
        // A folder still missing after the first pass is only logged and the result stays true; it
        // takes an exception to end start-up here.
        for (const auto& [path, name] : folders) {
            if (!XTFile::ExistDirectory(path)) TCK::LOG(std::string("####CAppCore ") + name + "#### Non-Exist");
        }
        return true;
    } catch (const std::exception& e) {
        platform::Console::LogWarning(e.what());
        platform::Console::LogWarning("Application.dataPath=" + platform::Application::DataPath());
        platform::Console::LogWarning("Application.persistentDataPath=" + platform::Application::PersistentDataPath());
        ShowStorageFatal();
        return false;
    }
}

void CAppCore::ShowStorageFatal() { ShowFatal(kStrStorageFatal, false); }

CUISplash& CAppCore::Splash() {
    CUISplash* splash = CUISplash::Inst();
    TCK::CHECK(splash != nullptr, "CUISplash instance missing");
    return *splash;
}

std::string CAppCore::StaticString(int id) { return CTBLInfo_BaseStatic::Inst().GetString(id); }

void CAppCore::ShowFatal(int textId, bool quitOnCancel) {
    const OnComFunc quit = [this](const std::optional<std::string>& obj) { ForceQuit(obj); };
    // The confirm button always gets the quit handler. The cancel handler is the same one with
    // quitOnCancel and an empty function without it, as in the storage dialog.
    Splash().MessageBox(StaticString(kStrTitleTip), StaticString(textId), StaticString(kStrQuit),
                       EM_FormFlag::Combo_OKOnly, quit, quitOnCancel ? quit : OnComFunc{});
}

void CAppCore::ForceQuit(const std::optional<std::string>&) {
    platform::Console::Log("ForceQuit");
    platform::Application::Quit();
}

// --- state table ------------------------------------------------------------------

void CAppCore::InitGameState() {
    // Slots 2 to 4 stay null until the game logic fills them through SetIInitState.
    m_arrInitState = {};
    m_arrInitState[static_cast<int>(EM_GameState::emState_Logo)] = std::make_shared<CInitState_Logo>();
    m_arrInitState[static_cast<int>(EM_GameState::emState_CheckVer)] = std::make_shared<CInitState_CheckVer>();
    // The first state is entered by hand, because Advance enters only the states that come after
    // it.
    Slot(m_emCurState).EnterState();
}

IInitState* CAppCore::GetInitState(EM_GameState state) const {
    const int index = static_cast<int>(state);
    // Advance asks for the current number plus one, so from state 4 it asks for 5; the range check
    // turns that into null instead of reading past the array.
    if (index < 0 || index >= kStateSlots) return nullptr;
    return m_arrInitState[index].get();
}

IInitState& CAppCore::Slot(EM_GameState state) const {
    IInitState* slot = GetInitState(state);
    // Update asks every frame: the message is built only for an empty slot.
    if (!slot) TCK::CHECK(false, std::string("CAppCore no state in slot ") + EM_GameStateName(state));
    return *slot;
}

void CAppCore::SetIInitState(EM_GameState state, std::shared_ptr<IInitState> initState) {
    const int index = static_cast<int>(state);
    TCK::CHECK(index >= 0 && index < kStateSlots, std::string("CAppCore no slot for ") + EM_GameStateName(state));
    // Releases the table's hold on the state that was in the slot. Replacing the current slot does
    // not enter the new state; the caller has to see to that.
    m_arrInitState[index] = std::move(initState);
}

void CAppCore::Update() {
    if (!m_bInitSuc) return;
    // An exception from a state is logged and goes no further, so whichever state is current then
    // is stepped again next frame.
    try {
        // Only a reference is held during the step, so the slot must keep its pointer until the
        // step returns.
        IInitState& state = Slot(m_emCurState);
        // A state that has left keeps getting Update until the review-mode fetch ends. The flag is
        // never cleared again, so it holds back the step out of the logo state and none after
        // that.
        if (state.IsLeave() && m_bAtuditModeFileOver) {
            Advance();
        } else {
            state.Update();
        }
    } catch (const std::exception& e) {
        TCK::TERRO(e.what());
    }
}

void CAppCore::Advance() {
    const auto next = static_cast<EM_GameState>(static_cast<int>(m_emCurState) + 1);
    // The game logic is expected to fill its slots before state 1 ends; a
    // left state with nothing after it stays current rather than stepping
    // into an empty slot, and says so once.
    if (GetInitState(next) == nullptr) {
        // While stuck, Advance runs again every frame; remembering the reported state keeps the
        // log to one entry. The slot is looked up anew each time, so a state filled in later is
        // entered on the next frame.
        if (m_emNoNextReported != m_emCurState) {
            m_emNoNextReported = m_emCurState;
            TCK::TERRO(std::string("CAppCore no state after ") + EM_GameStateName(m_emCurState));
        }
        return;
    }
    // Switched before EnterState, so code called from there already reads the new state from
    // CurState.
    m_emCurState = next;
    Slot(m_emCurState).EnterState();
}

void CAppCore::LeaveState_Hybrid() {
    // The cast gives null for an empty slot as well as for another kind of state, so a call at the
    // wrong time does nothing.
    if (auto* checkVer = dynamic_cast<CInitState_CheckVer*>(GetInitState(m_emCurState))) checkVer->LeaveState_Hybrid();
}

void CAppCore::StartDemo() {
    if (m_emCurState != EM_GameState::emState_CheckVer) return;
    // The current state does not change here. Update moves on to slot 2 through Advance once
    // IsLeave is true.
    Slot(EM_GameState::emState_CheckVer).LeaveState();
}

void CAppCore::StartLogin() {
    if (m_emCurState != EM_GameState::emState_CheckVer) return;
    // Both slots are taken first, so an empty login slot changes nothing.
    IInitState& checkVer = Slot(EM_GameState::emState_CheckVer);
    IInitState& login = Slot(EM_GameState::emState_Login);
    checkVer.LeaveState();
    // Goes straight from state 1 to state 3. Left to Advance, the departure from state 1 would
    // lead into the demo slot.
    m_emCurState = EM_GameState::emState_Login;
    login.EnterState();
}

void CAppCore::ForceLoginStateWithOutEnter() {
    if (m_emCurState != EM_GameState::emState_Demo) return;
    IInitState& login = Slot(EM_GameState::emState_Login);
    m_emCurState = EM_GameState::emState_Login;
    // Only the step is set: neither the demo's LeaveState nor the login's EnterState runs, so
    // whatever they do does not happen on this path.
    login.m_emStateStep = IInitState::EM_StateStep::emStateStep_Enter;
}

void CAppCore::QuitDemo() {
    if (m_emCurState != EM_GameState::emState_Demo) return;
    Slot(EM_GameState::emState_Demo).LeaveState();
}

// --- routines and the opening movie --------------------------------------------------

platform::Coroutine CAppCore::OnStartCoroutine(platform::Routine routine) { return StartCoroutine(std::move(routine)); }

void CAppCore::OnStopCoroutine(const platform::Coroutine& routine) { StopCoroutine(routine); }

void CAppCore::PlayMovie(OnPlayMovieFinish dlgFinish) {
    // Stopping an earlier movie routine that still waits also drops its dlgFinish; only the latest
    // caller is told. On the first call the handle is a default one.
    StopCoroutine(m_coMovie);
    m_coMovie = StartCoroutine(CoPlayMovie(std::move(dlgFinish)));
}

platform::Routine CAppCore::CoPlayMovie(OnPlayMovieFinish dlgFinish) {
    platform::Handheld::PlayFullScreenMovie(kOpeningMovie, platform::Color::Black(),
                                            platform::FullScreenMovieControlMode::CancelOnInput);
    // Counts frames, not the movie's running time. The callback is owned by the routine, so it
    // outlives the PlayMovie call.
    for (int i = 0; i < kMovieEndOfFrames; ++i) co_yield platform::WaitForEndOfFrame{};
    if (dlgFinish) dlgFinish();
}

// --- static reads ---------------------------------------------------------------------

std::string CAppCore::NOTICEURL() { return Require()._NOTICEURL_; }
std::string CAppCore::UPDATEINIURL() { return Require()._UPDATEINIURL_; }
std::string CAppCore::REGISTURL() { return Require()._REGISTURL; }
bool CAppCore::PUBLISHAPP() { return Require()._PUBLISH_; }
std::string CAppCore::WebServiceURL() { return Require()._WebServiceURL_; }

emPlatformType CAppCore::Channel() { return StartupSeams::Channel(); }
emPlatformType CAppCore::ChannelPay() { return StartupSeams::ChannelPay(); }

std::optional<std::string> CAppCore::APPVERSION() {
    if (!m_Ins) return std::nullopt;
    return m_Ins->_APPVERTION_;
}

// Answers false without a core instead of failing the CHECK as the address reads above do.
bool CAppCore::IsInDemo() { return m_Ins && m_Ins->IsDemo(); }

platform::Coroutine CAppCore::_StartCoroutine(platform::Routine routine, platform::LifetimeToken owner) {
    return Require().StartCoroutine(std::move(routine), std::move(owner));
}

void CAppCore::_StopCoroutine(const platform::Coroutine& routine) { Require().OnStopCoroutine(routine); }

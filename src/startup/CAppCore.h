#pragma once
// CAppCore: the application core, the one start-up component the engine
// creates from the scene and drives. It holds the build settings, maps the
// installed application id to a channel, checks storage and makes the
// working folders, owns the start-up state table and steps it each frame,
// and resolves the version-server addresses and the review mode before
// state 1 may start. Its build settings are CAppCoreSettings
// (foundation/CAppCoreSettings.h).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/CAppCoreSettings.h"
#include "platform/Coroutine.h"
#include "platform/GameObject.h"
#include "hotload/IGameLogicContract.h"
#include "platform/Routine.h"
#include "hotload/IInitState.h"
#include "foundation/OnComFunc.h"
#include "foundation/emPlatformType.h"
#include "foundation/EM_Language.h"

class CUISplash;

class CAppCore final : public platform::Component, public CAppCoreSettings, public IStartupStateTable {
public:
    // Result of the address lookup.
    enum class EMGetUrl : std::int32_t { NetError = 0, Limit = 1, Suc = 2 };
    using OnGet_URL = std::function<void(EMGetUrl emError, const std::optional<std::string>& strUrl_Ver,
                                         const std::optional<std::string>& strUrl_Notice)>;
    using OnPlayMovieFinish = std::function<void()>;

    // Slots of the state table: states 0 to 4.
    static constexpr int kStateSlots = 5;

    CAppCore() = default;
    explicit CAppCore(const CAppCoreSettings& settings) : CAppCoreSettings(settings) {}

    // The single instance; null while none exists.
    static CAppCore* Inst() { return m_Ins; }
    // Forgets the instance.
    static void _Destroy() { m_Ins = nullptr; }

    // --- state table and the game logic's switches ------------------------------
    EM_GameState CurState() const override { return m_emCurState; }
    // The state in a slot; null for an empty slot or a number without one.
    IInitState* GetInitState(EM_GameState state) const;
    // Replaces slot `state`; no checks (the game logic fills 2 to 4).
    void SetIInitState(EM_GameState state, std::shared_ptr<IInitState> initState) override;
    // Ends state 1 when it is the current one; otherwise nothing.
    void LeaveState_Hybrid() override;
    // Only in emState_CheckVer: slot 1 leaves.
    void StartDemo() override;
    // Only in emState_CheckVer: slot 1 leaves, then state 3 is current and entered.
    void StartLogin() override;
    // Only in emState_Demo: state 3 is current with its step at Enter, not entered.
    void ForceLoginStateWithOutEnter() override;
    // Only in emState_Demo: slot 2 leaves.
    void QuitDemo() override;
    bool IsDemo() const override { return m_emCurState == EM_GameState::emState_Demo; }
    // The application-id mapping has run (the splash waits for it).
    bool bInitChannelAll() const { return m_bInitChannelAll; }
    void SetbInitChannelAll(bool value) { m_bInitChannelAll = value; }
    // The review-mode fetch has ended, in any way.
    bool AtuditModeFileOver() const { return m_bAtuditModeFileOver; }
    // The per-frame step runs (start-up got past storage and folders).
    bool InitSuc() const { return m_bInitSuc; }
    // Adds an update manager to the core's object (the core adds its own at creation).
    void InitGameCompoent();

    // --- routines, movie, quitting ----------------------------------------------
    platform::Coroutine OnStartCoroutine(platform::Routine routine);
    void OnStopCoroutine(const platform::Coroutine& routine);
    // Plays "kaichang.mp4"; dlgFinish runs four ends-of-frame later.
    void PlayMovie(OnPlayMovieFinish dlgFinish);
    // Button callback of the fatal dialogs: logs "ForceQuit" and quits.
    void ForceQuit(const std::optional<std::string>& obj);

    // --- network wait, address lookup, review mode --------------------------------
    platform::Routine WaitForNet();
    // No-network dialog answer: waits again.
    void OnNetNotReachable(const std::optional<std::string>& obj);
    // For the game logic: the agreement was accepted; tells the channel, waits again.
    void OnAgreement(const std::optional<std::string>& obj);
    void URLConnect();
    // With _URLFROMWEB_ starts the lookup (a second one while one runs fails
    // the CHECK); without it calls dlg(Suc, none, none) at once.
    void GetURL(OnGet_URL dlg);
    void OnUrlGet(EMGetUrl emError, const std::optional<std::string>& strUrl_Ver,
                  const std::optional<std::string>& strUrl_Notice);
    // Calls `callback` exactly once: none on success, else the error text.
    platform::Routine DownLoadAtuditModeFile(OnComFunc callback);
    void dgDownLoadAtuditModeFileOver(const std::optional<std::string>& obj);


    // --- static reads through the instance ------------------------------------------
    // These need a core (a missing one fails the CHECK), except APPVERSION,
    // which is none without one, and Channel/ChannelPay, which read the core's
    // settings seam (GF without a core).
    static std::string NOTICEURL();
    static std::string UPDATEINIURL();
    static std::string REGISTURL();
    static bool PUBLISHAPP();
    static std::string WebServiceURL();
    static emPlatformType Channel();
    static emPlatformType ChannelPay();
    static std::optional<std::string> APPVERSION();
    static bool IsInDemo();
    // Run or stop a routine on the core's object (fails the CHECK without a
    // core). `owner` is the token of the object whose member the routine is:
    // the routine stops, unresumed, once that object is gone.
    static platform::Coroutine _StartCoroutine(platform::Routine routine, platform::LifetimeToken owner);
    static void _StopCoroutine(const platform::Coroutine& routine);

    // The application-id mapping: sets channel, pay channel and language
    // from the table, then bInitChannelAll.
    void InitChannelAll();
    // The channel log line with `text`.
    void LogChannel(const std::string& text) const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool InitDir();
    void InitGameState();
    // The state in a slot; an empty slot fails the CHECK.
    IInitState& Slot(EM_GameState state) const;
    // Enters the next slot, or stays when there is none.
    void Advance();
    // The start-up screen (a missing one fails the CHECK) and its texts.
    static CUISplash& Splash();
    static std::string StaticString(int id);
    void ShowStorageFatal();
    // The fatal message box: title 3, text `textId`, button 22, quitting.
    void ShowFatal(int textId, bool quitOnCancel);
    platform::Routine CoGetURL(OnGet_URL dlg);
    std::string AddressServiceUrl() const;
    // MD5 of package name, platform number, parameter and the signing constant, joined by ".".
    static std::string AddressSignature(const std::string& packageName, int platform, const std::string& onlyParam);
    platform::Routine CoPlayMovie(OnPlayMovieFinish dlgFinish);

    static CAppCore* m_Ins;

    EM_GameState m_emCurState = EM_GameState::emState_Logo;
    std::array<std::shared_ptr<IInitState>, kStateSlots> m_arrInitState;
    bool m_bInitSuc = false;
    bool m_bAtuditModeFileOver = false;
    bool m_bInitChannelAll = false;
    EM_GameState m_emNoNextReported = EM_GameState::emState_End;
    std::optional<platform::Coroutine> m_itCoUrl;
    platform::Coroutine m_coMovie;
};

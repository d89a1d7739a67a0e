/*
 * Runs the opening sequence of the start-up screen as coroutines and forwards calls from the game
 * to the screen's dialogs. Awake starts WaitAppCore, which polls for the channel and then plays
 * the brand or the ordinary splash. StartShow starts Play, which loads the background, waits for
 * the splash, shows the second logo and the loading bar, loads the login images and runs the
 * stored callback. The two chains meet in m_emChannel and m_bSplashRoutineOver, so either may
 * start first. Missing pictures or splash objects are logged and passed over.
 */
#include "splash/CUISplash.h"

#include <utility>

#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/Object.h"
#include "platform/WebRequest.h"
#include "splash/CAppGameTexture.h"
#include "platform/TextEncoding.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/CUIWaiting_Static.h"
#include "splash/SplashRefs.h"
#include "splash/SplashScreenBuilder.h"
#include "splash/Config_HybridPre.h"
#include "ui/UITexture.h"
#include "foundation/CResPath.h"
#include "foundation/StartupSeams.h"

namespace {

// Stays empty until the core settings exist and their channel has been mapped; WaitAppCore asks
// again while it is empty.
std::optional<emPlatformType> AppCoreChannel() {
    const std::optional<AppCoreSettings> core = StartupSeams::AppCore();
    if (!core || !core->channelMapped) return std::nullopt;
    return core->channel;
}

// The function-local static is created on first use, so a source can be set without depending on
// the order of static initialisation.
CUISplash::CoreChannelSource& CoreChannelSourceSlot() {
    static CUISplash::CoreChannelSource source;
    return source;
}

// A source that is set replaces the default entirely: when it returns nothing, AppCoreChannel is
// not tried.
std::optional<emPlatformType> CoreChannel() {
    const auto& source = CoreChannelSourceSlot();
    return source ? source() : AppCoreChannel();
}

// False for a missing widget as well as for one without a texture, so callers that must tell these
// apart also test expired().
bool HasTexture(const std::weak_ptr<ui::UITexture>& ref) {
    const auto texture = ref.lock();
    return texture && texture->HasTexture();
}

// The dialog a façade call needs; a screen without it is logged, not fatal.
template <class Dialog>
Dialog* DialogOf(const char* name) {
    Dialog* dialog = Dialog::Inst();
    if (!dialog) TCK::TERRO(std::string("CUISplash: no ") + name + " on the start-up screen");
    return dialog;
}

void WarnGoingOn(std::string_view what) {
    platform::Console::LogWarning("CUISplash: " + std::string(what) + "; the start-up goes on without it");
}

}  // namespace

CUISplash* CUISplash::Inst() {
    if (!m_inst) m_inst = platform::Object::FindObjectOfType<CUISplash>();
    return m_inst;
}

// Drops the static pointer and leaves the object alone; the next Inst call searches the scenes
// again.
void CUISplash::_Destroy() { m_inst = nullptr; }

CUISplash* CUISplash::CreateScreen(platform::GameObject* parent, std::shared_ptr<platform::Font> font) {
    return BuildSplashScreen(parent, std::move(font));
}

void CUISplash::SetCoreChannelSource(CoreChannelSource source) { CoreChannelSourceSlot() = std::move(source); }

// Two callers must agree on this answer: WaitAppCoreOver picks the routine to play, and Play picks
// the flag that routine sets. A channel not listed gets the ordinary splash.
bool CUISplash::IsBrandSplashChannel(emPlatformType channel) {
    switch (channel) {
        case emPlatformType::GF:
        case emPlatformType::ZEVXM:
        case emPlatformType::ZEVXM_I:
        case emPlatformType::ZEVNA:
        case emPlatformType::ZEVNA_I:
        case emPlatformType::ZUVEZ:
            return true;
        default:
            return false;
    }
}

void CUISplash::Awake() {
    if (!m_inst) m_inst = this;
    for (const auto& object : m_goActives) splash_refs::SetActive(object, true);
    // Just these three widgets are demanded. The splash objects may be missing and are tested by
    // the routines that use them.
    TCK::CHECK(!m_textureSplash.expired() && !m_textureEF.expired() && !m_textureLoading.expired(),
               "CUISplash: the splash, second logo and loading texture widgets must be set");
    StartCoroutine(WaitAppCore());
}

void CUISplash::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CUISplash");
}

// Polls without a time limit, and Play cannot get past its splash wait until a channel has arrived
// here.
platform::Routine CUISplash::WaitAppCore() {
    while (true) {
        if (const auto channel = CoreChannel()) {
            WaitAppCoreOver(*channel);
            co_return;
        }
        co_yield nullptr;
    }
}

void CUISplash::WaitAppCoreOver(emPlatformType channel) {
    // Stored before the routine starts, because Play waits for this member and then dereferences
    // it to choose which flag to test.
    m_emChannel = channel;
    StartCoroutine(IsBrandSplashChannel(channel) ? PlayZEVSplash() : PlaySplash());
}

// Waits and nested routines are made as named locals before they are
// yielded: GCC 12 destroys some temporaries of a co_yield expression twice
// (a braced wait, a lambda holding copies).

platform::Routine CUISplash::PlaySplash() {
    if (g_Splash.expired()) {
        // m_bSplash stays false here: the end of the routine lets Play continue, and the false
        // flag makes it log that no splash was shown.
        m_bSplashRoutineOver = true;
        WarnGoingOn("the screen has no splash object");
        co_return;
    }
    platform::Routine loadSplash = CoLoadGameTexture_WWW(m_textureSplash, std::string(SplashPath()));
    co_yield std::move(loadSplash);
    // Switched on once the load has ended, so the picture is in place when the object appears. A
    // failed load ends too, and the object is then shown without the new picture.
    splash_refs::SetActive(g_Splash, true);
    // Loaded while the splash is already on screen, so the load time adds to m_fSplashTime: a load
    // of 1 second and a splash time of 2 keep the splash up for about 3 seconds.
    if (!m_textureEF.expired() && !HasTexture(m_textureEF)) {
        platform::Routine loadEF = CoLoadGameTexture_WWW(m_textureEF, std::string(EFPath()));
        co_yield std::move(loadEF);
    }
    co_yield platform::WaitForSeconds{m_fSplashTime};
    // The second logo's load has ended by now; a failed one counts as done.
    if (!m_textureEF.expired() && !HasTexture(m_textureEF)) WarnGoingOn(std::string(EFPath()) + " did not load");
    splash_refs::SetActive(g_Splash, false);
    m_bSplash = true;
    m_bSplashRoutineOver = true;
}

platform::Routine CUISplash::PlayZEVSplash() {
    if (m_goZEVSplash.expired()) {
        m_bSplashRoutineOver = true;
        WarnGoingOn("the screen has no brand splash object");
        co_return;
    }
    platform::Routine loadSplash = CoLoadGameTexture_WWW(m_textureZEVSplash, std::string(ZEVSplashPath()));
    co_yield std::move(loadSplash);
    splash_refs::SetActive(m_goZEVSplash, true);
    // The brand splash has no fixed duration; it counts as shown once AtuditModeFileOver is true.
    // Its object stays on, so the picture remains until Play hides it.
    const platform::WaitUntil reviewModeKnown{[] { return Config_HybridPre::Inst().AtuditModeFileOver; }};
    co_yield reviewModeKnown;
    m_bZEVSplash = true;
    m_bSplashRoutineOver = true;
}

// Meant to be called once per start-up: each call starts another Play, and all of them would share
// the one stored callback.
void CUISplash::StartShow(OnComFunc dg) {
    m_dgPlayOver = std::move(dg);
    StartCoroutine(Play());
}

platform::Routine CUISplash::Play() {
    co_yield platform::WaitForEndOfFrame{};
    // A texture the widget already carries is kept and nothing is loaded.
    if (!m_textureLoading.expired() && !HasTexture(m_textureLoading)) {
        platform::Routine loadBG = CoLoadGameTexture_WWW(m_textureLoading, std::string(LoadingBGPath()));
        co_yield std::move(loadBG);
    }
    // A splash routine that ended without its flag (its object is missing)
    // counts as shown, so the start-up does not wait for it for ever.
    const platform::WaitUntil splashShown{[this] { return m_emChannel && m_bSplashRoutineOver; }};
    // The channel is part of the condition because the next line dereferences m_emChannel.
    co_yield splashShown;
    // Tests the flag of the routine that ran: m_bZEVSplash for a brand channel, m_bSplash for the
    // others.
    if (!(IsBrandSplashChannel(*m_emChannel) ? m_bZEVSplash : m_bSplash)) WarnGoingOn("the splash was not shown");
    // PlayZEVSplash leaves its object on, so it is hidden here; PlaySplash hides its own.
    splash_refs::SetActive(m_goZEVSplash, false);
    // PlaySplash loads this texture but PlayZEVSplash does not, so on a brand channel the second
    // logo appears only if its widget has a texture from elsewhere.
    if (!g_ef.expired() && HasTexture(m_textureEF)) {
        splash_refs::SetActive(g_ef, true);
        co_yield platform::WaitForSeconds{m_fEFTime};
        if (!m_textureLoading.expired() && !HasTexture(m_textureLoading)) {
            WarnGoingOn(std::string(LoadingBGPath()) + " did not load");
        }
        splash_refs::SetActive(g_ef, false);
    }
    if (auto* loading = DialogOf<CUILoading_Static>("CUILoading_Static")) loading->SetVisible(true);

    // LoadLoginTexture is called while the arguments are evaluated, so WaitLoginImage merely waits
    // for a load already begun. The logo's load is requested after the background's wait has
    // ended, so the two run one after the other.
    platform::Routine waitBG = WaitLoginImage(
        [] { return CAppGameTexture::Inst()->LoadLoginBG(); },
        CAppGameTexture::Inst()->LoadLoginTexture(std::string(LoginBGPath()), EM_GameTexture::LoginBG),
        std::string(LoginBGPath()));
    co_yield std::move(waitBG);
    platform::Routine waitLogo = WaitLoginImage(
        [] { return CAppGameTexture::Inst()->LoadLoginLogo(); },
        CAppGameTexture::Inst()->LoadLoginTexture(std::string(LoginLogoPath()), EM_GameTexture::LoginLogo),
        std::string(LoginLogoPath()));
    co_yield std::move(waitLogo);
    // Reached when both login images have loaded or failed. The copy keeps the function alive if
    // the callback calls StartShow and replaces the member.
    if (const OnComFunc dg = m_dgPlayOver) dg(std::nullopt);
}

// `over` reports success and `loading` reports the end of the load, so the wait stops at whichever
// comes first. The parameters are taken by value because the coroutine outlives the call, and
// references to the caller's temporaries would dangle.
platform::Routine CUISplash::WaitLoginImage(std::function<bool()> over, platform::Coroutine loading,
                                            std::string file) {
    const platform::WaitUntil loaded{[over, loading] { return over() || !loading.IsRunning(); }};
    co_yield loaded;
    // A failed load ends its routine without the flag: go on without the image.
    if (!over()) WarnGoingOn(file + " did not load");
}

platform::Routine CUISplash::CoLoadGameTexture_WWW(std::weak_ptr<ui::UITexture> ui, std::string strPathFile) {
    // A std::exception from the path, the request or the decoding is logged and the routine ends
    // normally, so the routine waiting on it continues. Callers learn of a failure by testing
    // HasTexture.
    try {
        const std::string address = CResPath::GetStream_LocalPath(strPathFile);
        auto request = platform::WebRequest::GetLocal(address);
        co_yield request->Send();
        platform::Console::Log("CoLoadSplash_WWW:" + address);
        auto texture = CAppGameTexture::DecodeTexture(*request, strPathFile);
        if (!texture) co_return;
        // The widget is held weakly across the request; if it has gone by now, the decoded texture
        // is dropped.
        if (const auto widget = ui.lock()) widget->SetMainTexture(std::move(texture));
        platform::Console::Log("CoLoadSplash_WWW:Suc");
    } catch (const std::exception& e) {
        platform::Console::LogError(std::string("CoLoadSplash_WWW: ") + e.what());
    }
}

// This and the forwarders below look up their dialog on each call and do not depend on how far
// Play has come. A missing dialog is logged by DialogOf and the call does nothing more.
void CUISplash::SetTitle(const std::string& text) {
    if (auto* loading = DialogOf<CUILoading_Static>("CUILoading_Static")) loading->SetTitle(text);
}

void CUISplash::SetWaitTitle(const std::string& text) {
    if (auto* waiting = DialogOf<CUIWaiting_Static>("CUIWaiting_Static")) waiting->SetTitle(text);
}

void CUISplash::SetDetail(const std::string& text) {
    if (auto* loading = DialogOf<CUILoading_Static>("CUILoading_Static")) loading->SetDetail(text);
}

void CUISplash::SetProgress(const std::string& strValue, float fValue) {
    // While this holds, the bar keeps its last text, value and visibility.
    if (splash_refs::ReviewModeQuiet()) return;
    auto* loading = DialogOf<CUILoading_Static>("CUILoading_Static");
    if (!loading) return;
    loading->SetDetail(strValue);
    loading->SetPercent(fValue);
    // Switches the bar's object alone: 0 hides it and 0.01 shows it, while the detail text set
    // above is not switched.
    loading->ShowProgress(fValue > 0.f);
}

void CUISplash::SetWaiting(bool bWaiting) {
    if (auto* waiting = DialogOf<CUIWaiting_Static>("CUIWaiting_Static")) waiting->SetVisible(bWaiting);
}

void CUISplash::ShowLP(bool bShow) {
    if (auto* loading = DialogOf<CUILoading_Static>("CUILoading_Static")) loading->ShowLP(bShow);
}

void CUISplash::MessageBox(const std::string& strTitle, const std::string& strDesc, const std::string& strBtnOK,
                           EM_FormFlag nForm, OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel,
                           const std::string& strBtnCancel) {
    // Without a box the callbacks are dropped unrun, so the caller gets no answer.
    if (auto* box = DialogOf<CUIMsgBox_Static>("CUIMsgBox_Static")) {
        box->Show(strTitle, strDesc, strBtnOK, nForm, std::move(dgOnBtnOK), std::move(dgOnBtnCancel), strBtnCancel);
    }
}

void CUISplash::ShowReadAgreement(OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel) {
    const auto dialog = m_cUIReadAgreement.lock();
    if (!dialog) {
        TCK::TERRO("CUISplash: no CUIReadAgreement on the start-up screen");
        return;
    }
    // Activated before it is filled: the first activation wakes the dialog, which binds its
    // buttons, and Show then resets the scroll view of an active dialog.
    dialog->SetVisible(true);
    dialog->Show(std::move(dgOnBtnOK), std::move(dgOnBtnCancel));
}

void CUISplash::ShowReadAgreementSub(const std::string& strTitle, const std::string& strDesc) {
    platform::Console::Log(std::to_string(encoding::Utf16Length(strDesc)));
    const auto page = m_cUIReadAgreementSub.lock();
    if (!page) {
        TCK::TERRO("CUISplash: no CUIReadAgreementSub on the start-up screen");
        return;
    }
    // The same order as for the dialog: the page is active before SetContent puts its scroll view
    // back to the start.
    page->SetVisible(true);
    page->SetContent(strTitle, strDesc);
}

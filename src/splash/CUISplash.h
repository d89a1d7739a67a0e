#pragma once
// CUISplash: the component at the root of the start-up screen. It plays the
// splash sequence (the brand splash on the brand channels, the ordinary
// splash and the second logo screen elsewhere), brings up the loading bar,
// preloads the login images and then reports that the screen is ready. It is
// also the one front through which the start-up states drive the loading
// bar, the waiting indicator, the message box and the agreement dialog.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "splash/EM_FormFlag.h"
#include "foundation/OnComFunc.h"
#include "foundation/emPlatformType.h"

namespace ui {
class UITexture;
}  // namespace ui
class CUIReadAgreement;
class CUIReadAgreementSub;

class CUISplash : public platform::Component {
public:
    // The registered instance; without one, the first active CUISplash of the
    // loaded scenes, which is then kept. Null when there is none.
    static CUISplash* Inst();
    static void _Destroy();

    // Builds the start-up screen under `parent` (the scene root when null):
    // this component with its splash objects, the loading bar, the waiting
    // indicator and the message box, wired as the scene editor would. The
    // whole tree wakes at once, so every dialog is registered on return.
    // With a `font`, the screen's labels are laid out in it.
    static CUISplash* CreateScreen(platform::GameObject* parent = nullptr,
                                   std::shared_ptr<platform::Font> font = nullptr);

    // The application core as the splash sees it: its channel once the core
    // exists and its application-id mapping has run, none before. The default
    // asks CAppCore; tests replace it (an empty function restores the default).
    using CoreChannelSource = std::function<std::optional<emPlatformType>()>;
    static void SetCoreChannelSource(CoreChannelSource source);
    // The channels that play the brand splash instead of the ordinary one.
    static bool IsBrandSplashChannel(emPlatformType channel);

    // Stores `dg` and plays the sequence; `dg` gets no error once the splash of
    // the channel was shown and both login images were loaded (or failed).
    void StartShow(OnComFunc dg);

    void SetTitle(const std::string& text);
    void SetWaitTitle(const std::string& text);
    void SetDetail(const std::string& text);
    // Detail text and fraction of the loading bar; the bar shows only for a
    // fraction above 0. Does nothing in the Andaroid and IOS review modes.
    void SetProgress(const std::string& strValue, float fValue);
    // Shows or hides the waiting indicator (not in the Andaroid and IOS review modes).
    void SetWaiting(bool bWaiting);
    // Shows or hides the loading bar's bar, detail and title together.
    void ShowLP(bool bShow);
    // Shows the message box. An empty OK caption shows static string 10006;
    // the Cancel caption always shows static string 10007 (strBtnCancel is
    // accepted for the callers' sake and not used). Each callback runs at most
    // once, after the box was hidden.
    void MessageBox(const std::string& strTitle, const std::string& strDesc, const std::string& strBtnOK,
                    EM_FormFlag nForm, OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel = {},
                    const std::string& strBtnCancel = {});

    // Switches the agreement dialog on and shows it with the two callbacks
    // (accepted; refusal confirmed).
    void ShowReadAgreement(OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel);
    // Writes the length of strDesc (in UTF-16 units) to the console, switches
    // the agreement's text page on and fills it.
    void ShowReadAgreementSub(const std::string& strTitle, const std::string& strDesc);

    // The demo/login choice of older builds; this screen has none.
    void ShowChoose() {}
    void OnClickDemo(platform::GameObject*) {}
    void OnClickLogin(platform::GameObject*) {}

    static std::string_view SplashPath() { return "GameTexture/splash.png"; }
    static std::string_view EFPath() { return "GameTexture/ef.png"; }
    static std::string_view ZEVSplashPath() { return "GameTexture/splash-Common.png"; }
    static std::string_view LoadingBGPath() { return "GameTexture/loading.png"; }
    static std::string_view LoginBGPath() { return "GameTexture/loginbg.png"; }
    static std::string_view LoginLogoPath() { return "GameTexture/login_logo.png"; }

    bool SplashOver() const { return m_bSplash; }
    bool ZEVSplashOver() const { return m_bZEVSplash; }

    // Scene references, set before the screen's object first wakes.
    std::vector<std::weak_ptr<platform::GameObject>> m_goActives;
    std::weak_ptr<platform::GameObject> g_Splash;
    std::weak_ptr<ui::UITexture> m_textureSplash;
    float m_fSplashTime = 1.5f;
    std::weak_ptr<platform::GameObject> g_ef;
    std::weak_ptr<ui::UITexture> m_textureEF;
    float m_fEFTime = 1.5f;
    std::weak_ptr<ui::UITexture> m_textureLoading;
    std::weak_ptr<platform::GameObject> m_goZEVSplash;
    std::weak_ptr<ui::UITexture> m_textureZEVSplash;
    // The agreement dialog and its text page; both start hidden.
    std::weak_ptr<CUIReadAgreement> m_cUIReadAgreement;
    std::weak_ptr<CUIReadAgreementSub> m_cUIReadAgreementSub;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CUISplash* m_inst = nullptr;

    platform::Routine WaitAppCore();
    void WaitAppCoreOver(emPlatformType channel);
    platform::Routine PlaySplash();
    platform::Routine PlayZEVSplash();
    platform::Routine Play();
    // Waits until `over` holds or the loading routine `loading` has ended.
    static platform::Routine WaitLoginImage(std::function<bool()> over, platform::Coroutine loading, std::string file);
    // Loads a streaming-assets image into the widget; a failed load leaves it empty.
    static platform::Routine CoLoadGameTexture_WWW(std::weak_ptr<ui::UITexture> ui, std::string strPathFile);

    bool m_bSplash = false;
    bool m_bZEVSplash = false;
    // The splash routine of the channel has ended, with or without its flag.
    bool m_bSplashRoutineOver = false;
    std::optional<emPlatformType> m_emChannel;
    OnComFunc m_dgPlayOver;
};

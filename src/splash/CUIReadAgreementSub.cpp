/*
 * Shows one long text under a title and leads the reader back to the agreement dialog.
 * CUISplash::ShowReadAgreementSub activates the page and then passes the content to SetContent.
 * The way back also runs through CUISplash, which holds the dialog reference, while a tap on the
 * text is resolved to a link by the label itself.
 */
#include "splash/CUIReadAgreementSub.h"

#include "channel/CommonSDK.h"
#include "platform/AndroidHost.h"
#include "platform/Console.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUISplash.h"
#include "splash/SplashRefs.h"
#include "splash/SplashStrings.h"
#include "splash/UIScrollViewEx.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITouch.h"

void CUIReadAgreementSub::Awake() {
    splash_refs::BindClick(m_btnOk, this, &CUIReadAgreementSub::OnClick_OK);
    splash_refs::BindClick(m_boxHttp, this, &CUIReadAgreementSub::OnClick_Desc);
}

void CUIReadAgreementSub::SetContent(const std::string& strTitle, const std::string& strDesc) {
    if (const auto label = m_labTitle.lock()) label->SetText(strTitle);
    if (const auto label = m_labDesc.lock()) label->SetText(strDesc);
    if (const auto view = m_plDesc.lock()) view->ResetPosition();
    splash_strings::SetLabel(splash_strings::CaptionOf(m_btnOk), splash_strings::kOK);
}

bool CUIReadAgreementSub::Visible() const { return splash_refs::Visible(*this); }

void CUIReadAgreementSub::SetVisible(bool bVisible) { splash_refs::SetVisible(*this, bVisible); }

void CUIReadAgreementSub::OnClick_OK() {
    SetVisible(false);
    const CUISplash* splash = CUISplash::Inst();
    // Uses SetVisible and not Show, because Show would replace the dialog's stored callbacks.
    // Without a splash instance or a live dialog the page just closes.
    if (const auto dialog = splash ? splash->m_cUIReadAgreement.lock() : nullptr) dialog->SetVisible(true);
}

void CUIReadAgreementSub::OnClick_Desc() {
    const auto label = m_labDesc.lock();
    if (!label) return;
    // The click handler receives no coordinates, so the position comes from the shared last touch
    // point.
    const std::optional<std::string> url = label->GetUrlAtPosition(ui::UITouch::lastWorldPosition);
    if (!url) return;
    // A host that cannot open it leaves the page as it is.
    try {
        // HostCallError is the one exception type handled here; others pass on to the caller.
        CommonSDK::OpenWebUrl(*url);
    } catch (const platform::HostCallError& e) {
        platform::Console::LogError(std::string("CUIReadAgreementSub: the link did not open: ") + e.what());
    }
}

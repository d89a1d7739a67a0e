/*
 * Fills the agreement dialog from the static string table and handles its buttons and touch areas.
 * Show stores the callbacks and texts; the handlers then open a text page, accept, or go through
 * the confirmation box. Opening a page merely hides the dialog, so its callbacks and texts are
 * still there when the page's Back button shows it again.
 */
#include "splash/CUIReadAgreement.h"

#include <utility>

#include "channel/CConfigSplit.h"
#include "splash/CUISplash.h"
#include "splash/SplashRefs.h"
#include "splash/SplashStrings.h"
#include "splash/UIScrollViewEx.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "ui/UIButton.h"

namespace {

constexpr int kStringTitle = 10013;
constexpr int kStringSummary = 10014;
constexpr int kStringUseAgreementTitle = 10015;
constexpr int kStringUseAgreement = 10016;
constexpr int kStringPrivacyPolicyTitle = 10017;
constexpr int kStringPrivacyPolicy = 10018;
constexpr int kStringMsgTitle = 10019;
constexpr int kStringMsgDesc = 10020;

// Goes through CUISplash because that holds the reference to the text page. Both ids are looked up
// at the moment of the click.
void ShowPage(int nTitleId, int nTextId) {
    const CTBLInfo_BaseStatic& strings = CTBLInfo_BaseStatic::Inst();
    if (CUISplash* splash = CUISplash::Inst()) splash->ShowReadAgreementSub(strings.GetString(nTitleId), strings.GetString(nTextId));
}

}  // namespace

using splash_strings::CaptionOf;
using splash_strings::SetLabel;

void CUIReadAgreement::Awake() {
    splash_refs::BindClick(m_btnOk, this, &CUIReadAgreement::OnClick_OK);
    splash_refs::BindClick(m_btnCancel, this, &CUIReadAgreement::OnClick_Cancel);
    splash_refs::BindClick(m_btnMsgOK, this, &CUIReadAgreement::OnClick_MsgOK);
    splash_refs::BindClick(m_btnMsgCancel, this, &CUIReadAgreement::OnClick_MsgCancel);
    // Several areas may lead to the same page, as each one in a list gets the same handler; an
    // empty list binds nothing.
    for (const auto& area : m_vUseAgreement) splash_refs::BindClick(area, this, &CUIReadAgreement::OnClick_UseAgreement);
    for (const auto& area : m_vPrivacyPolicy) splash_refs::BindClick(area, this, &CUIReadAgreement::OnClick_PrivacyPolicy);
}

void CUIReadAgreement::Show(OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel) {
    m_dgOnBtnOK = std::move(dgOnBtnOK);
    m_dgOnBtnCancel = std::move(dgOnBtnCancel);
    SetLabel(m_labMsgTitle, kStringMsgTitle);
    SetLabel(m_labMsgDesc, kStringMsgDesc);
    SetLabel(m_labTitle, kStringTitle);
    SetLabel(m_labDesc, kStringSummary);
    SetLabel(CaptionOf(m_btnOk), splash_strings::kOK);
    SetLabel(CaptionOf(m_btnCancel), splash_strings::kCancel);
    SetLabel(CaptionOf(m_btnMsgOK), splash_strings::kOK);
    SetLabel(CaptionOf(m_btnMsgCancel), splash_strings::kCancel);
    // The area's caption and the heading of the page it opens use the same id: 10015 is shown on
    // the area and again as the title passed by OnClick_UseAgreement.
    for (const auto& area : m_vUseAgreement) SetLabel(CaptionOf(area), kStringUseAgreementTitle);
    for (const auto& area : m_vPrivacyPolicy) SetLabel(CaptionOf(area), kStringPrivacyPolicyTitle);
    // Done after the summary is set, so the view starts at the beginning of the new text.
    if (const auto view = m_plDesc.lock()) view->ResetPosition();
}

bool CUIReadAgreement::Visible() const { return splash_refs::Visible(*this); }

void CUIReadAgreement::SetVisible(bool bVisible) { splash_refs::SetVisible(*this, bVisible); }

bool CUIReadAgreement::MsgBoxVisible() const {
    // ActiveInHierarchy takes the parents into account, so a box switched on under an inactive
    // parent gives false, as does an empty reference.
    const auto box = m_goMsgBox.lock();
    return box && box->ActiveInHierarchy();
}

void CUIReadAgreement::OnClick_UseAgreement() {
    ShowPage(kStringUseAgreementTitle, kStringUseAgreement);
    SetVisible(false);
}

void CUIReadAgreement::OnClick_PrivacyPolicy() {
    ShowPage(kStringPrivacyPolicyTitle, kStringPrivacyPolicy);
    SetVisible(false);
}

void CUIReadAgreement::OnClick_OK() {
    // Called through a local copy, so the function stays alive even if the callback replaces the
    // member by calling Show.
    if (const OnComFunc dg = m_dgOnBtnOK) dg(std::nullopt);
    CConfigSplit& config = CConfigSplit::Inst();
    // Recorded after the callback has returned, so code run by the callback still sees the earlier
    // setting.
    config.SetIsReadAgreement(true);
    config.SaveConfig_Common(false);
    SetVisible(false);
}

void CUIReadAgreement::OnClick_Cancel() { splash_refs::SetActive(m_goMsgBox, true); }

void CUIReadAgreement::OnClick_MsgOK() {
    // The callback runs while the box and the dialog are still on. Both are switched off after it,
    // so a callback that wants the dialog again must show it later, not from inside this call.
    if (const OnComFunc dg = m_dgOnBtnCancel) dg(std::nullopt);
    splash_refs::SetActive(m_goMsgBox, false);
    SetVisible(false);
}

void CUIReadAgreement::OnClick_MsgCancel() { splash_refs::SetActive(m_goMsgBox, false); }

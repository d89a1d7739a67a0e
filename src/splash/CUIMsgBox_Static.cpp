/*
 * Shows one message at a time and hands the answer to a stored callback. Awake binds the buttons
 * and hides the box; Show later fills the labels, stores the callbacks, switches the buttons and
 * activates the object. Every button press ends in Answer, which works on the stored callback
 * itself.
 */
#include "splash/CUIMsgBox_Static.h"

#include <utility>

#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Object.h"
#include "splash/SplashRefs.h"
#include "splash/SplashStrings.h"
#include "ui/UIButton.h"
#include "ui/UIGrid.h"
#include "ui/UILabel.h"

CUIMsgBox_Static* CUIMsgBox_Static::Inst() {
    if (!m_inst) m_inst = platform::Object::FindObjectOfType<CUIMsgBox_Static>();
    return m_inst;
}

void CUIMsgBox_Static::Awake() {
    // The OK and Cancel buttons are dereferenced right below, so both must be alive here. The
    // close button, the grid and the Cancel caption are optional and are left out of the check.
    TCK::CHECK(!m_labTitle.expired() && !m_labDesc.expired() && !m_labBtnOK.expired() && !m_btnOK.expired() &&
                   !m_btnCancel.expired(),
               "CUIMsgBox_Static: title, text, OK caption, OK and Cancel buttons must be set");
    m_btnOK.lock()->OnClick().Add(splash_refs::WhileAlive(this, &CUIMsgBox_Static::OnClick_BtnOK));
    m_btnCancel.lock()->OnClick().Add(splash_refs::WhileAlive(this, &CUIMsgBox_Static::OnClick_BtnCancel));
    if (const auto close = m_btnClose.lock()) {
        close->OnClick().Add(splash_refs::WhileAlive(this, &CUIMsgBox_Static::OnClick_BtnClose));
    }
    if (!m_inst) m_inst = this;
    // Comes after the registration above: once hidden, the box is no longer active and the search
    // in Inst would not find it.
    SetVisible(false);
}

void CUIMsgBox_Static::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CUIMsgBox_Static");
}

void CUIMsgBox_Static::Show(const std::string& strTitle, const std::string& strDesc, const std::string& strBtnOK,
                            EM_FormFlag nForm, OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel,
                            const std::string& /*strBtnCancel*/) {
    if (const auto label = m_labTitle.lock()) label->SetText(strTitle);
    if (const auto label = m_labDesc.lock()) label->SetText(strDesc);
    if (strBtnOK.empty()) {
        splash_strings::SetLabel(m_labBtnOK, splash_strings::kOK);
    } else if (const auto label = m_labBtnOK.lock()) {
        label->SetText(strBtnOK);
    }
    splash_strings::SetLabel(m_labBtnCancel, splash_strings::kCancel);
    m_dgOnBtnOK = std::move(dgOnBtnOK);
    // Stored before the close button is switched below, because that button's visibility is read
    // from this member.
    m_dgOnBtnCancel = std::move(dgOnBtnCancel);
    SetForm(nForm);
    // Closing answers like Cancel; a box without a Cancel callback offers no
    // close button, as closing it would leave the start-up with nothing to press.
    splash_refs::SetOwnerActive(m_btnClose, static_cast<bool>(m_dgOnBtnCancel));
    SetVisible(true);
}

void CUIMsgBox_Static::SetForm(EM_FormFlag nForm) {
    m_nForm = nForm;
    splash_refs::SetOwnerActive(m_btnOK, HasAllFormBits(nForm, EM_FormFlag::BtnOK));
    splash_refs::SetOwnerActive(m_btnCancel, HasAllFormBits(nForm, EM_FormFlag::BtnCancel));
    // Runs after both buttons are switched, so the layout is made for the buttons that will show.
    if (const auto grid = m_grid_Btn.lock()) {
        grid->Reposition();
    } else if (const auto desc = m_labDesc.lock()) {
        // Without a button grid the text is centred instead: its pivot goes to the middle and its
        // local position to the parent's origin.
        desc->SetPivot(ui::Pivot::Center);
        desc->GetTransform()->SetLocalPosition(platform::Vector3::Zero());
    }
}

bool CUIMsgBox_Static::Visible() const { return splash_refs::Visible(*this); }

void CUIMsgBox_Static::SetVisible(bool bVisible) { splash_refs::SetVisible(*this, bVisible); }

void CUIMsgBox_Static::OnClick_BtnOK() { Answer(m_dgOnBtnOK); }
void CUIMsgBox_Static::OnClick_BtnCancel() { Answer(m_dgOnBtnCancel); }
void CUIMsgBox_Static::OnClick_BtnClose() { Answer(m_dgOnBtnCancel); }

// Takes the member by reference, so clearing it here clears what the box has stored. The callback
// of the other button stays stored, unrun, until the next Show replaces it.
void CUIMsgBox_Static::Answer(OnComFunc& dg) {
    // Hidden before the callback runs; hiding afterwards would close a new message the callback
    // had just shown.
    SetVisible(false);
    if (!dg) return;
    // Forgotten before the call, so a second press does nothing and the
    // callback may store new ones by showing the box again.
    OnComFunc call = std::exchange(dg, nullptr);
    call(std::nullopt);
}

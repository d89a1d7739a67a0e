#pragma once
// CUIReadAgreement: the agreement dialog of the start-up screen: a title, a
// summary in a scroll view with touch areas that open the full user
// agreement or the privacy policy on the text page, and Accept/Refuse
// buttons. Accepting records the acceptance in the common configuration;
// refusing asks for confirmation in a small box over the dialog first.

#include <memory>
#include <vector>

#include "foundation/OnComFunc.h"
#include "platform/GameObject.h"

namespace ui {
class UIBoxCollider;
class UIButton;
class UILabel;
}  // namespace ui
class UIScrollViewEx;

class CUIReadAgreement : public platform::Component {
public:
    // Keeps both callbacks, fills the dialog's and the confirmation box's
    // texts (static strings 10013, 10014, 10019, 10020) and puts the summary
    // back to its start. The captions follow the language too: the buttons'
    // (OK 10006, Cancel 10007) and those of the buttons that press the touch
    // areas (the page titles 10015, 10017). The caller switches the dialog on first.
    void Show(OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel);

    // Active in the scene.
    bool Visible() const;
    void SetVisible(bool bVisible);
    // The confirmation box shows.
    bool MsgBoxVisible() const;

    // The text page with the user agreement (10015, 10016) or the privacy
    // policy (10017, 10018); the dialog hides meanwhile.
    void OnClick_UseAgreement();
    void OnClick_PrivacyPolicy();
    // Accept: the OK callback, then the acceptance is saved, then the dialog hides.
    void OnClick_OK();
    // Refuse: asks for confirmation.
    void OnClick_Cancel();
    // Refusal confirmed: the cancel callback, then the box and the dialog hide.
    void OnClick_MsgOK();
    // Refusal taken back: the box hides, the dialog stays.
    void OnClick_MsgCancel();

    // Scene references, set before the dialog first wakes; each may stay empty.
    std::weak_ptr<ui::UILabel> m_labTitle, m_labDesc;
    std::weak_ptr<UIScrollViewEx> m_plDesc;
    std::weak_ptr<ui::UIButton> m_btnOk, m_btnCancel;
    std::vector<std::weak_ptr<ui::UIBoxCollider>> m_vUseAgreement, m_vPrivacyPolicy;
    std::weak_ptr<platform::GameObject> m_goMsgBox;
    std::weak_ptr<ui::UILabel> m_labMsgTitle, m_labMsgDesc;
    std::weak_ptr<ui::UIButton> m_btnMsgOK, m_btnMsgCancel;

protected:
    // Binds the handlers; each binding replaces the handlers its object had.
    void Awake() override;

private:
    OnComFunc m_dgOnBtnOK, m_dgOnBtnCancel;
};

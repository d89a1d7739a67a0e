#pragma once
// CUIReadAgreementSub: the text page of the agreement dialog: the full user
// agreement or privacy policy in a scroll view, a Back button that returns to
// the dialog, and a touch area over the text whose links open in the system
// browser.

#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace ui {
class UIBoxCollider;
class UIButton;
class UILabel;
}  // namespace ui
class UIScrollViewEx;

class CUIReadAgreementSub : public platform::Component {
public:
    // Sets title and text, puts the text back to its start and captions Back
    // with static string 10006. The caller switches the page on first.
    void SetContent(const std::string& strTitle, const std::string& strDesc);

    // Active in the scene.
    bool Visible() const;
    void SetVisible(bool bVisible);

    // Back: hides the page and shows the agreement dialog again, its texts
    // and callbacks as they were.
    void OnClick_OK();
    // Opens the link under the last touch point of the text in the system
    // browser; a touch beside every link opens nothing.
    void OnClick_Desc();

    // Scene references, set before the page first wakes; each may stay empty.
    std::weak_ptr<ui::UILabel> m_labTitle, m_labDesc;
    std::weak_ptr<UIScrollViewEx> m_plDesc;
    std::weak_ptr<ui::UIButton> m_btnOk;
    std::weak_ptr<ui::UIBoxCollider> m_boxHttp;

protected:
    void Awake() override;
};

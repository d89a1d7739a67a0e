#pragma once
// CUIMsgBox_Static: the start-up message box: a title, a text and an OK
// and/or a Cancel button, each with a callback that runs at most once per Show.

#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "splash/EM_FormFlag.h"
#include "foundation/OnComFunc.h"

namespace ui {
class UIButton;
class UIGrid;
class UILabel;
}  // namespace ui

class CUIMsgBox_Static : public platform::Component {
public:
    // The registered instance, else the first active one in the loaded scenes (kept); null when none.
    static CUIMsgBox_Static* Inst();

    // Fills the box, stores both callbacks (replacing earlier ones), applies
    // the form and shows the box. An empty OK caption shows static string
    // 10006; the Cancel caption shows static string 10007 whatever
    // strBtnCancel says. The close button shows, whatever the form, exactly
    // when a Cancel callback is stored.
    void Show(const std::string& strTitle, const std::string& strDesc, const std::string& strBtnOK,
              EM_FormFlag nForm, OnComFunc dgOnBtnOK, OnComFunc dgOnBtnCancel, const std::string& strBtnCancel = {});

    EM_FormFlag Form() const { return m_nForm; }
    // Shows the OK button when every BtnOK bit is set, the Cancel button when
    // every BtnCancel bit is set, then lays the buttons out again.
    void SetForm(EM_FormFlag nForm);

    // Active in the scene.
    bool Visible() const;
    void SetVisible(bool bVisible);

    // Plain flags for the game logic.
    bool PostVisible() const { return m_bPostVisible; }
    void SetPostVisible(bool value) { m_bPostVisible = value; }
    bool IgnoreCaller() const { return m_bIgnoreCaller; }
    void SetIgnoreCaller(bool value) { m_bIgnoreCaller = value; }

    // Each hides the box, then runs and forgets its stored callback (the
    // close button runs the Cancel one), so the callback may show the box again.
    void OnClick_BtnOK();
    void OnClick_BtnCancel();
    void OnClick_BtnClose();

    // Scene references, set before the box first wakes; m_labBtnCancel,
    // m_grid_Btn and m_btnClose may stay empty.
    std::weak_ptr<ui::UILabel> m_labTitle, m_labDesc, m_labBtnOK, m_labBtnCancel;
    std::weak_ptr<ui::UIGrid> m_grid_Btn;
    std::weak_ptr<ui::UIButton> m_btnOK, m_btnCancel, m_btnClose;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CUIMsgBox_Static* m_inst = nullptr;

    // Hides the box, then runs `dg` once if it is set.
    void Answer(OnComFunc& dg);

    EM_FormFlag m_nForm = EM_FormFlag::Null;
    OnComFunc m_dgOnBtnOK, m_dgOnBtnCancel;
    bool m_bPostVisible = false;
    bool m_bIgnoreCaller = false;
};

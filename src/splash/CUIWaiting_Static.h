#pragma once
// CUIWaiting_Static: the waiting indicator of the start-up screen: a
// full-screen blocker with a title and a spinner that shows one second after
// the indicator and turns until it is hidden; the indicator hides itself
// after m_fDefTime seconds.

#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace ui {
class UIBoxCollider;
class UILabel;
}  // namespace ui

class CUIWaiting_Static : public platform::Component {
public:
    // The registered instance, else the first active one in the loaded scenes (kept); null when none.
    static CUIWaiting_Static* Inst();

    // Active in the scene.
    bool Visible() const;
    // Switches the indicator and restarts (or stops) the spinner and the
    // self-hide. In the Andaroid and IOS review modes showing does nothing;
    // hiding always works, so a blocker shown before the review mode was
    // known can still go away.
    void SetVisible(bool bVisible);

    // Empty without a title label; setting it without one does nothing.
    std::string Title() const;
    void SetTitle(const std::string& text);

    // Background and mask on, spinner off; both routines stop and, when
    // bForward, start again.
    void OnPreVisible(bool bForward);

    // Scene references, set before the indicator first wakes; m_labelTitle
    // may stay empty. m_boxMask swallows the touches while the indicator shows.
    std::weak_ptr<ui::UILabel> m_labelTitle;
    std::weak_ptr<ui::UIBoxCollider> m_boxMask;
    std::weak_ptr<platform::GameObject> m_goBG, m_goRotation;
    float m_fDefTime = 90.f;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CUIWaiting_Static* m_inst = nullptr;

    platform::Routine CoRotationAct();
    platform::Routine CoOverTime();

    platform::Coroutine m_coRotation, m_coOverTime;
};

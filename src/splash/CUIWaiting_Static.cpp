/*
 * Switches the waiting indicator on and off and runs its two timed routines. Switching goes
 * through SetVisible, which toggles the object and then has OnPreVisible reset the child objects
 * and stop both routines before a show starts them afresh. One routine brings up and turns the
 * spinner; the other hides the indicator by calling SetVisible itself once the time is up.
 */
#include "splash/CUIWaiting_Static.h"

#include <cmath>

#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Object.h"
#include "platform/Time.h"
#include "splash/SplashRefs.h"
#include "ui/UIBoxCollider.h"
#include "ui/UILabel.h"

namespace {
constexpr float kSpinnerDelay = 1.f;
constexpr float kSpinnerStepDegrees = 5.f;
constexpr float kSpinnerStepSeconds = 0.001f;
constexpr float kOverTimeStep = 0.1f;
}  // namespace

CUIWaiting_Static* CUIWaiting_Static::Inst() {
    if (!m_inst) m_inst = platform::Object::FindObjectOfType<CUIWaiting_Static>();
    return m_inst;
}

void CUIWaiting_Static::Awake() {
    if (!m_inst) m_inst = this;
    // The review-mode check stops only a show, so this hides the indicator in those modes too.
    SetVisible(false);
}

void CUIWaiting_Static::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CUIWaiting_Static");
}

bool CUIWaiting_Static::Visible() const { return splash_refs::Visible(*this); }

void CUIWaiting_Static::SetVisible(bool bVisible) {
    if (bVisible && splash_refs::ReviewModeQuiet()) return;
    splash_refs::SetVisible(*this, bVisible);
    OnPreVisible(bVisible);
}

std::string CUIWaiting_Static::Title() const {
    const auto label = m_labelTitle.lock();
    return label ? label->Text() : std::string();
}

void CUIWaiting_Static::SetTitle(const std::string& text) {
    if (const auto label = m_labelTitle.lock()) label->SetText(text);
}

void CUIWaiting_Static::OnPreVisible(bool bForward) {
    splash_refs::SetActive(m_goBG, true);
    splash_refs::SetOwnerActive(m_boxMask, true);
    splash_refs::SetActive(m_goRotation, false);
    // Both stop before any restart, so showing an indicator that already shows leaves one spinner
    // routine and begins the time limit anew.
    StopCoroutine(m_coRotation);
    StopCoroutine(m_coOverTime);
    if (!bForward) return;
    m_coRotation = StartCoroutine(CoRotationAct());
    m_coOverTime = StartCoroutine(CoOverTime());
}

platform::Routine CUIWaiting_Static::CoRotationAct() {
    co_yield platform::WaitForSeconds{kSpinnerDelay};
    splash_refs::SetActive(m_goRotation, true);
    float angle = 0.f;
    co_yield platform::WaitForSeconds{kSpinnerStepSeconds};
    while (true) {
        // Wraps at a full turn: 355 + 5 gives 0, so the angle stays below 360 however long the
        // spinner turns.
        angle = std::fmod(angle + kSpinnerStepDegrees, 360.f);
        if (const auto spinner = m_goRotation.lock()) {
            spinner->GetTransform()->SetLocalRotation(platform::Quaternion::Euler(0.f, 0.f, angle));
        }
        co_yield platform::WaitForSeconds{kSpinnerStepSeconds};
    }
}

platform::Routine CUIWaiting_Static::CoOverTime() {
    // Measured on the clock rather than by adding up the steps: each step
    // lasts at least a frame, so a sum of 0.1 s steps would run late at a
    // low frame rate.
    const float limit = m_fDefTime;
    const double shownAt = platform::Time::TimeAsDouble();
    while (true) {
        co_yield platform::WaitForSeconds{kOverTimeStep};
        if (platform::Time::TimeAsDouble() - shownAt > limit) {
            // This comes back through OnPreVisible, which stops the spinner routine and this very
            // one, so only the return follows.
            SetVisible(false);
            co_return;
        }
    }
}

/*
 * Writes the start-up loading bar's title, detail and progress through weak scene references, so a
 * missing widget is skipped. Detail text and fraction are also stored in members, which the
 * getters read, while the title lives in its label alone. Inst, Awake and OnDestroy share one
 * static pointer to the current instance.
 */
#include "splash/CUILoading_Static.h"

#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Object.h"
#include "splash/SplashRefs.h"
#include "ui/UILabel.h"
#include "ui/UIProgressBar.h"

CUILoading_Static* CUILoading_Static::Inst() {
    if (!m_inst) m_inst = platform::Object::FindObjectOfType<CUILoading_Static>();
    return m_inst;
}

void CUILoading_Static::Awake() {
    if (!m_inst) m_inst = this;
    SetPercent(0.f);
}

void CUILoading_Static::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CUILoading_Static");
}

bool CUILoading_Static::Visible() const { return splash_refs::Visible(*this); }

void CUILoading_Static::SetVisible(bool bVisible) { splash_refs::SetVisible(*this, bVisible); }

std::string CUILoading_Static::Title() const {
    const auto label = m_labelTitle.lock();
    return label ? label->Text() : std::string();
}

void CUILoading_Static::SetTitle(const std::string& text) {
    if (const auto label = m_labelTitle.lock()) label->SetText(text);
}

void CUILoading_Static::SetDetail(const std::string& text) {
    if (const auto label = m_labelDetail.lock()) label->SetText(text);
    m_strDetail = text;
}

void CUILoading_Static::SetPercent(float fValue) {
    // The bar may be missing; the fraction is stored below either way.
    if (const auto bar = m_pbPercent01.lock()) bar->SetValue(fValue);
    m_fPercent = fValue;
}

void CUILoading_Static::ShowProgress(bool bShow) { splash_refs::SetOwnerActive(m_pbPercent01, bShow); }

void CUILoading_Static::ShowLP(bool bShow) {
    // ShowProgress switches this same bar object, so the later of the two calls decides whether it
    // shows.
    splash_refs::SetOwnerActive(m_pbPercent01, bShow);
    splash_refs::SetOwnerActive(m_labelDetail, bShow);
    splash_refs::SetOwnerActive(m_labelTitle, bShow);
}

#pragma once
// CUILoading_Static: the loading bar of the start-up screen: a title, a
// detail text and a progress bar.

#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace ui {
class UILabel;
class UIProgressBar;
}  // namespace ui

class CUILoading_Static : public platform::Component {
public:
    // The registered instance, else the first active one in the loaded scenes (kept); null when none.
    static CUILoading_Static* Inst();

    bool Visible() const;
    void SetVisible(bool bVisible);

    std::string Title() const;
    void SetTitle(const std::string& text);
    // The last detail text set (empty at start); setting writes the detail label when there is one.
    const std::string& Detail() const { return m_strDetail; }
    void SetDetail(const std::string& text);
    // The last fraction set (0 to 1); setting writes the bar.
    float Percent() const { return m_fPercent; }
    void SetPercent(float fValue);

    // Switches the bar's object.
    void ShowProgress(bool bShow);
    // Switches the bar, the detail label and the title label together.
    void ShowLP(bool bShow);
    void OnPreVisible(bool) {}

    // Scene references, set before the bar first wakes; m_labelDetail may stay empty.
    std::weak_ptr<ui::UILabel> m_labelTitle, m_labelDetail;
    std::weak_ptr<ui::UIProgressBar> m_pbPercent01;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CUILoading_Static* m_inst = nullptr;

    std::string m_strDetail;
    float m_fPercent = 0.f;
};

#pragma once
// UIProgressBar: a bar that shows a fraction from 0 to 1; listeners hear
// every change of value.

#include "platform/Event.h"
#include "ui/UIWidget.h"

namespace ui {

class UIProgressBar : public UIWidget {
public:
    float Value() const { return m_fValue; }
    // Clamped to [0, 1]; a value that is not a number counts as 0.
    void SetValue(float value);

    // Raised with the new value when it changed.
    platform::Event<float>& OnChange() { return m_onChange; }

    // With more than one step, values snap to the nearest of that many steps.
    int numberOfSteps() const { return m_nSteps; }
    void SetNumberOfSteps(int steps) { m_nSteps = steps; }

private:
    float m_fValue = 0.f;
    int m_nSteps = 0;
    platform::Event<float> m_onChange;
};

}  // namespace ui

#pragma once
// UIButton: a pressable widget with a click list (called in the order the
// handlers were added) and an optional caption label.

#include <string>

#include "platform/Event.h"
#include "ui/UIWidget.h"

namespace ui {

class UILabel;

class UIButton : public UIWidget {
public:
    platform::Event<>& OnClick() { return m_onClick; }

    // A disabled button ignores presses.
    bool IsEnabled() const { return m_bIsEnabled; }
    void SetIsEnabled(bool enabled) { m_bIsEnabled = enabled; }

    // Presses the button as a touch would: runs the click list when the
    // button is enabled and visible. True when it ran.
    bool Click();

    UILabel* captionLabel() const;
    void SetCaptionLabel(UILabel* label);
    // The caption label's text; the game object's name without a label.
    std::string Caption() const;

private:
    platform::Event<> m_onClick;
    bool m_bIsEnabled = true;
    std::weak_ptr<UILabel> m_caption;
};

}  // namespace ui

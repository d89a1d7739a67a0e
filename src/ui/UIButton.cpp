/*
 * Presses a button and finds its caption, whose label is held weakly: once that label is
 * destroyed, the object's name takes its place.
 */
#include "ui/UIButton.h"

#include "ui/UILabel.h"

namespace ui {

bool UIButton::Click() {
    if (!m_bIsEnabled || !IsActiveAndEnabled()) return false;
    m_onClick.Invoke();
    return true;
}

// The returned pointer does not keep the label alive.
UILabel* UIButton::captionLabel() const { return m_caption.lock().get(); }

void UIButton::SetCaptionLabel(UILabel* label) {
    m_caption = label ? std::static_pointer_cast<UILabel>(label->shared_from_this()) : std::weak_ptr<UILabel>();
}

std::string UIButton::Caption() const {
    if (const UILabel* label = captionLabel()) return label->Text();
    const platform::GameObject* object = GetGameObject();
    return object ? object->Name() : std::string();
}

}  // namespace ui

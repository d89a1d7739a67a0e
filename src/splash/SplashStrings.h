#pragma once
// SplashStrings: the static strings the start-up dialogs caption their
// buttons with, and how a label is given one.

#include <memory>

namespace platform {
class Component;
}  // namespace platform
namespace ui {
class UILabel;
}  // namespace ui

namespace splash_strings {

// The dialogs' OK (and Back) and Cancel captions.
inline constexpr int kOK = 10006;
inline constexpr int kCancel = 10007;

// Writes static string `nStringId` into the referenced label, if it is there.
void SetLabel(const std::weak_ptr<ui::UILabel>& ref, int nStringId);

// The caption label of the button on the component's object (a button
// itself, or a touch area that a button presses); empty when there is none.
std::weak_ptr<ui::UILabel> CaptionOf(const platform::Component* component);

template <class T>
std::weak_ptr<ui::UILabel> CaptionOf(const std::weak_ptr<T>& ref) {
    return CaptionOf(ref.lock().get());
}

}  // namespace splash_strings

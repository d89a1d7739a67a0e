/*
 * Writes static strings into labels by id and finds a button's caption label, passing over objects
 * that are not there.
 */
#include "splash/SplashStrings.h"

#include "platform/Object.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace splash_strings {

void SetLabel(const std::weak_ptr<ui::UILabel>& ref, int nStringId) {
    // The lock keeps the label alive during the write; once it has expired, the string is not
    // looked up either.
    if (const auto label = ref.lock()) label->SetText(CTBLInfo_BaseStatic::Inst().GetString(nStringId));
}

std::weak_ptr<ui::UILabel> CaptionOf(const platform::Component* component) {
    const auto* button = component ? component->GetComponent<ui::UIButton>() : nullptr;
    ui::UILabel* label = button ? button->captionLabel() : nullptr;
    return platform::WeakRef(label);
}

}  // namespace splash_strings

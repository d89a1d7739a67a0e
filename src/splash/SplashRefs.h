#pragma once
// SplashRefs: small helpers for the scene references the start-up screen's
// components keep (weak, so a destroyed widget reads as missing), and the
// review-mode rule the screen applies.

#include <memory>

#include "foundation/TCFC.h"
#include "platform/GameObject.h"

namespace splash_refs {

inline void SetActive(const std::weak_ptr<platform::GameObject>& ref, bool active) {
    if (const auto object = ref.lock()) object->SetActive(active);
}

// Switches the game object of a referenced component.
template <class T>
void SetOwnerActive(const std::weak_ptr<T>& ref, bool active) {
    if (const auto component = ref.lock(); component && component->GetGameObject()) {
        component->GetGameObject()->SetActive(active);
    }
}

// The Andaroid and IOS review modes keep the loading bar and the waiting
// indicator from showing anything new.
inline bool ReviewModeQuiet() {
    const EM_AuditMode mode = TCFC::AtuditMode();
    return mode == EM_AuditMode::Andaroid || mode == EM_AuditMode::IOS;
}

}  // namespace splash_refs

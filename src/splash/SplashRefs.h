#pragma once
// SplashRefs: small helpers for the scene references the start-up screen's
// components keep (weak, so a destroyed widget reads as missing), the
// handlers they give their buttons, and the review-mode rule the screen
// applies.

#include <functional>
#include <memory>
#include <utility>

#include "foundation/TCFC.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"

namespace splash_refs {

// A handler that runs `handler` on `owner` while the owner lives: the
// buttons may outlive it, and must not reach a freed one.
template <class Owner>
std::function<void()> WhileAlive(Owner* owner, void (Owner::*handler)()) {
    const std::weak_ptr<Owner> self = platform::WeakRef(owner);
    return [self, handler] {
        if (const auto alive = self.lock()) (alive.get()->*handler)();
    };
}

// Binds a press of the button, or of the touch area, to `handler` on
// `owner`; the binding replaces whatever it did before.
template <class Owner>
void BindClick(const std::weak_ptr<ui::UIButton>& button, Owner* owner, void (Owner::*handler)()) {
    const auto target = button.lock();
    if (!target) return;
    target->OnClick().Clear();
    target->OnClick().Add(WhileAlive(owner, handler));
}

template <class Owner>
void BindClick(const std::weak_ptr<ui::UIBoxCollider>& area, Owner* owner, void (Owner::*handler)()) {
    if (const auto target = area.lock()) target->SetOnClick(WhileAlive(owner, handler));
}

// Whether the component's object is active in the scene.
inline bool Visible(const platform::Component& component) {
    const platform::GameObject* object = component.GetGameObject();
    return object && object->ActiveInHierarchy();
}

// Switches the component's object.
inline void SetVisible(const platform::Component& component, bool visible) {
    if (platform::GameObject* object = component.GetGameObject()) object->SetActive(visible);
}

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

/*
 * Ties a component to its game object, its coroutines and its message handlers, and takes it
 * through waking and destruction. MarkForDestroy flags it, stops its routines and queues it;
 * DisposeMarked later runs OnDestroy and detaches it. Every StartCoroutine overload ends in Run,
 * which decides whether a routine may start.
 */
#include <algorithm>

#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"

namespace platform {

Transform* Component::GetTransform() const { return m_gameObject ? m_gameObject->GetTransform() : nullptr; }

std::string Component::Name() const { return m_gameObject ? m_gameObject->Name() : Object::Name(); }

void Component::SetName(std::string name) {
    if (m_gameObject) {
        m_gameObject->SetName(std::move(name));
    } else {
        Object::SetName(std::move(name));
    }
}

bool Component::IsActiveAndEnabled() const {
    return m_bEnabled && !IsDestroyed() && m_gameObject && m_gameObject->ActiveInHierarchy();
}

bool Component::SendMessage(const std::string& method, const std::string& text) const {
    return m_gameObject && m_gameObject->SendMessage(method, text);
}

// With no owner given, the component's own token is used, so the routine ends with the component.
Coroutine Component::StartCoroutine(Routine routine) { return StartCoroutine(std::move(routine), Token()); }

Coroutine Component::StartCoroutine(std::unique_ptr<IEnumerator> routine) { return Run(std::move(routine), Token()); }

Coroutine Component::StartCoroutine(Routine routine, LifetimeToken owner) {
    return Run(std::make_shared<Routine>(std::move(routine)), std::move(owner));
}

Coroutine Component::Run(std::shared_ptr<IEnumerator> routine, LifetimeToken owner) {
    // The empty handle returned on refusal reads as not running.
    if (IsDestroyed() || !m_gameObject) return {};
    if (!m_gameObject->ActiveInHierarchy()) {
        Console::LogError("Coroutine couldn't be started because the game object '" + Name() + "' is inactive!");
        return {};
    }
    return m_routines.Start(std::move(routine), std::move(owner));
}

void Component::StopCoroutine(const Coroutine& routine) { m_routines.Stop(routine); }

void Component::StopAllCoroutines() { m_routines.StopAll(); }

void Component::RegisterMessage(const std::string& method, MessageHandler handler) {
    const auto it = std::find_if(m_messages.begin(), m_messages.end(),
                                 [&](const auto& entry) { return entry.first == method; });
    // One handler per method name: registering a name again replaces the earlier handler and keeps
    // its position.
    if (it != m_messages.end()) {
        it->second = std::move(handler);
    } else {
        m_messages.emplace_back(method, std::move(handler));
    }
}

void Component::CallAwake() {
    if (m_bAwoken) return;
    // Set before Awake runs, so a nested call returns at once and an Awake that throws is not run
    // again.
    m_bAwoken = true;
    Guard([this] { Awake(); });
}

void Component::CallOnDestroy() {
    m_routines.StopAll();
    // OnDestroy pairs with Awake: a component that never awoke gets none, and one that did gets it
    // once. Its routines are stopped either way.
    if (!m_bAwoken || m_bOnDestroyCalled) return;
    m_bOnDestroyCalled = true;
    Guard([this] { OnDestroy(); });
}

void Component::MarkForDestroy() {
    SetDestroyedFlag();
    m_routines.StopAll();
    Enqueue();
}

void Component::DisposeMarked() {
    // Runs while m_gameObject is still set, so OnDestroy can still reach the transform and the
    // name.
    CallOnDestroy();
    if (!m_gameObject) return;
    std::erase_if(m_gameObject->m_components, [this](const auto& component) { return component.get() == this; });
    m_gameObject = nullptr;
}

}  // namespace platform

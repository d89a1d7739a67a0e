#pragma once
// UIBoxCollider: the touch area of a widget; an enabled collider on a
// visible object takes the touches that fall on it (a blocker swallows them).
// A collider without a button on its object runs its own click handler,
// which a binding replaces (one handler per object, as the toolkit's event
// listener keeps it).

#include <functional>
#include <utility>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ui {

class UIBoxCollider : public platform::Component {
public:
    platform::Vector3 center;
    platform::Vector3 size{100.f, 100.f, 0.f};

    // Replaces the click handler; an empty one removes it.
    void SetOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }
    bool HasOnClick() const { return static_cast<bool>(m_onClick); }
    // Runs the handler, if any; true when one ran.
    bool Click() const {
        if (!m_onClick) return false;
        const std::function<void()> handler = m_onClick;  // it may replace itself
        handler();
        return true;
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace ui

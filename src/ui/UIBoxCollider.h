#pragma once
// UIBoxCollider: the touch area of a widget; an enabled collider on a
// visible object takes the touches that fall on it (a blocker swallows them).

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ui {

class UIBoxCollider : public platform::Component {
public:
    platform::Vector3 center;
    platform::Vector3 size{100.f, 100.f, 0.f};
};

}  // namespace ui

#pragma once
// CEmptyStartGame: the component of the first scene; at start it loads the
// start-up scene "Scene/Splash" in place of the current one.

#include "platform/GameObject.h"

class CEmptyStartGame final : public platform::Component {
protected:
    void Start() override;
};

#pragma once
// CUIClickDelay: the delay setting scene buttons carry for the game logic;
// nothing in the start-up layer acts on it.

#include "platform/GameObject.h"

class CUIClickDelay : public platform::Component {
public:
    float m_DelayTime = 2.f;
};

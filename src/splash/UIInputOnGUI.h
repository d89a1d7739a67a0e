#pragma once
// UIInputOnGUI: marks an object whose input field the toolkit feeds with key events.

#include "platform/GameObject.h"

class UIInputOnGUI : public platform::Component {};

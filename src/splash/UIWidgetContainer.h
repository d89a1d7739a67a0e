#pragma once
// UIWidgetContainer: marks an object as a container of widgets for the toolkit.

#include "platform/GameObject.h"

class UIWidgetContainer : public platform::Component {};

#pragma once
// Calls on the Android host activity: the static "currentActivity" of the
// engine player's host class, released again whatever the call does.

#include <string>

#include "platform/AndroidHost.h"

// Calls `method` on the activity of `playerClass`; host errors reach the caller.
platform::HostValue CallHostActivity(const std::string& playerClass, const std::string& method,
                                     const platform::HostArgs& args);

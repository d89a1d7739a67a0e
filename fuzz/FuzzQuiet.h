#pragma once
// What every fuzz target sets once: no console echo (the parsers log every
// line they refuse, and printing them would be most of the time spent) and
// no file log (the log is written only where a cache folder is set).

#include "platform/Application.h"
#include "platform/Console.h"

namespace fuzz {

inline int Quiet() {
    platform::Console::SetEcho(false);
    platform::Application::SetTemporaryCachePath("");
    return 0;
}

}  // namespace fuzz

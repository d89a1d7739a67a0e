#pragma once
// Guard: the component boundary. Runs engine-called code and logs what it
// throws, so one failing component never stops the frame.

#include <exception>
#include <stdexcept>

#include "platform/Console.h"

namespace platform {

// Returns false when `call` threw; the exception has been logged.
template <class F>
bool Guard(F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        Console::LogException(e);
    } catch (...) {
        Console::LogException(std::runtime_error("exception of unknown type"));
    }
    return false;
}

}  // namespace platform

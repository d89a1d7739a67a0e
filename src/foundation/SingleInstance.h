#pragma once
// The single instance of a scene component: the component keeps a static
// instance set when it is created and, when it is destroyed, clears it after
// TCK::CHECK has asserted that the destroyed component is the registered one
// (or that none is registered). Plain classes are the other form: their
// instance is made on the first Inst and dropped by a static Destroy.

#include <source_location>
#include <string>

#include "foundation/TCK.h"

// The destruction half: `name` is the component's class name. A component
// that is not the registered one leaves the instance as it is.
template <class T>
void ReleaseSingleInstance(T*& instance, const T* destroyed, const std::string& name,
                           std::source_location where = std::source_location::current()) {
    TCK::CHECK(instance == nullptr || instance == destroyed, name + " destroyed is not the registered one", where);
    instance = nullptr;
}

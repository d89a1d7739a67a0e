/*
 * Keeps a list of destroy functions and runs it from the back, so later singletons go before those
 * they may rely on.
 */
#include "korrin/Singleton.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace Korrin::Common {

void Singletons::DestroyAll() {
    struct Resetting {
        // Tied to scope, so the flag falls even if a destroy function throws.
        Resetting() { s_bResetting = true; }
        ~Resetting() { s_bResetting = false; }
    } resetting;
    // Each Destroy unregisters itself; what one makes meanwhile goes as well.
    while (!s_live.empty()) {
        const DestroyFunc destroy = s_live.back();
        destroy();
        // Guarantees progress: a destroy function that returned early without unregistering would
        // otherwise repeat forever.
        Unregister(destroy);
    }
}

void Singletons::Register(DestroyFunc destroy) {
    if (std::find(s_live.begin(), s_live.end(), destroy) == s_live.end()) s_live.push_back(destroy);
}

void Singletons::Unregister(DestroyFunc destroy) { std::erase(s_live, destroy); }

std::string Singletons::ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Namespaces end before the template arguments, if any.
    const std::size_t scopeEnd = full.rfind("::", full.find('<'));
    // For "A::B<C::D>" the search starts at '<' and finds the first "::", giving "B<C::D>".
    return scopeEnd == std::string::npos ? full : full.substr(scopeEnd + 2);
}

}  // namespace Korrin::Common

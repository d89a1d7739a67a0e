// A code module of the runtime's tests. FIXTURE_GOOD registers a component
// type; the other kinds each break one rule of a loadable module.

#include <stdexcept>

#include "platform/CodeAbi.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"

namespace {

// Shared by all instances of the component in this module; internal linkage keeps it private, so
// fixture_awakes() is the way to read it from outside.
int g_awakes = 0;

class HotFixtureComponent : public platform::Component {
public:
    void Awake() override { ++g_awakes; }
};

// With FIXTURE_NO_ENTRY nothing refers to this function, kNeeds or kFingerprint, hence
// maybe_unused on each.
[[maybe_unused]] void RegisterTypes() {
#if defined(FIXTURE_THROWS)
    throw std::runtime_error("fixture refuses");
#else
    platform::ComponentTypes::Register<HotFixtureComponent>("HotFixtureComponent");
#endif
}

#if defined(FIXTURE_NEEDS_MISSING)
[[maybe_unused]] const char* const kNeeds[] = {"Fixture.Core", "Fixture.Missing", nullptr};
#else
// The array carries no length, so the closing nullptr marks its end.
[[maybe_unused]] const char* const kNeeds[] = {"Fixture.Core", nullptr};
#endif

#if defined(FIXTURE_FOREIGN)
[[maybe_unused]] constexpr const char* kFingerprint = "interface=0;compiler=other";
#else
[[maybe_unused]] constexpr const char* kFingerprint = PREFLIGHT_CODE_ABI_FINGERPRINT;
#endif

}  // namespace

extern "C" PREFLIGHT_CODE_MODULE_EXPORT int fixture_awakes() { return g_awakes; }

#if !defined(FIXTURE_NO_ENTRY)
extern "C" PREFLIGHT_CODE_MODULE_EXPORT const platform::CodeModuleInfo* preflight_code_module() {
    // Static because the caller receives a pointer that must outlive this call. Only the address
    // of RegisterTypes is stored, so asking for the info registers nothing and cannot trigger the
    // FIXTURE_THROWS exception.
    static const platform::CodeModuleInfo info{platform::kCodeModuleInfoVersion, "Fixture", "7", kFingerprint, kNeeds,
                                               &RegisterTypes};
    return &info;
}
#endif

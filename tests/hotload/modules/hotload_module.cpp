// A code module of the hot-start tests. It registers one component type
// whose creation writes an info record naming the module and its version;
// FIXTURE_THROWS fails while registering instead.

#include <stdexcept>
#include <string>

#include "foundation/TCK.h"
#include "platform/CodeAbi.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "startup/CAppCore.h"

namespace {

class FixtureComponent : public platform::Component {
public:
    void Awake() override { TCK::TINFO(std::string(FIXTURE_COMPONENT " awake, version " FIXTURE_VERSION)); }
};

void RegisterTypes() {
#if defined(FIXTURE_THROWS)
    throw std::runtime_error("the fixture refuses to register");
#else
    platform::ComponentTypes::Register<FixtureComponent>(FIXTURE_COMPONENT);
#endif
}

const char* const kNeeds[] = {FIXTURE_NEEDED, nullptr};

}  // namespace

// The core this module sees.
extern "C" PREFLIGHT_CODE_MODULE_EXPORT const void* hotload_fixture_core() { return CAppCore::Inst(); }

extern "C" PREFLIGHT_CODE_MODULE_EXPORT const platform::CodeModuleInfo* preflight_code_module() {
    static const platform::CodeModuleInfo info{platform::kCodeModuleInfoVersion, FIXTURE_ASSEMBLY, FIXTURE_VERSION,
                                               PREFLIGHT_CODE_ABI_FINGERPRINT, kNeeds, &RegisterTypes};
    return &info;
}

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

PREFLIGHT_CODE_MODULE(FIXTURE_ASSEMBLY, FIXTURE_VERSION, kNeeds, RegisterTypes)

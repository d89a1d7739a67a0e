// The game logic's first-pass plug-in: loaded before the main module, it
// brings the component "FirstPassVersion", which the entry object carries
// first: it reports the plug-in's build when the entry object wakes. The
// main module's screens name that build as the hot-update runtime loaded
// it (the main module does not link this one).

#include <string>

#include "platform/CodeAbi.h"
#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"

#ifndef GAMELOGIC_VERSION
#error "GAMELOGIC_VERSION names the build of the module"
#endif

namespace {

constexpr const char* kModuleName = "GameLogic.FirstPass";
constexpr const char* kModuleVersion = GAMELOGIC_VERSION;

class FirstPassVersion final : public platform::Component {
protected:
    void Awake() override { platform::Console::Log(std::string(kModuleName) + " " + kModuleVersion + " is loaded"); }
};

void RegisterTypes() {
    platform::ComponentTypes::Register<FirstPassVersion>("FirstPassVersion");
}

const char* const kNeededMetadata[] = {"HybridPre", "Runtime.CoreLib", nullptr};

}  // namespace

PREFLIGHT_CODE_MODULE(kModuleName, kModuleVersion, kNeededMetadata, RegisterTypes)

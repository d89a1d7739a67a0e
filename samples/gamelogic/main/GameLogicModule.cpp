// The game logic's main module: the components of the entry object
// "LoadResSetIInitState". Its components wake in order: the plug-in's
// "FirstPassVersion", then "GameLogicStates", which installs the game
// logic's states 2 to 4 in the core, then "GameLogicHandOver", which ends
// the core's state 1 so that the next frame enters the demo.

#include "GameLogicStates.h"
#include "platform/CodeAbi.h"
#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/HotRuntime.h"
#include "platform/Prefab.h"
#include "startup/CAppCore.h"

#ifndef GAMELOGIC_VERSION
#error "GAMELOGIC_VERSION names the build of the module"
#endif

namespace {

constexpr const char* kModuleName = "GameLogic";
constexpr const char* kModuleVersion = GAMELOGIC_VERSION;
#ifndef GAMELOGIC_PLUGIN_NAME
#error "GAMELOGIC_PLUGIN_NAME names the first-pass plug-in"
#endif

// The plug-in's version as the hot-update runtime loaded it; empty when it
// is not loaded (this module does not link it).
std::string PlugInVersion() {
    const auto plugIn = platform::HotRuntime::FindModule(GAMELOGIC_PLUGIN_NAME);
    return plugIn ? plugIn->Version() : std::string();
}

class GameLogicStates final : public platform::Component {
protected:
    void Awake() override {
        CAppCore* core = CAppCore::Inst();
        if (!core) {
            platform::Console::LogError("GameLogicStates: no application core to install the states in");
            return;
        }
        gamelogic::InstallStates(*core, {kModuleVersion, PlugInVersion()});
    }
};

class GameLogicHandOver final : public platform::Component {
protected:
    void Awake() override {
        if (CAppCore* core = CAppCore::Inst()) core->LeaveState_Hybrid();
    }
};

// Neither component has fields of its own.
void RegisterTypes() {
    platform::ComponentTypes::Register<GameLogicStates>("GameLogicStates");
    platform::ComponentTypes::Register<GameLogicHandOver>("GameLogicHandOver");
}

const char* const kNeededMetadata[] = {"HybridPre", "Runtime.CoreLib", nullptr};

}  // namespace

PREFLIGHT_CODE_MODULE(kModuleName, kModuleVersion, kNeededMetadata, RegisterTypes)

// The game logic's first-pass plug-in: loaded before the main module, it
// brings the component "FirstPassVersion", which the entry object carries
// first so that the main module's screens can name the plug-in they run with.

#include <nlohmann/json.hpp>

#include "platform/CodeAbi.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"

#ifndef GAMELOGIC_VERSION
#error "GAMELOGIC_VERSION names the build of the module"
#endif

namespace {

constexpr const char* kModuleName = "GameLogic.FirstPass";
constexpr const char* kModuleVersion = GAMELOGIC_VERSION;

// Holds the plug-in's version. Its one field is written, never read: the
// version is the code's own, whatever a template or a clone says, and the
// main module reads it through the component type registry (it does not
// link this module).
class FirstPassVersion final : public platform::Component {
public:
    const char* version = kModuleVersion;
};

void RegisterTypes() {
    platform::ComponentTypes::Register<FirstPassVersion>(
        "FirstPassVersion", [](FirstPassVersion&, const nlohmann::json&, platform::AssetRefs&) {},
        [](const FirstPassVersion& component, nlohmann::json& fields, platform::AssetRefs&) {
            fields["version"] = component.version;
        });
}

const char* const kNeededMetadata[] = {"HybridPre", "Runtime.CoreLib", nullptr};

}  // namespace

extern "C" PREFLIGHT_CODE_MODULE_EXPORT const platform::CodeModuleInfo* preflight_code_module() {
    static const platform::CodeModuleInfo info{platform::kCodeModuleInfoVersion, kModuleName, kModuleVersion,
                                               PREFLIGHT_CODE_ABI_FINGERPRINT, kNeededMetadata, &RegisterTypes};
    return &info;
}

/*
 * Forwards each query to a replaceable source and caches nothing here, so Channel and ChannelPay
 * ask the source again on every call.
 */
#include "foundation/StartupSeams.h"

#include <utility>

namespace StartupSeams {
namespace {
// Empty until a setter runs; the readers test them first because calling an empty std::function
// throws.
std::function<std::optional<AppCoreSettings>()> g_appCore;
std::function<CAppCoreSettings*()> g_coreSettings;
}  // namespace

std::optional<AppCoreSettings> AppCore() { return g_appCore ? g_appCore() : std::nullopt; }

void SetAppCore(std::function<std::optional<AppCoreSettings>()> source) { g_appCore = std::move(source); }

CAppCoreSettings* CoreSettings() { return g_coreSettings ? g_coreSettings() : nullptr; }

void SetCoreSettings(std::function<CAppCoreSettings*()> source) { g_coreSettings = std::move(source); }

emPlatformType Channel() {
    const std::optional<AppCoreSettings> core = AppCore();
    return core ? core->channel : emPlatformType::GF;
}

emPlatformType ChannelPay() {
    const std::optional<AppCoreSettings> core = AppCore();
    return core ? core->channelPay : emPlatformType::GF;
}

}  // namespace StartupSeams

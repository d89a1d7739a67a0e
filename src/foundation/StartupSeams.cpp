#include "foundation/StartupSeams.h"

#include <utility>

namespace StartupSeams {
namespace {
std::function<std::optional<AppCoreSettings>()> g_appCore;
}  // namespace

std::optional<AppCoreSettings> AppCore() { return g_appCore ? g_appCore() : std::nullopt; }

void SetAppCore(std::function<std::optional<AppCoreSettings>()> source) { g_appCore = std::move(source); }

emPlatformType Channel() {
    const std::optional<AppCoreSettings> core = AppCore();
    return core ? core->channel : emPlatformType::GF;
}

emPlatformType ChannelPay() {
    const std::optional<AppCoreSettings> core = AppCore();
    return core ? core->channelPay : emPlatformType::GF;
}

}  // namespace StartupSeams

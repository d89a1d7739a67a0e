/*
 * Holds the replaceable source of the core's settings, asked anew on each call and yielding none
 * when empty.
 */
#include "startup/StartupSeams.h"

namespace StartupSeams {
namespace {
std::function<std::optional<AppCoreSettings>()> g_appCore;
}  // namespace

std::optional<AppCoreSettings> AppCore() { return g_appCore ? g_appCore() : std::nullopt; }

void SetAppCore(std::function<std::optional<AppCoreSettings>()> source) { g_appCore = std::move(source); }

}  // namespace StartupSeams

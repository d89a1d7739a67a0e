/*
 * Answers device questions from uname, the screen and the storage of the persistent-data folder.
 * Nothing is cached, so each call asks the platform again; only OpenWebUrl goes through the host
 * activity.
 */
#include "channel/CommonSDK.h"

#include <sys/utsname.h>

#include "channel/HostActivity.h"
#include "foundation/IAndroidHostContract.h"
#include "platform/Application.h"
#include "platform/HostMessages.h"
#include "ui/UIRoot.h"

// Built during static initialisation, so initialisers in other sources must not use it.
const std::string CommonSDK::SDK_JAVA_CLASS = platform::kHostPlayerClass;

namespace {

// The running system as the kernel names it; empty parts when it will not say.
utsname SystemName() {
    utsname name{};
    if (uname(&name) != 0) return utsname{};
    return name;
}

}  // namespace

std::string CommonSDK::GetSystem() {
    const utsname name = SystemName();
    // When uname fails both parts are empty and the result is a single blank, not an empty string.
    return std::string(name.sysname) + " " + name.release;
}

std::string CommonSDK::GetDeviceMode() { return SystemName().machine; }

std::string CommonSDK::GetDeviceResolution() {
    return std::to_string(ui::Screen::width()) + "x" + std::to_string(ui::Screen::height());
}

bool CommonSDK::ExistSDCard() {
    return platform::Application::Storage(platform::Application::PersistentDataPath()).present;
}

long long CommonSDK::GetSdCardFreeSize() {
    return platform::Application::Storage(platform::Application::PersistentDataPath()).FreeKiB();
}

void CommonSDK::OpenWebUrl(const std::string& _szWebUrl) {
    CallHostActivity(SDK_JAVA_CLASS, AndroidHostContract::kOpenUrl, {_szWebUrl});
}

#pragma once
// The application core's settings as the folders below the core read them.
// The core installs the sources when it wakes and they answer none once the
// core is gone; a test may install a fake instead. An empty function removes
// a source: then there is no core.

#include <functional>
#include <optional>

#include "foundation/EM_Language.h"
#include "foundation/emPlatformType.h"

struct CAppCoreSettings;

// The build settings of the application core that the layer below it reads.
struct AppCoreSettings {
    emPlatformType channel = emPlatformType::GF;       // _Channel
    emPlatformType channelPay = emPlatformType::GF;    // _Channel_Pay
    EM_Language language = EM_Language::Simplified;    // _LANGUAGE_
    int fontSizeOffset = 0;                            // _FONTSIZEOFFSET_
    bool channelMapped = false;                        // bInitChannelAll: the application id was mapped
};

namespace StartupSeams {

// The core's settings, or none while no application core exists.
std::optional<AppCoreSettings> AppCore();
void SetAppCore(std::function<std::optional<AppCoreSettings>()> source);

// The core's own settings, to read and to change (the address file overrides
// the version-server addresses); null while no application core exists.
CAppCoreSettings* CoreSettings();
void SetCoreSettings(std::function<CAppCoreSettings*()> source);

// The core's channel and pay channel; GF without a core.
emPlatformType Channel();
emPlatformType ChannelPay();

}  // namespace StartupSeams

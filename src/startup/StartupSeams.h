#pragma once
// Narrow seams through which the configuration and the tables reach parts
// built on top of them: the application core's settings, the channel
// component and the version service. Each seam is a replaceable function;
// those parts install theirs when they exist, tests install fakes.

#include <functional>
#include <optional>

#include "startup/emPlatformType.h"
#include "tables/EM_Language.h"

// The build settings of the application core that the layer below it reads.
struct AppCoreSettings {
    emPlatformType channel = emPlatformType::GF;       // _Channel
    emPlatformType channelPay = emPlatformType::GF;    // _Channel_Pay
    EM_Language language = EM_Language::Simplified;    // _LANGUAGE_
    int fontSizeOffset = 0;                            // _FONTSIZEOFFSET_
};

namespace StartupSeams {

// The core's settings, or none while no application core exists.
std::optional<AppCoreSettings> AppCore();
void SetAppCore(std::function<std::optional<AppCoreSettings>()> source);

}  // namespace StartupSeams

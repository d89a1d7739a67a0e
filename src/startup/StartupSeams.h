#pragma once
// Narrow seams through which the configuration and the tables reach parts
// built on top of them: the application core's settings, the channel
// component and the version service. Each seam is a replaceable function;
// those parts install theirs when they exist, tests install fakes. Passing
// an empty function restores the default.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "channel/ServerData.h"
#include "foundation/emPlatformType.h"
#include "foundation/EM_Language.h"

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

// The channel component's folder of built-in configuration (GetConfigDir).
// Default: the channel component's answer; without one, what the core's
// channel's component would answer (GF without a core).
std::string ChannelConfigDir();
void SetChannelConfigDir(std::function<std::string()> source);

// The server list the version service built from the version files, by id.
// Default: the channel component's version service; empty without one.
std::map<int, ServerData> VersionServiceServers();
void SetVersionServiceServers(std::function<std::map<int, ServerData>()> source);

// The version service's server-name translations: whether the list has been
// read to its end marker, and the translation of an id in the configured
// language ("" for an unknown id). Default: the channel component's version
// service; false and "" without one.
bool IsTranslatorLoaded();
void SetIsTranslatorLoaded(std::function<bool()> source);
std::string LanguageTranslator(int id);
void SetLanguageTranslator(std::function<std::string(int)> source);

}  // namespace StartupSeams

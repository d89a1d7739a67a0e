#pragma once
// What the channel component answers to the common configuration and the
// server records, each a replaceable function so that tests can answer
// without a channel component. Passing an empty function restores the
// channel's own answer.

#include <functional>
#include <map>
#include <string>

#include "channel/ServerData.h"

namespace ChannelSeams {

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

}  // namespace ChannelSeams

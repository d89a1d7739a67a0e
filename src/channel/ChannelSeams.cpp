/*
 * Answers questions of the configuration and the server records in a fixed order: a replacement
 * function if one is set, else the current channel component, else a fallback that needs no
 * component. The replacements are plain globals without a lock, so setting and asking belong on
 * one thread.
 */
#include "channel/ChannelSeams.h"

#include "channel/BaseChannel_HybridPre.h"
#include "channel/IChannelImp_HybridPre_ExFunc.h"
#include "foundation/StartupSeams.h"

namespace ChannelSeams {
namespace {
std::function<std::string()> g_channelConfigDir;
std::function<std::map<int, ServerData>()> g_versionServers;
std::function<bool()> g_translatorLoaded;
std::function<std::string(int)> g_translator;
}  // namespace

std::string ChannelConfigDir() {
    if (g_channelConfigDir) return g_channelConfigDir();
    if (BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst()) return channel->GetConfigDir();
    // Before a component exists the folder follows from the channel number alone, so the built-in
    // configuration can be found early. A channel without a component class gives an empty string.
    return IChannelImp_HybridPre_ExFunc::ConfigDirOf(StartupSeams::Channel());
}

void SetChannelConfigDir(std::function<std::string()> source) { g_channelConfigDir = std::move(source); }

std::map<int, ServerData> VersionServiceServers() {
    if (g_versionServers) return g_versionServers();
    if (const BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst()) return channel->EnumServerData();
    return {};
}

void SetVersionServiceServers(std::function<std::map<int, ServerData>()> source) { g_versionServers = std::move(source); }

bool IsTranslatorLoaded() {
    if (g_translatorLoaded) return g_translatorLoaded();
    const BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    // No component counts as not loaded, in step with the empty text LanguageTranslator gives
    // then.
    return channel && channel->m_bIsLoadTranslator;
}

void SetIsTranslatorLoaded(std::function<bool()> source) { g_translatorLoaded = std::move(source); }

std::string LanguageTranslator(int id) {
    if (g_translator) return g_translator(id);
    const BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    return channel ? channel->GetLanguageTranslator(id) : std::string{};
}

void SetLanguageTranslator(std::function<std::string(int)> source) { g_translator = std::move(source); }

}  // namespace ChannelSeams

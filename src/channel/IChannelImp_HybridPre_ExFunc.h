#pragma once
// Adds the channel component that the core's channel calls for, and tells
// its folders without one.

#include <string>

#include "channel/BaseChannel_HybridPre.h"
#include "platform/GameObject.h"
#include "foundation/emPlatformType.h"

class IChannelImp_HybridPre_ExFunc {
public:
    // Adds the component for the core's channel to `holder`; null for a
    // channel without one (the web builds) or a null holder.
    static BaseChannel_HybridPre* AddComponentSwitch_HybridPre(platform::GameObject* holder);
    // The same for a given channel.
    static BaseChannel_HybridPre* AddComponentSwitch_HybridPre(platform::GameObject* holder, emPlatformType channel);
    // What that component's GetConfigDir answers, without making one; empty
    // for a channel without a component.
    static std::string ConfigDirOf(emPlatformType channel);
};

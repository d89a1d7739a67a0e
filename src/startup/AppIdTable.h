#pragma once
// The table that maps an installed application id to the channel, the pay
// channel and the build language.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/emPlatformType.h"
#include "foundation/EM_Language.h"

struct ST_AppIdChannel {
    std::string_view appId;
    // None for a listed id that keeps the scene's settings.
    std::optional<emPlatformType> channel;
    std::optional<emPlatformType> channelPay;
    std::optional<EM_Language> language;
};

// Every row, in table order.
std::span<const ST_AppIdChannel> AppIdChannelTable();
// The row of an id (exact, case-sensitive); null when none matches.
const ST_AppIdChannel* FindAppIdChannel(std::string_view appId);

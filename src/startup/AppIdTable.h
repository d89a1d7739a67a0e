#pragma once
// The table that maps an installed application id to the channel, the pay
// channel and the build language, and the channel numbers' member names.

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

// Member name of a channel number ("ZEVNA", "ZEVXM_WEBGL_7"); the decimal
// value for a number without a member. 15000 reads "ZEVXM_WEBGL".
std::string emPlatformTypeName(emPlatformType type);
// A member name (exact letter case) or a decimal number.
std::optional<emPlatformType> ParseemPlatformType(std::string_view text);

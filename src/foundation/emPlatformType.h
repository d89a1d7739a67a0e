#pragma once
// Distribution channel numbers and publishing areas shared by the core,
// the channel components, the path transforms and the payment tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class emPlatformType : std::int32_t {
    GF = 0,
    ZEVNA = 10000,
    ZEVNA_I = 10001,
    ZEVXM = 10002,
    ZEVXM_I = 10003,
    ZEVXM_KR_I = 10004,
    ZEVXM_KR = 10005,
    ZEVSEA = 10006,
    ZEVSEA_I = 10007,
    ZEVEUR = 10008,
    ZEVEUR_I = 10009,
    ZEVME = 10010,
    ZEVME_I = 10011,
    ZEVXM_WEBGL_BEGIN = 15000,
    ZEVXM_WEBGL = 15000,
    // ZEVXM_WEBGL_1 .. ZEVXM_WEBGL_30 are 15001 .. 15030.
    ZEVXM_WEBGL_END = 16000,
    ZUVEZ = 20000,
    emPlatformType_GM = 100000,
};

// The web channel n (1 to 30): ZEVXM_WEBGL_n.
constexpr emPlatformType ZEVXM_WEBGL_N(int n) {
    return static_cast<emPlatformType>(static_cast<std::int32_t>(emPlatformType::ZEVXM_WEBGL) + n);
}

// Member name of a channel number ("ZEVNA", "ZEVXM_WEBGL_7"); the decimal
// value for a number without a member. 15000 reads "ZEVXM_WEBGL".
std::string emPlatformTypeName(emPlatformType type);
// A member name (exact letter case) or a decimal number.
std::optional<emPlatformType> ParseemPlatformType(std::string_view text);

enum class EMIssuArea : std::int32_t { Null = 0, vo = 1, trask = 2 };

// Member name of an area as the variant folders spell it ("vo", "trask").
const char* EMIssuAreaName(EMIssuArea area);

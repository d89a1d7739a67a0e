/*
 * Converts channel and area numbers to text and back. Both channel functions search one name table
 * first, then compute the numbered web channels from their offset, and fall back to plain decimals
 * last. A number written by emPlatformTypeName is therefore meant to be readable by
 * ParseemPlatformType.
 */
#include "foundation/emPlatformType.h"

#include <array>
#include <utility>

#include "platform/StringUtil.h"

namespace {

using P = emPlatformType;

// The first match wins, so ZEVXM_WEBGL must stay ahead of ZEVXM_WEBGL_BEGIN: both are 15000, and
// 15000 has to read "ZEVXM_WEBGL". The array size must equal the number of entries, since a spare
// slot would be an empty name with value 0 and empty text would parse as GF.
constexpr std::array<std::pair<std::string_view, P>, 18> kNames{{
    {"GF", P::GF},
    {"ZEVNA", P::ZEVNA},
    {"ZEVNA_I", P::ZEVNA_I},
    {"ZEVXM", P::ZEVXM},
    {"ZEVXM_I", P::ZEVXM_I},
    {"ZEVXM_KR_I", P::ZEVXM_KR_I},
    {"ZEVXM_KR", P::ZEVXM_KR},
    {"ZEVSEA", P::ZEVSEA},
    {"ZEVSEA_I", P::ZEVSEA_I},
    {"ZEVEUR", P::ZEVEUR},
    {"ZEVEUR_I", P::ZEVEUR_I},
    {"ZEVME", P::ZEVME},
    {"ZEVME_I", P::ZEVME_I},
    {"ZEVXM_WEBGL", P::ZEVXM_WEBGL},
    {"ZEVXM_WEBGL_BEGIN", P::ZEVXM_WEBGL_BEGIN},
    {"ZEVXM_WEBGL_END", P::ZEVXM_WEBGL_END},
    {"ZUVEZ", P::ZUVEZ},
    {"emPlatformType_GM", P::emPlatformType_GM},
}};

constexpr std::string_view kWebPrefix = "ZEVXM_WEBGL_";
constexpr int kWebChannels = 30;

}  // namespace

const char* EMIssuAreaName(EMIssuArea area) {
    switch (area) {
        case EMIssuArea::Null: return "Null";
        case EMIssuArea::vo: return "vo";
        case EMIssuArea::trask: return "trask";
    }
    // Reached by a number cast to the enum without a member of its own.
    return "Null";
}

std::string emPlatformTypeName(emPlatformType type) {
    for (const auto& [name, value] : kNames) {
        if (value == type) return std::string(name);
    }
    // 15007 - 15000 = 7 gives "ZEVXM_WEBGL_7"; 15031 gives 31, is out of range and comes out as
    // "15031".
    const int n = static_cast<int>(type) - static_cast<int>(P::ZEVXM_WEBGL);
    if (n >= 1 && n <= kWebChannels) return std::string(kWebPrefix) + std::to_string(n);
    return std::to_string(static_cast<int>(type));
}

std::optional<emPlatformType> ParseemPlatformType(std::string_view text) {
    for (const auto& [name, value] : kNames) {
        if (name == text) return value;
    }
    // The BEGIN and END names share this prefix but were already matched in the table.
    // "ZEVXM_WEBGL_31" ends here with no value and is not tried as a decimal.
    if (strutil::StartsWith(text, kWebPrefix)) {
        const auto n = strutil::ParseInt(text.substr(kWebPrefix.size()));
        if (n && *n >= 1 && *n <= kWebChannels) return ZEVXM_WEBGL_N(*n);
        return std::nullopt;
    }
    // The number need not have a member: "12345" is accepted and yields the enum value 12345.
    if (const auto value = strutil::ParseInt(text)) return static_cast<emPlatformType>(*value);
    return std::nullopt;
}

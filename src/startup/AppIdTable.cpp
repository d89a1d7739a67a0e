#include "startup/AppIdTable.h"

#include <array>
#include <string>
#include <utility>

#include "platform/StringUtil.h"

namespace {

using P = emPlatformType;
using L = EM_Language;

constexpr std::array<ST_AppIdChannel, 18> kRows{{
    {"com.marl.gest", P::ZEVNA, P::ZEVNA, L::English},
    {"com.marl.gest.zh", P::ZEVXM, P::ZEVXM, L::English},
    {"com.marl.gest.one", P::ZEVXM, P::ZEVXM, L::Korean},
    {"com.quill.gest.na", P::ZEVNA, P::ZEVNA, L::English},
    {"com.quill.gest.kr", P::ZEVXM, P::ZEVXM_KR, L::Korean},
    {"com.ondrel.qg", P::ZEVNA_I, P::ZEVNA_I, L::English},
    {"com.ondrel.qg.zh", P::ZEVXM_I, P::ZEVXM_I, L::English},
    {"com.ondrel.qg.kr", P::ZEVXM_I, P::ZEVXM_KR_I, L::Korean},
    {"com.vizure.quill.sea", P::ZEVNA, P::ZEVSEA, L::English},
    {"com.vizure.quill.eur", P::ZEVNA, P::ZEVEUR, L::English},
    {"com.vizure.quill.mena", P::ZEVNA, P::ZEVME, L::English},
    {"com.vizure.quill.jp", P::ZEVNA, P::ZEVNA, L::English},
    {"com.vizure.gest.sea", P::ZEVNA_I, P::ZEVSEA_I, L::English},
    {"com.vizure.gest.eur", P::ZEVNA_I, P::ZEVEUR_I, L::English},
    {"com.vizure.gest.mena", P::ZEVNA_I, P::ZEVME_I, L::English},
    {"com.vizure.gest.jp", P::ZEVNA_I, P::ZEVNA_I, L::English},
    {"com.quill.tk.zenn", P::ZUVEZ, P::ZUVEZ, L::Traditional},
    {"com.vemmo.plo", std::nullopt, std::nullopt, std::nullopt},
}};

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

std::span<const ST_AppIdChannel> AppIdChannelTable() { return kRows; }

const ST_AppIdChannel* FindAppIdChannel(std::string_view appId) {
    for (const auto& row : kRows) {
        if (row.appId == appId) return &row;
    }
    return nullptr;
}

std::string emPlatformTypeName(emPlatformType type) {
    for (const auto& [name, value] : kNames) {
        if (value == type) return std::string(name);
    }
    const int n = static_cast<int>(type) - static_cast<int>(P::ZEVXM_WEBGL);
    if (n >= 1 && n <= kWebChannels) return std::string(kWebPrefix) + std::to_string(n);
    return std::to_string(static_cast<int>(type));
}

std::optional<emPlatformType> ParseemPlatformType(std::string_view text) {
    for (const auto& [name, value] : kNames) {
        if (name == text) return value;
    }
    if (strutil::StartsWith(text, kWebPrefix)) {
        const auto n = strutil::ParseInt(text.substr(kWebPrefix.size()));
        if (n && *n >= 1 && *n <= kWebChannels) return ZEVXM_WEBGL_N(*n);
        return std::nullopt;
    }
    if (const auto value = strutil::ParseInt(text)) return static_cast<emPlatformType>(*value);
    return std::nullopt;
}

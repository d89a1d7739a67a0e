/*
 * Finds the row of an installed application id in a table fixed at compile time. The rows live as
 * long as the program, so the span and the row pointers handed out stay valid.
 */
#include "startup/AppIdTable.h"

#include <array>

namespace {

using P = emPlatformType;
using L = EM_Language;

// The size is written out and must follow the rows: a larger number would add rows with an empty
// id, which an empty application id would match.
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

}  // namespace

std::span<const ST_AppIdChannel> AppIdChannelTable() { return kRows; }

const ST_AppIdChannel* FindAppIdChannel(std::string_view appId) {
    // The scan stops at the first match, so a repeated id further down would have no effect.
    for (const auto& row : kRows) {
        if (row.appId == appId) return &row;
    }
    return nullptr;
}

#pragma once
// World variants: each selects variant table files (a folder named after
// the member) and is the player's or a deep link's world choice.

#include <cstdint>
#include <optional>
#include <string_view>

enum class EM_MultiAreaWorld : std::int32_t {
    Invalid = -1,
    Normal = 0,
    DS_WestLife = 1,
    DS_AncientStyle = 2,
    DS_Gangster = 3,
    DS_FaceMM = 4,
    DS_Style01 = 5,
    DS_Style02 = 6,
    DS_Style03 = 7,
    DS_Style04 = 8,
    DS_Style05 = 9,
    DS_Style06 = 10,
    DS_Style07 = 11,
    DS_Style08 = 12,
    DS_Style09 = 13,
    DS_Style10 = 14,
    Max = 15,
};

std::string_view EM_MultiAreaWorldName(EM_MultiAreaWorld world);

// A member name (letter case ignored) or a decimal number naming a member.
std::optional<EM_MultiAreaWorld> ParseEM_MultiAreaWorld(std::string_view text);

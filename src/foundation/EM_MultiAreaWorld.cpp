/*
 * Maps world variants to names and back by position in one table, which starts with Invalid (-1)
 * and so runs one ahead of the enum values.
 */
#include "foundation/EM_MultiAreaWorld.h"

#include <array>

#include "platform/StringUtil.h"

namespace {

constexpr std::array<std::string_view, 17> kNames = {
    "Invalid",    "Normal",     "DS_WestLife", "DS_AncientStyle", "DS_Gangster", "DS_FaceMM",
    "DS_Style01", "DS_Style02", "DS_Style03",  "DS_Style04",      "DS_Style05",  "DS_Style06",
    "DS_Style07", "DS_Style08", "DS_Style09",  "DS_Style10",      "Max",
};

}  // namespace

std::string_view EM_MultiAreaWorldName(EM_MultiAreaWorld world) {
    const int index = static_cast<int>(world) + 1;
    return index >= 0 && index < static_cast<int>(kNames.size()) ? kNames[index] : std::string_view();
}

std::optional<EM_MultiAreaWorld> ParseEM_MultiAreaWorld(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // Undoes the shift: DS_WestLife is found at index 2 and returns 1.
        if (strutil::EqualsIgnoreCase(text, kNames[i])) return static_cast<EM_MultiAreaWorld>(static_cast<int>(i) - 1);
    }
    // -1 and 15 pass too, so callers can receive Invalid or Max.
    if (const auto value = strutil::ParseInt(text); value && *value >= -1 && *value <= 15) {
        return static_cast<EM_MultiAreaWorld>(*value);
    }
    return std::nullopt;
}

/*
 * Converts review modes to names and back; the enum values 0 to 3 serve as indexes into one name
 * table, so both must keep the same order.
 */
#include "foundation/EM_AuditMode.h"

#include <array>

#include "platform/StringUtil.h"

namespace {
constexpr std::array<std::string_view, 4> kNames = {"Custom", "Andaroid", "IOS", "Max"};
}  // namespace

std::string_view EM_AuditModeName(EM_AuditMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    return index < kNames.size() ? kNames[index] : std::string_view("Custom");
}

std::optional<EM_AuditMode> ParseEM_AuditMode(std::string_view text) {
    const std::string_view trimmed = strutil::Trim(text);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (strutil::EqualsIgnoreCase(trimmed, kNames[i])) return static_cast<EM_AuditMode>(i);
    }
    // Tried only after the names: "2" gives IOS, while "4" and "-1" give none.
    if (const auto value = strutil::ParseInt(trimmed); value && *value >= 0 && *value < static_cast<int>(kNames.size())) {
        return static_cast<EM_AuditMode>(*value);
    }
    return std::nullopt;
}

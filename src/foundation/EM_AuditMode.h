#pragma once
// Review modes: the store review a build is running under. A mode other than
// Custom and Max selects variant table files (a folder named after the member).

#include <cstdint>
#include <optional>
#include <string_view>

enum class EM_AuditMode : std::int32_t { Custom = 0, Andaroid = 1, IOS = 2, Max = 3 };

// Member name ("Custom", "Andaroid", "IOS", "Max").
std::string_view EM_AuditModeName(EM_AuditMode mode);

// A review mode proper: neither Custom nor Max.
constexpr bool IsReviewMode(EM_AuditMode mode) { return mode != EM_AuditMode::Custom && mode != EM_AuditMode::Max; }

// A member name (letter case ignored) or a decimal number naming a member.
std::optional<EM_AuditMode> ParseEM_AuditMode(std::string_view text);

#pragma once
// Interface languages. The member names are part of file formats (table
// columns such as "String_English", language lists, font maps).

#include <cstdint>
#include <optional>
#include <string_view>

enum class EM_Language : std::int32_t {
    Initialize = -1,
    Simplified = 0,
    Traditional = 1,
    English = 2,
    Thai = 3,
    Vietnamese = 4,
    Spanish = 5,
    Portuguese = 6,
    German = 7,
    French = 8,
    Japanese = 9,
    Korean = 10,
    Russian = 11,
    Hindi = 12,
    Indonesian = 13,
    Filipino = 14,
    Arabic = 15,
    Italian = 16,
    Dutch = 17,
    Norwegian = 18,
    Sami = 19,
    Polish = 20,
    Hebrew = 21,
    Turkish = 22,
    Urdu = 23,
    Portuguese_BZ = 24,
    Swedish = 25,
    Max = 26,
};

// Member name ("English"); "Initialize" / "Max" for those members.
std::string_view EM_LanguageName(EM_Language language);

// A member name (exact letter case unless ignoreCase) or a decimal number
// naming a member; none otherwise.
std::optional<EM_Language> ParseEM_Language(std::string_view text, bool ignoreCase = false);

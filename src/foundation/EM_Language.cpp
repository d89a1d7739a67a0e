/*
 * Maps languages to their names and back through one table whose order must follow the enum. Since
 * the enum starts at -1, a table index is always the value plus one.
 */
#include "foundation/EM_Language.h"

#include <array>

#include "platform/StringUtil.h"

namespace {

constexpr std::array<std::string_view, 28> kNames = {
    "Initialize", "Simplified", "Traditional", "English",   "Thai",          "Vietnamese", "Spanish",
    "Portuguese", "German",     "French",      "Japanese",  "Korean",        "Russian",    "Hindi",
    "Indonesian", "Filipino",   "Arabic",      "Italian",   "Dutch",         "Norwegian",  "Sami",
    "Polish",     "Hebrew",     "Turkish",     "Urdu",      "Portuguese_BZ", "Swedish",    "Max",
};


}  // namespace

std::string_view EM_LanguageName(EM_Language language) {
    // English is 2, so its name sits at index 3; a value outside -1 to 26 gives an empty view.
    const int index = static_cast<int>(language) + 1;
    return index >= 0 && index < static_cast<int>(kNames.size()) ? kNames[index] : std::string_view();
}

std::optional<EM_Language> ParseEM_Language(std::string_view text, bool ignoreCase) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (ignoreCase ? strutil::EqualsIgnoreCase(text, kNames[i]) : text == kNames[i]) {
            return static_cast<EM_Language>(static_cast<int>(i) - 1);
        }
    }
    // A number is the enum value itself, not the table index: "2" is English.
    if (const auto value = strutil::ParseInt(text); value && *value >= -1 && *value <= 26) {
        return static_cast<EM_Language>(*value);
    }
    return std::nullopt;
}

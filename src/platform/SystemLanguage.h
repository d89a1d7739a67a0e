#pragma once
// SystemLanguage: the device's interface language as the engine names it,
// with the name parser the language lists use. The desktop reports English
// unless the player (or a test) sets another one.

#include <optional>
#include <string_view>

namespace platform {

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

// The member name ("ChineseSimplified"); "" for a value outside the enum.
std::string_view SystemLanguageName(SystemLanguage language);

// A member name in exact letter case, or the decimal number of a member;
// none otherwise.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text);

// The device language; English until set. Any thread may read it.
SystemLanguage GetSystemLanguage();
void SetSystemLanguage(SystemLanguage language);

}  // namespace platform

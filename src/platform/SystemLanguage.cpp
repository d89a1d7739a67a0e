/*
 * Translates between language values and their names through one table indexed by the enum's
 * numeric value, and holds the current language in a process-wide atomic. Parsing and naming rely
 * on the table having the enum's order.
 */
#include "platform/SystemLanguage.h"

#include <array>
#include <atomic>
#include <charconv>

namespace platform {

namespace {

constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic",     "Basque",        "Belarusian", "Bulgarian",  "Catalan",
    "Chinese",   "Czech",      "Danish",        "Dutch",      "English",    "Estonian",
    "Faroese",   "Finnish",    "French",        "German",     "Greek",      "Hebrew",
    "Hungarian", "Icelandic",  "Indonesian",    "Italian",    "Japanese",   "Korean",
    "Latvian",   "Lithuanian", "Norwegian",     "Polish",     "Portuguese", "Romanian",
    "Russian",   "SerboCroatian", "Slovak",     "Slovenian",  "Spanish",    "Swedish",
    "Thai",      "Turkish",    "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};
// Catches a missing or extra entry when the enum changes, but not two entries in the wrong order.
static_assert(kNames.size() == static_cast<std::size_t>(SystemLanguage::Unknown) + 1);

std::atomic<SystemLanguage> g_systemLanguage{SystemLanguage::English};

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    // A negative value becomes a very large index, so the single upper bound rejects it too.
    const auto index = static_cast<std::size_t>(language);
    return index < kNames.size() ? kNames[index] : std::string_view();
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (text == kNames[i]) return static_cast<SystemLanguage>(i);
    }
    // No name matched, so the text must be a number in full: "10" gives English, while "43", "+1"
    // and " 1" give none.
    int value = -1;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (!text.empty() && ec == std::errc() && ptr == end && value >= 0 &&
        value < static_cast<int>(kNames.size())) {
        return static_cast<SystemLanguage>(value);
    }
    return std::nullopt;
}

SystemLanguage GetSystemLanguage() { return g_systemLanguage.load(); }

void SetSystemLanguage(SystemLanguage language) { g_systemLanguage.store(language); }

}  // namespace platform

/*
 * A single left-to-right scan copies literal text up to each opening brace, then either puts in an
 * argument or emits the brace itself and resumes just behind it.
 */
#include "startup/FormatPlaces.h"

#include <algorithm>
#include <optional>

namespace {

// The number a place "{n}" names, when its inside is decimal digits only.
std::optional<std::size_t> PlaceIndex(std::string_view inside) {
    // Nine digits stay below 2^32, so the sum below cannot overflow even a 32-bit size_t.
    if (inside.empty() || inside.size() > 9) return std::nullopt;
    if (!std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::size_t index = 0;
    for (const char c : inside) index = index * 10 + static_cast<std::size_t>(c - '0');
    return index;
}

}  // namespace

std::string FormatPlaces(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string text;
    std::size_t pos = 0;
    for (std::size_t open = format.find('{'); open != std::string_view::npos; open = format.find('{', pos)) {
        const std::size_t close = format.find('}', open);
        if (close == std::string_view::npos) break;
        const auto index = PlaceIndex(format.substr(open + 1, close - open - 1));
        text += format.substr(pos, open - pos);
        if (index && *index < args.size()) {
            text += *(args.begin() + *index);
            pos = close + 1;
        } else {
            // Only the brace is consumed, so in "{{0}" the second brace is still tried and args[0]
            // follows a literal "{".
            text += '{';
            pos = open + 1;
        }
    }
    text += format.substr(pos);
    return text;
}

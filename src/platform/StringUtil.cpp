/*
 * Works on text byte by byte with fixed ASCII rules, independent of the locale, so bytes of
 * multi-byte UTF-8 characters pass through case changes and trimming untouched. The public
 * functions are mostly thin fronts: both integer parsers share ParseInteger, both escapers share
 * Escape, and the single-character Split forwards to the string one. Trim returns a view into its
 * argument, which must outlive it; the functions that build text return their own copies.
 */
#include "platform/StringUtil.h"

#include <algorithm>
#include <charconv>

namespace strutil {
namespace {

// The number a place "{n}" names, when its inside is decimal digits only.
std::optional<std::size_t> PlaceIndex(std::string_view inside) {
    // Nine digits reach at most 999,999,999, so the sum below cannot overflow even a 32-bit
    // size_t.
    if (inside.empty() || inside.size() > 9) return std::nullopt;
    if (!std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::size_t index = 0;
    for (const char c : inside) index = index * 10 + static_cast<std::size_t>(c - '0');
    return index;
}


// Spelled out because std::isspace follows the locale and is undefined for negative char values.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    // from_chars accepts a minus sign but no plus, so the plus is removed first; a lone "+" then
    // ends as empty text.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A value outside T's range sets ec, and trailing characters as in "12a" leave ptr short of
    // the end; both give none.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string Escape(std::string_view text, bool spaceAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F: 0xC3 becomes "%C3",
    // where a negative char would index outside kHex.
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else if (spaceAsPlus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> Split(std::string_view text, std::string_view sep, bool dropEmpty) {
    std::vector<std::string> pieces;
    // An empty separator is found at every position without moving start, so the loop below would
    // never end; the text stays one piece.
    if (sep.empty()) {
        if (!(dropEmpty && text.empty())) pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        // n separators give n + 1 pieces before any are dropped: "a,,b" yields "a", "" and "b",
        // and an empty text yields one empty piece.
        const std::size_t at = text.find(sep, start);
        const std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!(dropEmpty && piece.empty())) pieces.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + sep.size();
    }
    return pieces;
}

std::vector<std::string> Split(std::string_view text, char sep, bool dropEmpty) {
    // The view points at the parameter, which lives until the call returns; the pieces are copies
    // and do not refer to it.
    return Split(text, std::string_view(&sep, 1), dropEmpty);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    // The search resumes behind the match in the source, so inserted text is not searched again
    // and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(text.substr(start, at - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

std::string EscapeUrl(std::string_view text) { return Escape(text, false); }
std::string EscapeForm(std::string_view text) { return Escape(text, true); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::optional<int> ParseInt(std::string_view text) { return ParseInteger<int>(text); }
std::optional<long long> ParseInt64(std::string_view text) { return ParseInteger<long long>(text); }

std::string Quote(std::string_view text) {
    if (text.size() <= kQuoteLimit) return std::string(text);
    // text[cut] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back: a three-byte character starting at 299 moves the
    // cut from 300 to 299.
    std::size_t cut = kQuoteLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string FormatPlaces(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string text;
    std::size_t pos = 0;
    for (std::size_t open = format.find('{'); open != std::string_view::npos; open = format.find('{', pos)) {
        const std::size_t close = format.find('}', open);
        // Without a closing brace no place can follow; the append after the loop copies the rest
        // from pos.
        if (close == std::string_view::npos) break;
        const auto index = PlaceIndex(format.substr(open + 1, close - open - 1));
        text += format.substr(pos, open - pos);
        if (index && *index < args.size()) {
            text += *(args.begin() + *index);
            pos = close + 1;
        } else {
            text += '{';
            // Only the brace is consumed, so a place nested behind it is still found: "{{0}" with
            // "x" gives "{x".
            pos = open + 1;
        }
    }
    text += format.substr(pos);
    return text;
}

}  // namespace strutil

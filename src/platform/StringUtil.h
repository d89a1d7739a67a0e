#pragma once
// Small text helpers shared across the layer (ASCII rules: the file formats
// the layer reads are ASCII where these apply).

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strutil {

char ToLowerAscii(char c);
std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Blanks and line-control characters (space, \t, \n, \v, \f, \r) at both ends.
std::string_view Trim(std::string_view text);

// Cut at every occurrence of `sep`; with dropEmpty, empty pieces are left out.
std::vector<std::string> Split(std::string_view text, char sep, bool dropEmpty);
std::vector<std::string> Split(std::string_view text, std::string_view sep, bool dropEmpty);

// Every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Percent-escaping of everything but the unreserved characters
// (A-Z a-z 0-9 - . _ ~), for query values.
std::string EscapeUrl(std::string_view text);
// The same for form bodies (application/x-www-form-urlencoded), where a
// space becomes "+".
std::string EscapeForm(std::string_view text);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Fills the numbered places "{0}", "{1}" ... of a format with their texts:
// each "{n}" with n below the number of args becomes args[n]; everything
// else, other places included, stays as written. One pass: a text that
// itself holds "{1}" is not filled again.
std::string FormatPlaces(std::string_view format, std::initializer_list<std::string_view> args);

// A whole decimal 32/64-bit integer with optional surrounding white space
// and sign, nothing else; none otherwise.
std::optional<int> ParseInt(std::string_view text);
std::optional<long long> ParseInt64(std::string_view text);

// Outside input (a server's line, a version, an address) as a record quotes
// it: whole up to kQuoteLimit bytes; a longer text is cut there (at the start
// of a UTF-8 character) and followed by "... (N bytes)" with its whole length,
// so one record stays small whatever the input.
inline constexpr std::size_t kQuoteLimit = 300;
std::string Quote(std::string_view text);

}  // namespace strutil

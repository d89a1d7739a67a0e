#pragma once
// Text encodings at the edge of the program: texts are UTF-8 inside, files
// and bodies may be UTF-16 little-endian (with or without a byte-order mark)
// or GB2312. UTF-16 LE to UTF-8 has its own fast decoder (most texts are
// ASCII); the other conversions go through iconv. Invalid input is
// replaced, never fatal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace encoding {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kUtf16LeBom[2] = {0xFF, 0xFE};

// The code point of UTF-8 text at `i`, moving `i` past it; a byte that
// starts no whole sequence stands for itself.
char32_t NextCodePoint(std::string_view text, std::size_t& i);
// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 to UTF-16 little-endian, without a byte-order mark.
Bytes Utf8ToUtf16Le(std::string_view text);
// UTF-16 little-endian (no mark expected; an odd last byte is dropped) to
// UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t size);
std::string Utf16LeToUtf8(const Bytes& bytes);
// The same for `units` 16-bit units into `out`, which has room for 3 bytes a
// unit plus 1; returns the bytes written. For large texts decoded in place.
std::size_t Utf16LeToUtf8Into(const std::uint8_t* data, std::size_t units, char* out);

std::string Gb2312ToUtf8(const std::uint8_t* data, std::size_t size);
Bytes Utf8ToGb2312(std::string_view text);

// The byte-order mark a text starts with.
enum class Bom { None, Utf8, Utf16Le, Utf16Be };
Bom DetectBom(const std::uint8_t* data, std::size_t size);

// Decodes a downloaded or stored text by its byte-order mark: UTF-16 LE or
// BE, UTF-8 with or without a mark (the mark is dropped).
std::string DecodeByBom(const std::uint8_t* data, std::size_t size);
std::string DecodeByBom(const Bytes& bytes);

// The number of UTF-16 units a UTF-8 text takes, without converting it: a
// 4-byte sequence (a surrogate pair) counts two.
std::size_t Utf16Length(std::string_view text);

// UTF-16 code units of a UTF-8 text (for rules that count 16-bit characters).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace encoding

/*
 * Cuts tab-separated UTF-8 table text into lines and cells, parses number cells, and fills the
 * store that holds a whole table. The cutting functions return views into the caller's text, so
 * that text must outlive them; TitleNames and DataCells make copies instead. FindLineBreak is the
 * shared base of line cutting and treats "\n" and "\r" alike, which makes "\r\n" yield an extra
 * empty line that the readers pass over. Byte streams go through SkipMark before they are decoded
 * from UTF-16.
 */
#include "tables/TBLTextFormat.h"

#include <sys/mman.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"

namespace tbltext {
namespace {

// Length of the Unicode white space character that starts at p (0 when none).
std::size_t WhiteAtFront(const unsigned char* p, std::size_t n) {
    // Reads p[0] unconditionally, so n must be at least 1.
    const unsigned char c = p[0];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // Other ASCII characters, continuation bytes and bytes that cannot start a valid sequence all
    // end here.
    if (c < 0xC2) return 0;
    if (c == 0xC2 && n >= 2) return (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;  // U+0085, U+00A0
    if (n < 3) return 0;
    if (c == 0xE1) return (p[1] == 0x9A && p[2] == 0x80) ? 3 : 0;                      // U+1680
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && p[1] == 0x80) {
        return ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF) ? 3 : 0;
    }
    if (c == 0xE2 && p[1] == 0x81) return p[2] == 0x9F ? 3 : 0;                         // U+205F
    if (c == 0xE3) return (p[1] == 0x80 && p[2] == 0x80) ? 3 : 0;                      // U+3000
    return 0;
}

// Length of the Unicode white space character that ends at end (0 when none).
std::size_t WhiteAtBack(const unsigned char* begin, const unsigned char* end) {
    // Needs begin < end. UTF-8 is read backwards by guessing where the last character starts: for
    // U+3000 (E3 80 80) the last byte is 0x80 and the one before is not 0xC2, so the three bytes
    // from end - 3 are tested.
    const unsigned char c = end[-1];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n >= 2 && end[-2] == 0xC2) return WhiteAtFront(end - 2, 2);
    // Only a full length of 3 counts. For a blank followed by a two-byte letter (20 C3 A9)
    // WhiteAtFront returns 1 for the blank, and accepting that would cut into the letter.
    if (n >= 3) return WhiteAtFront(end - 3, 3) == 3 ? 3 : 0;
    return 0;
}

// The units of a stream after its leading mark, if any.
std::size_t SkipMark(const std::uint8_t*& data, std::size_t size) {
    // Moves the caller's pointer past the two-byte mark and returns 16-bit units, not bytes: 7
    // bytes that begin with FF FE leave 5, which makes 2 units, and the odd byte is dropped.
    if (const encoding::Bom bom = encoding::DetectBom(data, size); bom == encoding::Bom::Utf16Le || bom == encoding::Bom::Utf16Be) {
        data += 2;
        size -= 2;
    }
    return size / 2;
}

}  // namespace

bool IsValidLine(std::string_view line) {
    if (line.empty() || line[0] == '\t') return false;
    return !(line.size() >= 2 && line[0] == '/' && line[1] == '/');
}

// When the text is all white space the first loop brings b to e, the second does not run, and the
// result is an empty view.
std::string_view TrimWhite(std::string_view text) {
    auto* b = reinterpret_cast<const unsigned char*>(text.data());
    auto* e = b + text.size();
    while (b < e) {
        const std::size_t n = WhiteAtFront(b, static_cast<std::size_t>(e - b));
        if (n == 0) break;
        b += n;
    }
    while (e > b) {
        const std::size_t n = WhiteAtBack(b, e);
        if (n == 0) break;
        e -= n;
    }
    return {reinterpret_cast<const char*>(b), static_cast<std::size_t>(e - b)};
}

std::string_view StripBom(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // substr clamps the count, so a text shorter than three bytes simply compares unequal.
    return text.substr(0, 3) == bom ? text.substr(3) : text;
}

std::optional<std::size_t> LineModeTitleEnd(std::string_view text, const std::string& path) {
    // FindLineBreak returns the size when there is no break, so a title row without any line after
    // it is refused as well.
    const std::size_t titleEnd = FindLineBreak(text, 0);
    if (titleEnd == 0 || titleEnd == text.size()) {
        platform::Console::LogWarning("LoadFromFile Faild:" + path + " Maybe It's null txt !");
        return std::nullopt;
    }
    return titleEnd;
}

std::optional<std::string_view> NextValidLine(std::string_view text, std::size_t& pos) {
    while (pos < text.size()) {
        const std::size_t start = pos;
        const std::size_t end = FindLineBreak(text, start);
        // May end one past the size, which the loop condition accepts. For "a\r\nb" the first call
        // returns "a" and sets pos to 2; the next passes over the empty line at 2 and returns "b"
        // with pos at 5.
        pos = end + 1;
        const std::string_view line = text.substr(start, end - start);
        if (IsValidLine(line)) return line;
    }
    return std::nullopt;
}

std::string_view TextRange(std::string_view text, int nFrom, int nLength, const std::string& file,
                           const char* caller) {
    // The sign tests come first, because a negative int cast to size_t would become a huge number.
    // An empty range exactly at the end of the text is allowed.
    if (nFrom < 0 || nLength < 0 || static_cast<std::size_t>(nFrom) + static_cast<std::size_t>(nLength) > text.size()) {
        throw TBLFormatError("TBL:" + file + " " + caller + " out of the text:" + std::to_string(nFrom) + "+" +
                             std::to_string(nLength));
    }
    return text.substr(static_cast<std::size_t>(nFrom), static_cast<std::size_t>(nLength));
}

const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Runs only while 16 whole bytes remain, so the load never reads past end; the plain loop
    // below handles the rest, or everything without SSE2.
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        // Bit i of the mask stands for byte p[i], so the lowest set bit is the first break:
        // "ab\n..." gives bit 2 and p + 2.
        if (m != 0) return p + __builtin_ctz(static_cast<unsigned>(m));
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

std::size_t FindLineBreak(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    return static_cast<std::size_t>(FindLineBreak(text.data() + pos, text.data() + text.size()) - text.data());
}

std::vector<std::string> TitleNames(std::string_view line, bool bTrim, bool bStripBom) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    // "<=" lets the last piece be handled even when it is empty; pos then becomes size + 1 and
    // ends the loop.
    while (pos <= line.size()) {
        std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) tab = line.size();
        std::string_view piece = line.substr(pos, tab - pos);
        if (bTrim) piece = TrimWhite(piece);
        if (bStripBom) piece = StripBom(piece);
        if (!piece.empty()) names.emplace_back(piece);
        pos = tab + 1;
    }
    return names;
}

void DataCells(std::string_view line, std::size_t nColCount, bool bTrim, std::vector<std::string>& cells) {
    cells.resize(nColCount);
    // ForEachCell calls back for each index below nColCount, so no text of an earlier row survives
    // in the reused cells. "1\t\tx" with four columns gives "1", "", "x", "".
    ForEachCell(line, nColCount, bTrim, [&](std::size_t i, std::string_view piece) { cells[i].assign(piece); });
}

void CellViews(std::string_view line, std::size_t nColCount, bool bTrim, std::vector<std::string_view>& cells) {
    cells.resize(nColCount);
    // The views point into the line and become invalid with its storage.
    ForEachCell(line, nColCount, bTrim, [&](std::size_t i, std::string_view piece) { cells[i] = piece; });
}

std::optional<float> ParseInvariantFloat(std::string_view text) {
    text = strutil::Trim(text);
    // std::from_chars accepts neither a leading "+" nor separators, so the number is rebuilt
    // without them: "+1,234.5" becomes "1234.5".
    std::string digits;  // the number without "+" and thousands separators
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') digits += '-';
        ++i;
    }
    bool bDigit = false;
    // A comma counts only after a digit, so ",5" stops here and is refused for having no digit.
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || (bDigit && text[i] == ',')); ++i) {
        if (text[i] != ',') digits += text[i], bDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) digits += text[i], bDigit = true;
    }
    if (!bDigit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        digits += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
        const std::size_t expStart = i;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) digits += text[i];
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (i == expStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Below the smallest double the number reads as zero; above the
        // largest it is out of range.
        if (digits.find("e-") == std::string::npos && digits.find("E-") == std::string::npos) return std::nullopt;
        // "1e-400" becomes 0 here, while "1e400" has already returned none.
        value = 0;
    } else if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // A value such as 1e39 fits a double but not a float, and converting it would be undefined.
    if (std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(value);
}

std::string DecodeStream(const std::uint8_t* data, std::size_t size) {
    // SkipMark must run first, since it also moves data past the mark.
    const std::size_t units = SkipMark(data, size);
    return encoding::Utf16LeToUtf8(data, units * 2);
}

}  // namespace tbltext

void TBLTextStore::Assign(std::string text) {
    Clear();
    m_strText = std::move(text);
    m_nSize = m_strText.size();
}

namespace {

// A big table's text is written once from end to end; in 2 MiB pages that
// takes a page fault per 2 MiB instead of per 4 KiB, which is most of the
// cost of fresh memory.
void AskForHugePages(char* buf, std::size_t size) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    // The start is rounded up and the end down, so that only whole 2 MiB pages inside the buffer
    // are named. A 5 MiB buffer at 0x2FF000 gives 0x400000 to 0x600000, one page; a small buffer
    // gives none. The call is only a hint, so its result is not needed.
    const auto begin = (reinterpret_cast<std::uintptr_t>(buf) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buf) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void TBLTextStore::AssignStream(const std::uint8_t* data, std::size_t size) {
    Clear();
    const std::size_t units = tbltext::SkipMark(data, size);
    // Room for the longest form, given back once the length is known (the
    // untouched part of a big buffer never becomes resident).
    char* buf = static_cast<char*>(std::malloc(units * 3 + 1));
    // One unit takes at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units. The extra
    // byte keeps the request above zero for an empty stream.
    if (buf == nullptr) throw std::bad_alloc();
    // Owned before decoding starts, so the buffer is freed if a later step throws.
    m_pDecoded.reset(buf);
    AskForHugePages(buf, units * 3 + 1);
    m_nSize = encoding::Utf16LeToUtf8Into(data, units, buf);
    if (char* fit = static_cast<char*>(std::realloc(buf, m_nSize + 1))) {
        // After a successful realloc the old pointer is no longer valid, so it is released without
        // being freed. If realloc fails, the old block stays owned and in use.
        m_pDecoded.release();
        m_pDecoded.reset(fit);
    }
}

void TBLTextStore::Clear() {
    m_vLines = {};
    // TextData prefers the decoded buffer whenever there is one, so Assign depends on this reset
    // to make its own text visible.
    m_pDecoded.reset();
    m_strText = {};
    m_nSize = 0;
}

#pragma once
// The tab-separated table text format shared by CTBLLoader and
// CTBLLoader_Base: the row type, the error a malformed table raises, the
// cutting rules (lines, cells, trimming) both readers apply, and the store
// that keeps a whole table as its text plus the place of each data line.
//
// Texts are UTF-8; the separators (tab, "\n", "\r") are ASCII, so cutting
// bytes never splits a character. Trimming removes Unicode white space, as
// the tables' authors expect of a full-width blank (U+3000) at a cell's end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

// One row of a table: one text per column, in column order.
struct TBLLine {
    std::vector<std::string> vCells;
};

// A structural fault of a table text raised to the caller (duplicate column
// names, a text without a valid line, a cell that must be a number).
class TBLFormatError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

namespace tbltext {

// An enumeration cell through its parser; a text the parser refuses is a
// TBLFormatError naming the table, the column and the text.
template <class T, class Parser>
T ParseEnumCell(const std::string& file, const std::string& column, const std::string& text, Parser&& parse) {
    std::optional<T> parsed = parse(std::string_view(text));
    if (!parsed) throw TBLFormatError("TBL:" + file + " invalid enum value:" + text + " of " + column);
    return *parsed;
}

// Not empty, not beginning with "//" and not beginning with a tab.
bool IsValidLine(std::string_view line);

// Unicode white space removed at both ends.
std::string_view TrimWhite(std::string_view text);

// The U+FEFF mark removed from the front.
std::string_view StripBom(std::string_view text);

// Position of the first "\n" or "\r" at or after pos, or the text's size.
std::size_t FindLineBreak(std::string_view text, std::size_t pos);
// The first "\n" or "\r" in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end);

// Line-by-line mode: the end of the title row of a table text, or none (with
// the warning "LoadFromFile Faild:" + path + " Maybe It's null txt !") when
// the text has no line break or begins with one.
std::optional<std::size_t> LineModeTitleEnd(std::string_view text, const std::string& path);

// Line-by-line step: the next valid line at or after `pos` (which moves past
// that line's break), or none at the end of the text. Empty lines, comment
// lines and lines that begin with a tab are passed over.
std::optional<std::string_view> NextValidLine(std::string_view text, std::size_t& pos);

// The nLength bytes of text from nFrom; a range that does not lie inside the
// text raises TBLFormatError naming the table and the caller.
std::string_view TextRange(std::string_view text, int nFrom, int nLength, const std::string& file,
                           const char* caller);

// Calls fn(line) for every non-empty piece between "\n" / "\r" breaks.
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* q = FindLineBreak(p, end);
        if (q != p) fn(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (q == end) break;
        p = q + 1;
    }
}

// Calls fn(i, piece) for the first nColCount pieces of a data line between
// tabs (trimmed when asked), then fn(i, "") up to nColCount when the line has
// fewer; pieces beyond nColCount are ignored.
template <class Fn>
void ForEachCell(std::string_view line, std::size_t nColCount, bool bTrim, Fn&& fn) {
    const char* p = line.data();
    const char* end = p + line.size();
    std::size_t i = 0;
    while (i < nColCount) {
        const char* tab =
            p < end ? static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p))) : nullptr;
        const std::string_view piece(p, static_cast<std::size_t>((tab ? tab : end) - p));
        fn(i++, bTrim ? TrimWhite(piece) : piece);
        if (tab == nullptr) break;
        p = tab + 1;
    }
    for (; i < nColCount; ++i) fn(i, std::string_view());
}

// Column names of a title line: pieces between tabs, trimmed when asked,
// with the leading U+FEFF removed when asked, empty pieces dropped.
std::vector<std::string> TitleNames(std::string_view line, bool bTrim, bool bStripBom);

// Exactly nColCount cells of a data line into cells, reusing their storage.
void DataCells(std::string_view line, std::size_t nColCount, bool bTrim, std::vector<std::string>& cells);

// The same cells as views into the line.
void CellViews(std::string_view line, std::size_t nColCount, bool bTrim, std::vector<std::string_view>& cells);

// A decimal number in the invariant culture: surrounding blanks, a sign,
// thousands separators (","), a decimal point and an exponent are allowed.
// None for anything else or a value beyond the float range.
std::optional<float> ParseInvariantFloat(std::string_view text);

// The text of a byte stream: a leading FF FE or FE FF is dropped and the rest
// is read as UTF-16 little-endian either way (invalid units become U+FFFD, an
// odd last byte is dropped).
std::string DecodeStream(const std::uint8_t* data, std::size_t size);

}  // namespace tbltext

// A whole table kept as one text and the place of each data line in it. The
// text is decoded or taken over once; cells are cut from a line when it is
// read, so a big table costs its text and a few bytes per line.
class TBLTextStore {
public:
    // Takes over a UTF-8 text without copying it.
    void Assign(std::string text);
    // Decodes a byte stream as tbltext::DecodeStream does.
    void AssignStream(const std::uint8_t* data, std::size_t size);
    void Clear();

    std::string_view Text() const { return {TextData(), m_nSize}; }

    // A data line, given as a view into Text().
    void AddLine(std::string_view line) {
        m_vLines.push_back({static_cast<std::size_t>(line.data() - TextData()), line.size()});
    }
    std::size_t LineCount() const { return m_vLines.size(); }
    std::string_view Line(std::size_t r) const { return {TextData() + m_vLines[r].off, m_vLines[r].len}; }

private:
    struct Span {
        std::size_t off;
        std::size_t len;
    };
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    const char* TextData() const { return m_pDecoded ? m_pDecoded.get() : m_strText.data(); }

    std::string m_strText;                         // a text taken over
    std::unique_ptr<char, FreeDeleter> m_pDecoded;  // or a decoded stream
    std::size_t m_nSize = 0;
    std::vector<Span> m_vLines;
};

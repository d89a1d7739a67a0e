/*
 * Computes a table-driven 16-bit CRC and converts bytes to and from spaced hex text. The tables
 * are built at compile time. Crc16 folds sixteen bytes per round through them and takes the
 * remainder one byte at a time, giving the same value as a bytewise loop over everything. CRCck
 * checks the length and splits the register into two bytes, while getStrHex reads back what
 * getHexStr writes.
 */
#include "update/CCRC.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "foundation/TCK.h"

namespace {

// In reflected form, to suit a register that shifts right and gives up its lowest bit first.
constexpr std::uint16_t kPolynomial = 0xA001;
constexpr int kSlices = 16;

using SliceTables = std::array<std::array<std::uint16_t, 256>, kSlices>;

// Slice k maps a byte to its effect on the register after k more zero bytes,
// so sixteen input bytes fold into the register with sixteen lookups.
constexpr SliceTables MakeSliceTables() {
    SliceTables tables{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t reg = static_cast<std::uint16_t>(n);
        // Eight shifts, each XORing in the polynomial when a 1 drops out; n = 1 ends as 0xC0C1.
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ kPolynomial : reg >> 1;
        tables[0][n] = reg;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (unsigned n = 0; n < 256; ++n) {
            const std::uint16_t prev = tables[k - 1][n];
            // Feeds one more zero byte through the register, the same step as the bytewise loop in
            // Crc16.
            tables[k][n] = static_cast<std::uint16_t>((prev >> 8) ^ tables[0][prev & 0xFF]);
        }
    }
    return tables;
}

constexpr SliceTables kTables = MakeSliceTables();

std::uint64_t LoadLittleEndian64(const std::uint8_t* p) {
    std::uint64_t value;
    // memcpy reads from any alignment without breaking the aliasing rules.
    std::memcpy(&value, p, sizeof value);
    // Fold expects byte 0 in the lowest eight bits on every platform.
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

// Lookups of the bytes [from, to) of a 64-bit word whose byte 0 lies `slice`
// bytes before the end of the sixteen-byte block, XORed pairwise so that the
// additions form a tree rather than one long chain.
template <int From, int To>
std::uint32_t Fold(std::uint64_t word, int slice) {
    if constexpr (To - From == 1) {
        // The table number is the count of bytes that follow in the block: byte 0 of the first
        // word uses table 15, byte 7 of the second uses table 0.
        return kTables[slice - From][(word >> (8 * From)) & 0xFF];
    } else {
        constexpr int Mid = (From + To) / 2;
        return Fold<From, Mid>(word, slice) ^ Fold<Mid, To>(word, slice);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::uint8_t ParseHexPiece(const std::string& piece) {
    // The piece must not be empty; getStrHex cuts at blanks and passes at least one character. A
    // single digit stands for itself: "A" is 10, "7F" is 127.
    const int high = HexDigit(piece[0]);
    const int low = piece.size() == 2 ? HexDigit(piece[1]) : 0;
    if (piece.size() > 2 || high < 0 || low < 0)
        throw std::invalid_argument("CCRC.getStrHex: not a hex byte \"" + piece + "\"");
    return static_cast<std::uint8_t>(piece.size() == 2 ? high * 16 + low : high);
}

}  // namespace

std::uint16_t CCRC::Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
    // No final XOR is applied, so a result passed in as crc continues the sum over the next block.
    std::uint32_t reg = crc;
    for (; size >= kSlices; data += kSlices, size -= kSlices) {
        const std::uint64_t first = LoadLittleEndian64(data);
        const std::uint64_t second = LoadLittleEndian64(data + 8);
        // Only the first two bytes meet the register; the other fourteen
        // lookups do not wait for the previous block.
        const std::uint32_t rest = Fold<2, 8>(first, kSlices - 1) ^ Fold<0, 8>(second, kSlices - 1 - 8);
        // The register never exceeds 16 bits, so the XOR changes just the first two bytes of the
        // block.
        reg = Fold<0, 2>(first ^ reg, kSlices - 1) ^ rest;
    }
    for (; size > 0; ++data, --size) reg = (reg >> 8) ^ kTables[0][(reg ^ *data) & 0xFF];
    return static_cast<std::uint16_t>(reg);
}

std::array<std::uint8_t, 2> CCRC::CRCck(const std::vector<std::uint8_t>& data, int nLength) {
    TCK::CHECK(nLength >= 0 && static_cast<std::size_t>(nLength) <= data.size(),
               "CCRC.CRCck: nLength " + std::to_string(nLength) + " outside the " +
                   std::to_string(data.size()) + " bytes");
    // Length 0 means the whole buffer, not an empty range.
    const std::size_t count = nLength == 0 ? data.size() : static_cast<std::size_t>(nLength);
    const std::uint16_t reg = Crc16(data.data(), count);
    // High byte first: 0xC0C1 becomes C0, C1.
    return {static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg & 0xFF)};
}

std::string CCRC::getHexStr(const std::vector<std::uint8_t>& buffer, int count) {
    TCK::CHECK(count >= 0 && static_cast<std::size_t>(count) <= buffer.size(),
               "CCRC.getHexStr: count " + std::to_string(count) + " outside the " +
                   std::to_string(buffer.size()) + " bytes");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        text += kDigits[buffer[i] >> 4];
        text += kDigits[buffer[i] & 0x0F];
        // Follows the last byte too: 0A and FF give "0A FF ".
        text += ' ';
    }
    return text;
}

std::vector<std::uint8_t> CCRC::getStrHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (IsBlank(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        // Blanks only separate pieces, so the trailing space of getHexStr adds no byte.
        bytes.push_back(ParseHexPiece(text.substr(pos, end - pos)));
        pos = end;
    }
    return bytes;
}

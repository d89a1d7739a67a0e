#pragma once
// CCRC: the 16-bit CRC of the update and bundle code (CRC-16/MODBUS: reflected
// polynomial 0xA001, start value 0xFFFF, no final inversion) and its hex texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCRC {
public:
    static constexpr std::uint16_t InitialValue = 0xFFFF;

    // The CRC of the first nLength bytes (all bytes when nLength is 0) as
    // [register high byte, register low byte]. CHECKs that 0 <= nLength <= size.
    static std::array<std::uint8_t, 2> CRCck(const std::vector<std::uint8_t>& data, int nLength);

    // The raw register after feeding size bytes into crc. Pass the previous
    // result as crc to continue a CRC over data that arrives in pieces.
    static std::uint16_t Crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = InitialValue);

    // The first count bytes as "0A FF " (upper-case, each followed by a blank).
    // CHECKs that 0 <= count <= size.
    static std::string getHexStr(const std::vector<std::uint8_t>& buffer, int count);

    // The whitespace-separated hex pieces of text as bytes; runs of blanks are
    // one separator. A piece that is not one or two hex digits throws
    // std::invalid_argument naming the piece, so a damaged text never turns
    // into silently wrong bytes.
    static std::vector<std::uint8_t> getStrHex(const std::string& text);
};

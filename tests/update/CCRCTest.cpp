/*
 * Checks a 16-bit checksum and the hex text conversions beside it. A plain bit-by-bit routine
 * serves as the reference: fixed vectors pin the byte order and length rules, then random buffers
 * compare both routines over many sizes and alignments. The hex tests pin the text written, read
 * it back and list input that must be refused.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "foundation/TCK.h"
#include "update/CCRC.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The register rule bit by bit, as the checksum is defined.
std::uint16_t BitwiseCrc16(const std::uint8_t* data, std::size_t size) {
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        reg ^= data[i];
        // The low bit leaves first, and a one folds in 0xA001. For "1" (0x31) the XOR turns 0xFFFF
        // into 0xFFCE, and eight steps end at 0x947E, the bytes expected below for a length of 1.
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1;
    }
    return reg;
}

TEST(CCRC, CRCckGivesHighByteFirst) {
    struct Row {
        Bytes data;
        int nLength;
        std::array<std::uint8_t, 2> expected;
    };
    // A length of 0 means the whole vector, so 0 and 9 agree for nine digits. Empty data leaves
    // the start value 0xFFFF.
    const std::vector<Row> rows = {
        {Ascii("123456789"), 0, {0x4B, 0x37}},
        {Ascii("123456789"), 9, {0x4B, 0x37}},
        {{}, 0, {0xFF, 0xFF}},
        // Only the first bytes count: the tail must not change the result.
        {Ascii("123456789garbage"), 9, {0x4B, 0x37}},
        {Ascii("123456789"), 1, {0x94, 0x7E}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.data.begin(), row.data.end()) + " / " + std::to_string(row.nLength));
        EXPECT_EQ(CCRC::CRCck(row.data, row.nLength), row.expected);
    }
}

TEST(CCRC, CRCckRejectsALengthOutsideTheData) {
    EXPECT_THROW(CCRC::CRCck(Ascii("abc"), 4), CheckException);
    EXPECT_THROW(CCRC::CRCck(Ascii("abc"), -1), CheckException);
}

// The sliced form must equal the bit rule for every length around the
// sixteen-byte blocks and every start alignment, and in pieces.
TEST(CCRC, Crc16EqualsTheBitRuleOnRandomBuffers) {
    std::mt19937 random(7);
    Bytes buffer(300);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 8; ++offset) {
        // Sizes run from 0 to 70 one by one, then 107, 144 and on to 292, which still fits at
        // offset 7.
        for (std::size_t size = 0; size + offset <= buffer.size(); size += (size < 70 ? 1 : 37)) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " size " + std::to_string(size));
            const std::uint8_t* p = buffer.data() + offset;
            const std::uint16_t expected = BitwiseCrc16(p, size);
            ASSERT_EQ(CCRC::Crc16(p, size), expected);
            // The first piece's result is passed on as the register for the second. Sizes below 3
            // make the first piece empty, which must yield the start value.
            const std::size_t split = size / 3;
            ASSERT_EQ(CCRC::Crc16(p + split, size - split, CCRC::Crc16(p, split)), expected);
        }
    }
}

TEST(CCRC, HexTexts) {
    EXPECT_EQ(CCRC::getHexStr({0x0A, 0xFF}, 2), "0A FF ");
    EXPECT_EQ(CCRC::getHexStr({0x0A, 0xFF}, 1), "0A ");
    EXPECT_EQ(CCRC::getHexStr({}, 0), "");
    EXPECT_THROW(CCRC::getHexStr({0x0A}, 2), CheckException);

    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(CCRC::getStrHex(CCRC::getHexStr(all, 256)), all);
}

TEST(CCRC, getStrHexReadsPiecesAndRejectsDamage) {
    struct Row {
        std::string text;
        Bytes expected;
    };
    const std::vector<Row> rows = {
        {"0A FF", {0x0A, 0xFF}},
        {"  0a  ff \r\n", {0x0A, 0xFF}},
        {"7 f", {0x07, 0x0F}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CCRC::getStrHex(row.text), row.expected);
    }
    // Three digits in a row are refused, not split into 1F and F.
    for (const std::string bad : {"0G", "1FF", "0A,FF", "0x1F"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CCRC::getStrHex(bad), std::invalid_argument);
    }
}

}  // namespace

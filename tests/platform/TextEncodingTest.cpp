// The UTF-16 LE decoder against iconv, the reference it replaced: runs of
// ASCII, two-byte, surrogate and any units, so that the eight-unit ASCII
// step meets every kind of neighbour, lone surrogates included.

#include "platform/TextEncoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

// iconv with each bad unit replaced by U+FFFD, as the decoder promises.
std::string IconvUtf16LeToUtf8(const encoding::Bytes& bytes) {
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size() & ~std::size_t{1};
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) break;  // the buffer is large enough for any input here
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        dstLeft -= 3;
        in += 2;
        inLeft -= 2;
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(TextEncoding, Utf16LeDecodeMatchesIconv) {
    std::mt19937 rng(7);
    const auto next = [&rng](unsigned m) { return static_cast<unsigned>(rng() % m); };
    for (int n = 0; n < 3000; ++n) {
        encoding::Bytes bytes;
        for (unsigned run = next(8); run > 0; --run) {
            const unsigned kind = next(4);
            for (unsigned k = 1 + next(12); k > 0; --k) {
                const unsigned u = kind == 0   ? 0x20 + next(0x60)
                                   : kind == 1 ? 0x80 + next(0x780)
                                   : kind == 2 ? 0xD800 + next(0x800)
                                               : next(0x10000);
                bytes.push_back(static_cast<std::uint8_t>(u));
                bytes.push_back(static_cast<std::uint8_t>(u >> 8));
            }
        }
        if (n % 5 == 0) bytes.push_back(0x41);  // an odd last byte is dropped
        ASSERT_EQ(encoding::Utf16LeToUtf8(bytes), IconvUtf16LeToUtf8(bytes)) << "case " << n;
    }
}

}  // namespace

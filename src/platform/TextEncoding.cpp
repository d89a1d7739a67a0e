/*
 * Converts text between UTF-8, UTF-16 and GB2312 along two routes. UTF-16 little-endian to UTF-8
 * runs through the hand-written Utf16LeToUtf8Into; the other table-based directions borrow an
 * iconv descriptor from a shared pool, run it over the whole input and give it back. DecodeByBom
 * chooses between these routes from the leading bytes, and the u16string functions reuse the
 * little-endian ones by packing units into bytes. The pool's mutex guards only its idle lists, so
 * conversions themselves run in parallel.
 */
#include "platform/TextEncoding.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace encoding {
namespace {

// One cached conversion descriptor per thread and direction.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        // iconv_open reports failure as (iconv_t)-1, not null. Throwing here also means the
        // destructor never closes an invalid descriptor.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of the input; an invalid or cut-off sequence becomes
    // `replacement` and the conversion goes on after `unit` input bytes.
    std::string Run(const char* data, std::size_t size, std::string_view replacement, std::size_t unit) {
        // Puts the descriptor back into its initial state, since a pooled one may carry state from
        // an earlier text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(size * 2 + 16, '\0');
        char* in = const_cast<char*>(data);
        std::size_t inLeft = size;
        std::size_t used = 0;
        // Each pass finishes the input, enlarges the output or skips at least one byte, so the
        // loop ends as long as unit is not 0. iconv advances in and inLeft itself, and a retry
        // continues where it stopped.
        while (inLeft > 0) {
            char* dst = out.data() + used;
            // Recomputed on each pass because a resize may have moved the buffer.
            std::size_t dstLeft = out.size() - used;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else {  // EILSEQ or EINVAL: skip the bad unit
                // The replacement is copied raw, past iconv, so it must already be in the target
                // encoding and needs its own check for room.
                if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
                std::memcpy(out.data() + used, replacement.data(), replacement.size());
                used += replacement.size();
                // A cut-off end may hold fewer bytes than one unit; without the limit inLeft would
                // wrap around.
                const std::size_t skip = std::min(unit, inLeft);
                in += skip;
                inLeft -= skip;
            }
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// Converters are pooled per direction and handed out one caller at a time.
// The pool is never destroyed: log records written while the process exits
// (after thread-local and static objects are gone) still convert safely.
class ConverterPool {
public:
    // Holds one converter for the length of a conversion and puts it back when destroyed, also
    // when Run throws. An iconv descriptor has state and must not serve two threads at once, so
    // the lease cannot be copied.
    class Lease {
    public:
        Lease(ConverterPool& pool, std::string key, std::unique_ptr<Converter> converter)
            : m_pool(pool), m_key(std::move(key)), m_converter(std::move(converter)) {}
        ~Lease() { m_pool.Return(m_key, std::move(m_converter)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Converter* operator->() { return m_converter.get(); }

    private:
        ConverterPool& m_pool;
        std::string m_key;
        std::unique_ptr<Converter> m_converter;
    };

    Lease Take(const char* to, const char* from) {
        std::string key = std::string(to) + "<" + from;
        {
            // Held just for the lookup; opening a new descriptor happens after the block, so other
            // threads need not wait for it.
            std::lock_guard lock(m_mutex);
            auto& idle = m_idle[key];
            if (!idle.empty()) {
                auto converter = std::move(idle.back());
                idle.pop_back();
                // The lease is built directly in the caller's object, so its destructor, which
                // locks the same mutex through Return, does not run while the lock is held.
                return Lease(*this, std::move(key), std::move(converter));
            }
        }
        return Lease(*this, key, std::make_unique<Converter>(to, from));
    }

private:
    void Return(const std::string& key, std::unique_ptr<Converter> converter) {
        std::lock_guard lock(m_mutex);
        // Nothing trims the list; it grows to the largest number of converters of that direction
        // in use at once.
        m_idle[key].push_back(std::move(converter));
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, std::vector<std::unique_ptr<Converter>>> m_idle;
};

ConverterPool::Lease Get(const char* to, const char* from) {
    static auto* const pool = new ConverterPool;  // intentionally never freed
    return pool->Take(to, from);
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
// U+FFFD again, low byte first to match the UTF-16LE output it is copied into.
constexpr std::string_view kUtf16LeReplacement{"\xFD\xFF", 2};

}  // namespace

// Requires i to be below text.size(), since the lead byte is read unchecked.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 110 is two bytes, 1110 three, 11110 four;
    // anything else counts as one.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + length > text.size()) length = 1;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC starts as 2, becomes 0x82 and then 0x20AC.
    char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    return value;
}

// The ranges follow the payload bits that fit: 7, 11, 16, then 21. For example 0xE9 takes two
// bytes, 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Bytes Utf8ToUtf16Le(std::string_view text) {
    return ToBytes(Get("UTF-16LE", "UTF-8")->Run(text.data(), text.size(), kUtf16LeReplacement, 1));
}

std::size_t Utf16LeToUtf8Into(const std::uint8_t* data, std::size_t units, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    // Built from single bytes, so data needs no 16-bit alignment and the host's byte order does
    // not matter.
    const auto unit = [data](std::size_t k) { return unsigned(data[2 * k]) | (unsigned(data[2 * k + 1]) << 8); };
    std::size_t i = 0;
    while (i < units) {
        // ASCII eight units at a time, the common case of table texts; a
        // block that starts with ASCII writes that part and leaves the rest
        // to the run below.
        if (i + 8 <= units) {
#if defined(__SSE2__)
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
            // A unit is ASCII exactly when none of the bits in 0xFF80 are set.
            const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
            // The byte mask holds two bits per unit, the first unit in the lowest bits.
            const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
            if (ascii & 1u) {
                // Counts the leading ASCII units: if three are followed by a non-ASCII one, the
                // mask ends in 00111111, its complement has six trailing zeros, and k is 3.
                const unsigned k = ascii == 0xFFFFu ? 8 : static_cast<unsigned>(__builtin_ctz(~ascii)) / 2;
                // Stores eight bytes whatever k is. At least eight units remain here, so the
                // output has room, and the bytes beyond k are overwritten by later writes or lie
                // past the returned length.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
                o += k;
                i += k;
                continue;
            }
#else
            if (unit(i) < 0x80) {
                *o++ = static_cast<unsigned char>(unit(i++));
                continue;
            }
#endif
        } else if (unit(i) < 0x80) {
            *o++ = static_cast<unsigned char>(unit(i++));
            continue;
        }
        // A run of non-ASCII units.
        while (i < units) {
            unsigned u = unit(i);
            if (u < 0x80) break;
            ++i;
            if (u < 0x800) {
                *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
                continue;
            }
            if (u >= 0xD800 && u < 0xE000) {
                // At the end of the input 0 stands in for the next unit; it is no low surrogate,
                // so the pair test fails without reading past the data.
                const unsigned v = i < units ? unit(i) : 0;
                if (u < 0xDC00 && v >= 0xDC00 && v < 0xE000) {
                    ++i;
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    const unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                    *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
                    *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                    *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                    continue;
                }
                // Only the lone surrogate is consumed; the unit after it is decoded normally on
                // the next pass.
                u = 0xFFFD;
            }
            // Three bytes written as one little-endian word; the fourth is
            // overwritten next (the buffer has one byte to spare).
            const std::uint32_t w = 0x8080E0u | (u >> 12) | ((u << 2) & 0x3F00u) | ((u << 16) & 0x3F0000u);
            // For 0x20AC the word is 0x00AC82E2, stored as E2 82 AC 00. memcpy is used because o
            // may be unaligned.
            std::memcpy(o, &w, 4);
            o += 3;
        }
    }
    return static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out));
}

std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t size) {
    const std::size_t units = size / 2;
    // Three bytes a unit is the worst case, as a surrogate pair needs four bytes for two units.
    // The string is then cut to the length written.
    std::string out(units * 3 + 1, '\0');
    out.resize(Utf16LeToUtf8Into(data, units, out.data()));
    return out;
}

std::string Utf16LeToUtf8(const Bytes& bytes) { return Utf16LeToUtf8(bytes.data(), bytes.size()); }

std::string Gb2312ToUtf8(const std::uint8_t* data, std::size_t size) {
    return Get("UTF-8", "GB2312")->Run(reinterpret_cast<const char*>(data), size, kUtf8Replacement, 1);
}

Bytes Utf8ToGb2312(std::string_view text) {
    // The replacement is "?" because U+FFFD has no GB2312 form.
    return ToBytes(Get("GB2312", "UTF-8")->Run(text.data(), text.size(), "?", 1));
}

Bom DetectBom(const std::uint8_t* data, std::size_t size) {
    // Each size test comes before the bytes it protects, so empty and very short inputs read
    // nothing out of range.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return Bom::Utf16Le;
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return Bom::Utf16Be;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return Bom::Utf8;
    return Bom::None;
}

std::string DecodeByBom(const std::uint8_t* data, std::size_t size) {
    switch (DetectBom(data, size)) {
        case Bom::Utf16Le: return Utf16LeToUtf8(data + 2, size - 2);
        case Bom::Utf16Be: {
            // DetectBom has ensured at least two bytes, so the subtraction cannot wrap. An odd
            // last byte is dropped: 7 bytes leave 5 after the mark, of which 4 are decoded.
            const std::size_t even = (size - 2) & ~static_cast<std::size_t>(1);
            // Skipping two bytes after a bad unit keeps the rest aligned to whole units.
            return Get("UTF-8", "UTF-16BE")->Run(reinterpret_cast<const char*>(data + 2), even, kUtf8Replacement, 2);
        }
        case Bom::Utf8: return std::string(reinterpret_cast<const char*>(data + 3), size - 3);
        case Bom::None: break;
    }
    // Unmarked input is taken as UTF-8 and copied as it is, without validation.
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string DecodeByBom(const Bytes& bytes) { return DecodeByBom(bytes.data(), bytes.size()); }

// Adds comparison results as 0 or 1: a one-byte, a three-byte and a four-byte character together
// give 1 + 1 + 2 = 4. Assumes valid UTF-8.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;  // a byte that starts a character
        units += b >= 0xF0;           // which needs a surrogate pair
    }
    return units;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    const Bytes le = Utf8ToUtf16Le(text);
    std::u16string out(le.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The bytes are low first, so this gives native units on any host.
        out[i] = static_cast<char16_t>(le[2 * i] | (le[2 * i + 1] << 8));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    Bytes le(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        le[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        le[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    // Sharing the byte decoder means lone surrogates become U+FFFD here as well.
    return Utf16LeToUtf8(le);
}

}  // namespace encoding

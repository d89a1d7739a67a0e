/*
 * Turns MD5 and SHA-1 results into hex text, by one OpenSSL call for a whole byte string or
 * through a context kept between calls for data in pieces. Both ways end in the same hex
 * conversion, and a failing OpenSSL call throws instead of returning text.
 */
#include "foundation/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace digest {
namespace {

std::string Hex(const unsigned char* digest, unsigned int size, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first, so the text reads in byte order: 0xAF becomes "af", and 0x05 keeps its
        // leading zero as "05".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

// A digest only fails when OpenSSL cannot allocate; that is not a result.
std::string HexDigest(const EVP_MD* md, std::string_view bytes, bool upper) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    return Hex(digest, size, upper);
}

}  // namespace

std::string Md5Hex(std::string_view bytes, bool upper) { return HexDigest(EVP_md5(), bytes, upper); }

std::string Sha1Hex(std::string_view bytes, bool upper) { return HexDigest(EVP_sha1(), bytes, upper); }

// Owns the context. It is freed even when the Md5Stream constructor throws, because m_state is
// complete by then.
struct Md5Stream::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5Stream::Md5Stream() : m_state(std::make_unique<State>()) {
    if (m_state->ctx == nullptr || EVP_DigestInit_ex(m_state->ctx, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 start failed");
    }
}

Md5Stream::~Md5Stream() = default;

void Md5Stream::Update(const void* data, std::size_t size) {
    // An empty piece adds nothing to the digest, so it never reaches OpenSSL.
    if (size > 0 && EVP_DigestUpdate(m_state->ctx, data, size) != 1) throw std::runtime_error("MD5 update failed");
}

std::string Md5Stream::FinalHex(bool upper) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_state->ctx, digest, &size) != 1) throw std::runtime_error("MD5 finish failed");
    return Hex(digest, size, upper);
}

}  // namespace digest

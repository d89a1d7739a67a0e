#pragma once
// Ed25519 keys and signatures for the tests of code files (OpenSSL): the
// build's development key read from its PEM file, fresh keys, raw public
// halves and signatures as the publishing side makes them.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The private key of a PEM file; null when it cannot be read.
inline PKey ReadPrivateKey(const std::string& pemPath) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(pemPath.c_str(), "r"), std::fclose);
    return PKey(file ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
}

inline PKey GenerateEd25519Key() {
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1) EVP_PKEY_keygen(ctx.get(), &key);
    return PKey(key, EVP_PKEY_free);
}

// The raw 32-byte public half.
inline std::vector<std::uint8_t> RawPublicKey(EVP_PKEY* key) {
    std::vector<std::uint8_t> raw(32);
    std::size_t size = raw.size();
    if (!key || EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1) return {};
    return raw;
}

// The 64-byte signature of `message`; empty when signing fails.
inline std::vector<std::uint8_t> Sign(EVP_PKEY* key, std::span<const std::uint8_t> message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<std::uint8_t> signature(64);
    std::size_t size = signature.size();
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size, message.data(), message.size()) != 1)
        return {};
    return signature;
}

}  // namespace testsupport

/*
 * Checks an Ed25519 signature over a whole message with OpenSSL; every failure on the way, from a
 * wrong size to a failed allocation, gives false.
 */
#include "platform/CodeSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {

bool CodeSignature::Verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                           std::span<const std::uint8_t> publicKey) {
    if (signature.size() != kEd25519SignatureSize || publicKey.size() != kEd25519PublicKeySize) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context) return false;
    // The digest stays null because Ed25519 does its own hashing and takes the message in one
    // call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Errors can be negative, which would convert to true, hence the comparison with 1.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace platform

#pragma once
// CodeSignature: Ed25519 signatures of downloaded code files (OpenSSL). A
// signature covers a file's bytes exactly as published.

#include <cstdint>
#include <span>

namespace platform {

inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

class CodeSignature {
public:
    // True when `signature` is a valid Ed25519 signature of `message` under
    // the raw 32-byte `publicKey`. Any malformed input answers false.
    static bool Verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                       std::span<const std::uint8_t> publicKey);
};

}  // namespace platform

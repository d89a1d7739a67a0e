/*
 * Turns the build's text settings into assembly lists, file names and the public key. The lists
 * and the key are parsed on first use and kept in function statics, so the returned spans stay
 * valid after the call.
 */
#include "hotload/HybridBuildSettings.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "platform/StringUtil.h"
#include "tables/CFileMiddle.h"

namespace HybridBuildSettings {
namespace {

// The key setting arrives as 64 hex digits, the lists '|'-separated.
std::array<std::uint8_t, 32> HexKey(std::string_view hex) {
    std::array<std::uint8_t, 32> key{};
    // The length is checked before the loop so that each substr below finds a full pair of digits.
    if (hex.size() != key.size() * 2) throw std::logic_error("the code public key must be 64 hex digits");
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Two digits make one byte, the first pair going to key[0]: "1f" becomes 31.
        key[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i * 2, 2)), nullptr, 16));
    }
    return key;
}

}  // namespace

std::span<const std::string> AotAssemblyNames() {
    static const std::vector<std::string> names = strutil::Split(PREFLIGHT_AOT_ASSEMBLIES, '|', true);
    return names;
}

std::span<const std::string> HotAssemblyNames() {
    static const std::vector<std::string> names = strutil::Split(PREFLIGHT_HOT_ASSEMBLIES, '|', true);
    return names;
}

std::string AssemblyFileEntry(std::string_view assemblyName) {
    return std::string(assemblyName) + std::string(kAssemblyFileSuffix);
}

std::string PublishedFileName(std::string_view entry) {
    // The hash covers the whole entry, suffix included, so callers must pass "NAME.dll.bytes" and
    // not the bare assembly name.
    return CFileMiddle::getMD5Str(std::string(entry)) + std::string(kPublishedSuffix);
}

std::span<const std::uint8_t> CodePublicKey() {
    // If HexKey throws, the static stays uninitialised and the next call parses the setting again.
    static const std::array<std::uint8_t, 32> key = HexKey(PREFLIGHT_CODE_PUBLIC_KEY_HEX);
    return key;
}

}  // namespace HybridBuildSettings

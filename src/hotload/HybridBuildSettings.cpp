#include "hotload/HybridBuildSettings.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "tables/CFileMiddle.h"

namespace HybridBuildSettings {
namespace {

// Settings arrive as '|'-separated lists and a hex text.
std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        if (end > start) names.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::array<std::uint8_t, 32> HexKey(std::string_view hex) {
    std::array<std::uint8_t, 32> key{};
    if (hex.size() != key.size() * 2) throw std::logic_error("the code public key must be 64 hex digits");
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i * 2, 2)), nullptr, 16));
    }
    return key;
}

}  // namespace

std::span<const std::string> AotAssemblyNames() {
    static const std::vector<std::string> names = SplitList(PREFLIGHT_AOT_ASSEMBLIES);
    return names;
}

std::span<const std::string> HotAssemblyNames() {
    static const std::vector<std::string> names = SplitList(PREFLIGHT_HOT_ASSEMBLIES);
    return names;
}

std::string AssemblyFileEntry(std::string_view assemblyName) {
    return std::string(assemblyName) + std::string(kAssemblyFileSuffix);
}

std::string PublishedFileName(std::string_view entry) {
    return CFileMiddle::getMD5Str(std::string(entry)) + std::string(kPublishedSuffix);
}

std::span<const std::uint8_t> CodePublicKey() {
    static const std::array<std::uint8_t, 32> key = HexKey(PREFLIGHT_CODE_PUBLIC_KEY_HEX);
    return key;
}

}  // namespace HybridBuildSettings

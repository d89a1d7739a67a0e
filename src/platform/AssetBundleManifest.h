#pragma once
// AssetBundleManifest: the bundles of a build, the direct and transitive
// dependencies of each and a 128-bit hash per bundle; and Hash128.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Asset.h"

namespace platform {

// A 128-bit hash, written as 32 hexadecimal digits; all zero is no hash.
class Hash128 {
public:
    Hash128() = default;
    explicit Hash128(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // 32 hexadecimal digits in either case; no hash for anything else.
    static Hash128 Parse(std::string_view text);
    // 32 lower-case hexadecimal digits.
    std::string ToString() const;
    bool IsValid() const;
    const std::array<std::uint8_t, 16>& Bytes() const { return m_bytes; }

    friend bool operator==(const Hash128&, const Hash128&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

class AssetBundleManifest : public Asset {
public:
    static constexpr const char* kTypeName = "AssetBundleManifest";

    struct Bundle {
        std::string name;
        Hash128 hash;
        std::vector<std::string> dependencies;  // direct, as listed (bad edges left out)
    };
    // Checks the dependencies: an edge to a bundle the manifest does not
    // list, or one that closes a cycle, is left out with an error (each
    // reported once) naming the bundle; `errors` receives the texts.
    AssetBundleManifest(std::vector<Bundle> bundles, std::vector<std::string>& errors);

    const AssetType& Type() const override { return AssetType::Of<AssetBundleManifest>(); }

    // Every bundle name, in the manifest's order.
    std::vector<std::string> GetAllAssetBundles() const;
    // The bundles `name` needs directly, as listed; empty for an unknown name.
    std::vector<std::string> GetDirectDependencies(const std::string& name) const;
    // Every bundle `name` needs: dependencies first, depth-first in listed
    // order, each once; empty for an unknown name. Walks the manifest each
    // call (what it takes is what the answer holds).
    std::vector<std::string> GetAllDependencies(const std::string& name) const;
    // No hash for an unknown name.
    Hash128 GetAssetBundleHash(const std::string& name) const;

private:
    const Bundle* Find(const std::string& name) const;

    std::vector<Bundle> m_arrBundles;
    std::unordered_map<std::string, std::size_t> m_mapIndex;
};

}  // namespace platform

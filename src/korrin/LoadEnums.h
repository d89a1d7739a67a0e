#pragma once
// The enumerations every part of the asset package shares: where bundles
// come from (the load mode), how a load runs, where an asset came from, and
// the state of a load.

#include <cstdint>
#include <string_view>

namespace Korrin::AssetLoad {

// Where the package reads its assets from. 2, 3 and 4 are the bundle modes.
enum class ResourcesLoadMode : std::int32_t {
    Resources = 1,                       // the built-in resources, no bundles
    AssetBundle_StreamingAssets = 2,     // bundles shipped in the package (StreamingAssets/KRN)
    AssetBundle_PersistentDataPath = 3,  // downloaded bundles, falling back to the shipped ones
    AssetBundle_Remote = 4,              // bundles fetched over HTTP
};

enum class LoadThreadMode : std::int32_t {
    Asynchronous = 1,
    Synchronous = 2,
};

enum class AssetSource : std::int32_t {
    Resources = 0,
    AssetDataBase = 1,  // never produced at run time
    LocalAssetBundle = 2,
    RemoteAssetBundle = 3,
};

enum class LoadState : std::int32_t {
    Ready = 0,
    Loading = 1,
    Loaded = 2,
    Error = 3,
};

// The member's name ("AssetBundle_PersistentDataPath"); "Unknown" for a value
// that names none.
constexpr std::string_view ToString(ResourcesLoadMode mode) {
    switch (mode) {
        case ResourcesLoadMode::Resources: return "Resources";
        case ResourcesLoadMode::AssetBundle_StreamingAssets: return "AssetBundle_StreamingAssets";
        case ResourcesLoadMode::AssetBundle_PersistentDataPath: return "AssetBundle_PersistentDataPath";
        case ResourcesLoadMode::AssetBundle_Remote: return "AssetBundle_Remote";
    }
    return "Unknown";
}

// Modes 2, 3 and 4.
constexpr bool IsBundleMode(ResourcesLoadMode mode) {
    return mode == ResourcesLoadMode::AssetBundle_StreamingAssets ||
           mode == ResourcesLoadMode::AssetBundle_PersistentDataPath || mode == ResourcesLoadMode::AssetBundle_Remote;
}

}  // namespace Korrin::AssetLoad

#pragma once
// Utility: the asset package's path and naming rules: which bundle holds an
// asset path (the version tree's redirect names, else the default name
// path + ".ab" in lower case), where a bundle file of a load mode lies (mode
// 3 preferring the downloaded copy file by file), and small text helpers.
// Main thread only.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korrin/AssetArray.h"
#include "korrin/LoadEnums.h"

namespace Korrin::AssetLoad {

class Utility {
public:
    // The first redirect name of the path, else (path + ".ab") in lower case.
    static std::string AssetPathToAssetBundleName(const std::string& assetLoadPath);
    // The version tree's own list of redirect names; null when there is none.
    static std::vector<std::string>* AssetPathToAssetBundleNames(const std::string& assetLoadPath);
    // The file of a bundle in the mode (mode 3: the persistent file when it
    // exists, else the shipped one; mode 4: the address, no file test).
    static std::string AssetBundleNameToAssetBundlePath(const std::string& assetBundleName, ResourcesLoadMode mode);
    // The bundle root of the mode: StreamingAssets/KRN (2), the local
    // resource root's ab_ad/KRN (3), the remote address (4); empty otherwise.
    static std::string GetAssetLoadRoot(ResourcesLoadMode mode);
    // root + "/" + name, or the name alone when the mode has no root.
    static std::string CombineAssetBundleLoadPath(const std::string& assetbundleName, ResourcesLoadMode mode);
    // In a bundle mode, whether the version tree has the folder (false
    // without a tree); false in mode 1.
    static bool CheckIsFolder(const std::string& path);
    // A new array of `length` empty slots whose element type is `type`.
    static std::shared_ptr<AssetArray> CreateAssetArray(const platform::AssetType* type, std::size_t length);
    // Every "\" turned into "/".
    static std::string LeftSlash(std::string origin);

    // The texts joined, built in one buffer kept for all calls.
    static std::string StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                    std::string_view s5);
    static std::string StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                    std::string_view s5, std::string_view s6);
    static std::string StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                    std::string_view s5, std::string_view s6, std::string_view s7);

private:
    static std::string Concat(std::initializer_list<std::string_view> parts);
};

}  // namespace Korrin::AssetLoad

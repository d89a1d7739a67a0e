/*
 * Resolves a path through early exits first, then lists a single folder of the version tree and
 * compares lower-cased names without their extensions.
 */
#include "bundle/ABLoadPath.h"

#include "foundation/PathJoin.h"
#include "korrin/GameConfig.h"
#include "korrin/LocalVersion.h"
#include "platform/StringUtil.h"

using Korrin::AssetLoad::AssetFile;
using Korrin::AssetLoad::GameConfig;
using Korrin::AssetLoad::LocalVersion;
using Korrin::AssetLoad::SearchOption;

std::string ABLoadPath::ToPackagePath(const std::string& resourcePath) {
    const GameConfig& config = GameConfig::Instance();
    if (!config.isBundleMode()) return resourcePath;
    const auto& tree = LocalVersion::Instance().versionInfo();
    if (!tree || tree->SearchFile(resourcePath)) return resourcePath;

    // "UI/Prefab2/Login" gives the folder "<root>/ui/prefab2" and the name "login"; without a
    // slash the build root itself is searched.
    const std::string lower = strutil::ToLower(resourcePath);
    const std::size_t slash = lower.rfind('/');
    std::string folder = strutil::ToLower(config.assetBuildRoot());
    if (slash != std::string::npos) folder += "/" + lower.substr(0, slash);
    const std::string name = slash == std::string::npos ? lower : lower.substr(slash + 1);
    for (const AssetFile* file : tree->AccessFilesEnumerable(folder, SearchOption::TopDirectoryOnly)) {
        // The first match wins, so two files that differ just in extension are told apart by the
        // tree's order alone.
        if (PathJoin::NameWithoutExtension(file->FileName()) == name) return folder + "/" + file->FileName();
    }
    return resourcePath;
}

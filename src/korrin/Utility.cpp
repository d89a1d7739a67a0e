/*
 * Turns an asset path into a bundle name, and a bundle name into the place to load it from. The
 * two steps are separate: a caller passes the name from the first to the second, which goes
 * through CombineAssetBundleLoadPath to GetAssetLoadRoot. Names, folders and roots are looked up
 * in LocalVersion, GameConfig and CResPath on each call, so the only state held here is the text
 * buffer in Concat.
 */
#include "korrin/Utility.h"

#include <algorithm>
#include <filesystem>

#include "foundation/CResPath.h"
#include "korrin/GameConfig.h"
#include "korrin/LocalVersion.h"
#include "platform/StringUtil.h"

namespace Korrin::AssetLoad {

std::string Utility::AssetPathToAssetBundleName(const std::string& assetLoadPath) {
    if (const std::vector<std::string>* names = AssetPathToAssetBundleNames(assetLoadPath)) return names->front();
    // Lower-cases the whole text, folders included: "UI/Main" with the extension ".ab" gives
    // "ui/main.ab". Redirect names are returned as stored, with no change of case.
    return strutil::ToLower(assetLoadPath + std::string(GameConfig::BundleDefaultExtName));
}

std::vector<std::string>* Utility::AssetPathToAssetBundleNames(const std::string& assetLoadPath) {
    std::vector<std::string>* names = nullptr;
    return LocalVersion::Instance().GetRedirectAssetBundleFullName(assetLoadPath, names) ? names : nullptr;
}

std::string Utility::AssetBundleNameToAssetBundlePath(const std::string& assetBundleName, ResourcesLoadMode mode) {
    std::string path = CombineAssetBundleLoadPath(assetBundleName, mode);
    if (mode == ResourcesLoadMode::AssetBundle_PersistentDataPath) {
        std::error_code ec;
        // The error_code overload reports a missing or unreadable file as false instead of
        // throwing, so either case falls back to the shipped copy. The fallback path is returned
        // without a test of its own.
        if (!std::filesystem::is_regular_file(path, ec)) {
            path = CombineAssetBundleLoadPath(assetBundleName, ResourcesLoadMode::AssetBundle_StreamingAssets);
        }
    }
    return path;
}

std::string Utility::GetAssetLoadRoot(ResourcesLoadMode mode) {
    switch (mode) {
        case ResourcesLoadMode::AssetBundle_StreamingAssets: return GameConfig::streamingAssetsPathKRN();
        case ResourcesLoadMode::AssetBundle_PersistentDataPath: return CResPath::GetLocalPath("KRN");
        case ResourcesLoadMode::AssetBundle_Remote: return GameConfig::Instance().gameConfigSetting().RemoteURL;
        case ResourcesLoadMode::Resources: break;
    }
    // Reached by Resources and by a value outside the enum; CombineAssetBundleLoadPath takes the
    // empty text as "no root".
    return {};
}

std::string Utility::CombineAssetBundleLoadPath(const std::string& assetbundleName, ResourcesLoadMode mode) {
    const std::string root = GetAssetLoadRoot(mode);
    // Without the test for an empty root, "ui.ab" would become "/ui.ab", an absolute path on
    // Unix-like systems.
    return root.empty() ? assetbundleName : root + "/" + assetbundleName;
}

bool Utility::CheckIsFolder(const std::string& path) {
    // Tested first, so LocalVersion is not touched outside the bundle modes.
    if (!GameConfig::Instance().isBundleMode()) return false;
    const std::shared_ptr<VersionInfo>& versionInfo = LocalVersion::Instance().versionInfo();
    return versionInfo && versionInfo->IsFolder(path);
}

std::shared_ptr<AssetArray> Utility::CreateAssetArray(const platform::AssetType* type, std::size_t length) {
    return std::make_shared<AssetArray>(type, length);
}

std::string Utility::LeftSlash(std::string origin) {
    // Works on the by-value parameter, so the caller's text stays as it was: "a\b" gives "a/b".
    std::replace(origin.begin(), origin.end(), '\\', '/');
    return origin;
}

std::string Utility::Concat(std::initializer_list<std::string_view> parts) {
    static std::string _sb;  // the one buffer of every call (main thread only)
    // Empties the text of the previous call; the memory already reserved is normally kept, which
    // saves regrowing it for each join.
    _sb.clear();
    for (std::string_view part : parts) _sb += part;
    // A static is copied on return, not moved, so the caller owns its result and the next call may
    // overwrite the buffer.
    return _sb;
}

std::string Utility::StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                  std::string_view s5) {
    return Concat({s1, s2, s3, s4, s5});
}

std::string Utility::StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                  std::string_view s5, std::string_view s6) {
    return Concat({s1, s2, s3, s4, s5, s6});
}

std::string Utility::StringConcat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4,
                                  std::string_view s5, std::string_view s6, std::string_view s7) {
    return Concat({s1, s2, s3, s4, s5, s6, s7});
}

}  // namespace Korrin::AssetLoad

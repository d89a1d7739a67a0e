/*
 * Loads the tree that maps asset paths to bundle names and answers lookups in it. LoadInPlaying
 * picks the bundle file by mode, and OnVersionInfoAssetBundle takes the tree out of the bundle and
 * then unloads it. A lookup lower-cases the path, splits off the file name, walks to the folder's
 * node and searches that folder's dictionary. The component types must be registered before the
 * tree is read from a bundle. Results are pointers into the tree itself, so they last no longer
 * than the tree.
 */
#include "korrin/LocalVersion.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "korrin/GameConfig.h"
#include "korrin/OffSizeFillUtil.h"
#include "korrin/Utility.h"
#include "platform/AssetBundle.h"
#include "platform/Console.h"
#include "platform/Player.h"
#include "platform/Prefab.h"
#include "platform/StringUtil.h"

namespace Korrin::AssetLoad {

// ---- AssetFolder ----

AssetFile* AssetFolder::GetFile(const std::string& fileName) {
    // Keys are matched exactly, so the caller must pass the name in lower case, as SearchFile
    // does.
    if (!AssetFiles) return nullptr;
    const auto it = AssetFiles->find(fileName);
    if (it == AssetFiles->end()) return nullptr;
    // The record gets its name from the key here, since FileName(name) changes nothing once a name
    // is set. The returned pointer refers to the dictionary's own entry.
    it->second.FileName(fileName);
    return &it->second;
}

// ---- VersionInfo ----

platform::GameObject* VersionInfo::FolderNode(const std::string& folder) const {
    platform::GameObject* root = GetGameObject();
    // "assets/res/tables" is resolved as a child path below the root; a folder that was not built
    // gives null.
    if (!root || folder.empty()) return root;
    return root->FindChild(folder);
}

void VersionInfo::GetFileDirectoryAndName(const std::string& fileFullName, std::string& directory,
                                          std::string& fileName) {
    const std::string lower = strutil::ToLower(fileFullName);
    // The later of the last "/" and the last "\".
    const std::size_t split = lower.find_last_of("/\\");
    // "Assets/Res\Item.json" gives "assets/res" and "item.json". "assets/res/" gives "assets/res"
    // and an empty file name.
    if (split != std::string::npos && split > 0) {
        directory = lower.substr(0, split);
        fileName = lower.substr(split + 1);
    } else {
        directory.clear();
        fileName = lower;
    }
}

AssetFile* VersionInfo::SearchFile(const std::string& fileFullName) {
    std::string directory, fileName;
    GetFileDirectoryAndName(fileFullName, directory, fileName);
    // A file name without a folder is looked up on the root node. A missing node, or a node
    // without an AssetFolder, ends in null.
    platform::GameObject* node = FolderNode(directory);
    AssetFolder* folder = node ? node->GetComponent<AssetFolder>() : nullptr;
    return folder ? folder->GetFile(fileName) : nullptr;
}

bool VersionInfo::IsFolder(const std::string& folderFullName) const {
    // The node alone decides: a folder that merely contains other folders counts even without an
    // AssetFolder, and an empty path means the root.
    return FolderNode(strutil::ToLower(folderFullName)) != nullptr;
}

std::vector<AssetFile*> VersionInfo::AccessFilesEnumerable(const std::string& folderFullName,
                                                           SearchOption searchOption) {
    platform::GameObject* node = FolderNode(strutil::ToLower(folderFullName));
    if (!node) return {};
    // A node without an AssetFolder passes null on, which comes back as an empty list.
    if (searchOption == SearchOption::TopDirectoryOnly)
        return AccessFolderFilesEnumerable(node->GetComponent<AssetFolder>());
    std::vector<AssetFile*> files;
    // The node's own folder first, then its descendants depth first.
    for (AssetFolder* folder : node->GetComponentsInChildren<AssetFolder>(true)) {
        const std::vector<AssetFile*> own = AccessFolderFilesEnumerable(folder);
        files.insert(files.end(), own.begin(), own.end());
    }
    return files;
}

std::vector<AssetFile*> VersionInfo::AccessFolderFilesEnumerable(AssetFolder* assetFolder) {
    if (!assetFolder || assetFolder->IsDestroyed() || !assetFolder->AssetFiles) return {};
    std::vector<AssetFile*> files;
    files.reserve(assetFolder->AssetFiles->size());
    for (auto& [key, file] : *assetFolder->AssetFiles) {
        // Names are filled in here as well, so files reached by enumeration have one even if
        // GetFile was not called for them.
        file.FileName(key);
        // These are addresses of the dictionary's entries, not copies: a change made through them
        // changes the tree, and the dictionary must outlive them.
        files.push_back(&file);
    }
    return files;
}

// ---- LocalVersion ----

void LocalVersion::RegisterComponentTypes() {
    static std::once_flag once;
    // Each bundle read asks for this registration, so the once flag keeps the two types from being
    // registered again.
    std::call_once(once, [] {
        platform::ComponentTypes::Register<VersionInfo>(
            std::string(VersionInfo::kTypeName),
            [](VersionInfo& info, const nlohmann::json& fields, platform::AssetRefs&) {
                Common::JsonFields reader = Common::JsonFields::Reader(fields);
                // The keys must match those in the writer below and in stored trees, so their
                // spelling cannot be changed on one side alone.
                reader("bundleVerison", info.bundleVerison)("info", info.info);
            },
            [](const VersionInfo& info, nlohmann::json& fields, platform::AssetRefs&) {
                fields = {{"bundleVerison", info.bundleVerison}, {"info", info.info}};
            });
        platform::ComponentTypes::Register<AssetFolder>(
            "AssetFolder",
            [](AssetFolder& folder, const nlohmann::json& fields, platform::AssetRefs&) {
                const auto files = fields.find("AssetFiles");
                // A missing or null list leaves AssetFiles unset, while an empty stored list gives
                // an empty dictionary. The writer keeps the difference by leaving the key out when
                // there is no list.
                if (files == fields.end() || files->is_null()) return;
                folder.AssetFiles.emplace();
                folder.AssetFiles->ReadJson(*files);
            },
            [](const AssetFolder& folder, nlohmann::json& fields, platform::AssetRefs&) {
                // Set first so that a folder without a list is still written as an empty object.
                fields = nlohmann::json::object();
                if (!folder.AssetFiles) return;
                AssetFileDictionary files = *folder.AssetFiles;  // writing refills its two lists
                files.WriteJson(fields["AssetFiles"]);
            });
    });
}

void LocalVersion::Initialize() {
    // With no current player nothing is loaded, and versionInfo() stays null until LoadInPlaying
    // or SetVersionInfo supplies a tree.
    if (platform::Player::Current()) LoadInPlaying();
}

void LocalVersion::LoadInPlaying() {
    const ResourcesLoadMode mode = GameConfig::Instance().resourceLoadMode();
    // The other modes leave the held tree as it is. In these two, a load that fails replaces it
    // with null.
    if (mode == ResourcesLoadMode::AssetBundle_StreamingAssets ||
        mode == ResourcesLoadMode::AssetBundle_PersistentDataPath) {
        m_versionInfo = LoadVersionInfo(mode);
    }
}

std::shared_ptr<VersionInfo> LocalVersion::LoadVersionInfo(ResourcesLoadMode mode) {
    // Returns the tree without storing it; LoadInPlaying does the storing. A bundle that could not
    // be loaded passes through as null.
    return OnVersionInfoAssetBundle(OffSizeFillUtil::AssetBundleLoad(
        Utility::AssetBundleNameToAssetBundlePath(std::string(VersionInfoBundleName), mode)));
}

std::shared_ptr<VersionInfo> LocalVersion::OnVersionInfoAssetBundle(
    const std::shared_ptr<platform::AssetBundle>& bundle) {
    if (!bundle) return nullptr;
    // Must precede LoadAsset, which needs the two types known to build the tree's components.
    RegisterComponentTypes();
    std::shared_ptr<VersionInfo> versionInfo;
    const auto tree = bundle->LoadAsset<platform::Prefab>(std::string(BundleVersionFileName));
    platform::GameObject* root = tree ? tree->root() : nullptr;
    if (VersionInfo* component = root ? root->GetComponent<VersionInfo>() : nullptr) {
        // The pointer owns the whole tree, so it outlives the template asset.
        versionInfo = std::shared_ptr<VersionInfo>(root->shared_from_this(), component);
    }
    // Reached with or without a tree, so a bundle lacking one is released too. The root has been
    // taken by now, and false leaves loaded objects in place.
    bundle->Unload(false);
    return versionInfo;
}

bool LocalVersion::GetRedirectAssetBundleFullName(const std::string& loadPath, std::vector<std::string>*& names) {
    if (!m_versionInfo) {
        platform::Console::LogError(
            "You need to wait AssetLoadManager inited, plwase see AssetLoadManager.OnAssetLoadModuleInited function");
        return false;
    }
    AssetFile* file = m_versionInfo->SearchFile(loadPath);
    // A file listed without bundle names counts as not found. On a false return `names` is left
    // untouched, so the caller must check the result before using it.
    if (!file || file->FinalFullNames.empty()) return false;
    // Hands out the tree's own list, so edits change the tree, and the pointer is lost once
    // SetVersionInfo drops the last owner of that tree.
    names = &file->FinalFullNames;
    return true;
}

}  // namespace Korrin::AssetLoad

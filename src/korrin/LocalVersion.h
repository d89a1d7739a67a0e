#pragma once
// The version tree: which bundles hold which asset. The release build ships
// it as the template object "VersionInfo" in the bundle "versioninfo.ab":
// the root carries a VersionInfo component, and each built folder is a node
// below it (its path from the root is the folder's lower-case project path,
// "assets/res/tables") carrying an AssetFolder whose AssetFiles map the
// folder's lower-case file names to AssetFile records with their redirect
// bundle names.
//   LocalVersion  the singleton that holds the tree: in modes 2 and 3 it
//                 loads it on creation; in mode 4 the asset load manager
//                 sets it from the downloaded bundle.
// Lookups go through the engine's child search by path and one hash map per
// folder. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korrin/JsonSerialization.h"
#include "korrin/JsonSerializationContainers.h"
#include "korrin/LoadEnums.h"
#include "korrin/Singleton.h"
#include "platform/GameObject.h"

namespace platform {
class AssetBundle;
}

namespace Korrin::AssetLoad {

// Which folders a folder search covers (the platform's directory search choice).
enum class SearchOption {
    TopDirectoryOnly,
    AllDirectories,
};

// One asset of a folder: its file name and the bundles that hold it, in
// order of preference.
class AssetFile : public Common::BaseJsonSerialization {
public:
    // The file name (the folder's key for it), filled on its first lookup.
    const std::string& FileName() const { return _name; }
    // Takes effect only while the name is empty.
    void FileName(const std::string& name) {
        if (_name.empty()) _name = name;
    }

    void Fields(Common::JsonFields& fields) override { fields("_name", _name)("FinalFullNames", FinalFullNames); }

    std::string _name;
    std::vector<std::string> FinalFullNames;
};

using AssetFileDictionary = Common::SerialiserableDictionary<std::string, AssetFile>;

// A folder node's files (component type "AssetFolder").
class AssetFolder : public platform::Component {
public:
    // The file of that lower-case name, its name filled in; null when the
    // folder has none (or no file list).
    AssetFile* GetFile(const std::string& fileName);

    // None when the stored node has no file list.
    std::optional<AssetFileDictionary> AssetFiles;
};

// The tree's root (component type "VersionInfo").
class VersionInfo : public platform::Component {
public:
    static constexpr std::string_view kTypeName = "VersionInfo";

    const std::string& BundleVerison() const { return bundleVerison; }

    // The file at that project path (any letter case); null when its folder
    // or the file is not in the tree. Stays valid while the tree is held.
    AssetFile* SearchFile(const std::string& fileFullName);
    // The files of a folder (any letter case) in folder order: with
    // AllDirectories those of the folder and then of every folder below it
    // (depth first), with TopDirectoryOnly only its own. Empty when the
    // folder is not in the tree.
    std::vector<AssetFile*> AccessFilesEnumerable(const std::string& folderFullName, SearchOption searchOption);
    // Whether the folder (any letter case) is in the tree.
    bool IsFolder(const std::string& folderFullName) const;

    // Lower-cases the path and splits it at its last "/" or "\": the text
    // before and after it. A separator only at position 0, or none, gives
    // an empty directory and the whole lower-cased text as the file name.
    static void GetFileDirectoryAndName(const std::string& fileFullName, std::string& directory, std::string& fileName);
    // The files of one folder in its dictionary order, their names filled
    // in; empty when the folder is null, destroyed, or has no file list.
    static std::vector<AssetFile*> AccessFolderFilesEnumerable(AssetFolder* assetFolder);

    std::string bundleVerison;
    std::string info;  // free text, not read at run time

private:
    // The node at a lower-case folder path; the root for an empty one.
    platform::GameObject* FolderNode(const std::string& folder) const;
};

class LocalVersion : public Common::Singleton<LocalVersion> {
public:
    static constexpr std::string_view BundleVersionFileName = "VersionInfo";
    static constexpr std::string_view BundleVersionKey = "BundleVersion";
    static constexpr std::string_view BundleName = "versioninfo";
    static constexpr std::string_view VersionInfoBundleName = "versioninfo.ab";

    // A release's update record (kept for the release tools; the running
    // package neither reads nor writes it).
    struct UpdateInfo : Common::BaseJsonSerialization {
        std::string buildTime;
        std::string from;  // dotted versions
        std::string to;
        std::vector<std::string> updateList;
        std::vector<std::string> deleteList;
        void Fields(Common::JsonFields& fields) override {
            fields("buildTime", buildTime)("from", from)("to", to)("updateList", updateList)("deleteList", deleteList);
        }
    };

    // Registers the component types VersionInfo and AssetFolder (once).
    static void RegisterComponentTypes();

    // The root of the loaded tree, or null. The pointer keeps the whole
    // tree alive.
    const std::shared_ptr<VersionInfo>& versionInfo() const { return m_versionInfo; }
    void SetVersionInfo(std::shared_ptr<VersionInfo> versionInfo) { m_versionInfo = std::move(versionInfo); }

    // In modes 2 and 3, loads the tree from the bundle file of the mode.
    void LoadInPlaying();
    // The tree of versioninfo.ab at the mode's bundle root (mode 3 falls
    // back to the shipped file); null when it is missing or unreadable.
    std::shared_ptr<VersionInfo> LoadVersionInfo(ResourcesLoadMode mode);
    // The tree of a loaded version bundle, which is then unloaded (the tree
    // stays); null for no bundle, or one without the tree.
    static std::shared_ptr<VersionInfo> OnVersionInfoAssetBundle(const std::shared_ptr<platform::AssetBundle>& bundle);

    // The redirect bundle names of an asset path: true and `names` set to
    // the tree's own list when the asset is in the tree with at least one
    // name. Without a tree, a console error and false.
    bool GetRedirectAssetBundleFullName(const std::string& loadPath, std::vector<std::string>*& names);

protected:
    // While the player runs: LoadInPlaying.
    void Initialize() override;
    void UnInitialize() override {}

private:
    friend class Common::Singleton<LocalVersion>;
    LocalVersion() = default;

    std::shared_ptr<VersionInfo> m_versionInfo;
};

}  // namespace Korrin::AssetLoad

#pragma once
// The asset package's configuration:
//   GameConfigSetting  the stored record (a data record of type
//                      "GameConfigSetting" among the built-in resources at
//                      "Korrin/GameConfig"): load mode, remote address,
//                      download attempts, program version, build root and
//                      the scenes the package knows;
//   GameConfig         the singleton that loads it on first use (a default
//                      record when none is stored), answers the mode
//                      questions, and caches the engine's folder paths.
// Main thread only.

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korrin/Containers.h"
#include "korrin/JsonSerialization.h"
#include "korrin/LoadEnums.h"
#include "korrin/Singleton.h"
#include "platform/ScriptableObject.h"

namespace Korrin::AssetLoad {

// A dotted version number of two to four parts ("1.0.0"); parts left out
// read as -1 and rank below any given one.
struct DottedVersion {
    std::array<std::int32_t, 4> parts{-1, -1, -1, -1};

    // None unless `text` is two to four dot-separated decimal numbers.
    static std::optional<DottedVersion> Parse(std::string_view text);
    std::string ToString() const;
    std::int32_t Major() const { return parts[0]; }
    std::int32_t Minor() const { return parts[1]; }
    std::int32_t Build() const { return parts[2]; }
    std::int32_t Revision() const { return parts[3]; }
    auto operator<=>(const DottedVersion&) const = default;
};

class GameConfigSetting : public platform::ScriptableObject {
public:
    static constexpr const char* kTypeName = "GameConfigSetting";

    // A scene the package can load: its name (no folder, no extension) and
    // its project path without the extension.
    struct SceneData : Common::BaseJsonSerialization {
        std::string name;
        std::string path;
        void Fields(Common::JsonFields& fields) override { fields("name", name)("path", path); }
    };

    // Registers the record type with the platform (once; later calls do nothing).
    static void RegisterType();

    // Stored fields, under these names, in this order.
    ResourcesLoadMode ResourcesLoadModeRuntime = ResourcesLoadMode::Resources;
    std::string RemoteURL;  // no trailing "/"
    std::int32_t DownloadTryTimes = 5;
    std::string Version;
    std::string assetBuildRoot;
    std::vector<std::string> m_vOtherBuildData;
    std::vector<SceneData> m_vSceneData;
    // Scene name -> record, in list order; rebuilt from the list when the
    // record is read (not stored).
    ContainerUtilities::Containers::OrderedDictionary<std::string, SceneData> m_mSceneData;

    // Version parsed on the first call and kept; none when it is no dotted
    // version (an error names the text then).
    const std::optional<DottedVersion>& version();

    // The list rewritten from the map, in the map's order.
    void SerizSceneDataDict();
    // The map rebuilt from the list. A name listed again is left out of map
    // and list with a console warning; the first entry of a name holds.
    void ParseSceneDataDict();
    // The scene's path, or none when the name is not known.
    std::optional<std::string> GetScenePathByName(const std::string& name) const;
    // Splits a scene file's project path ("Assets/Scenes/Login.unity") into
    // the name ("Login") and the path without extension. A last segment
    // without the scene-file extension fails TCK::CHECK.
    static void GetNameAndPathByFullPath(const std::string& fullPath, std::string& name, std::string& path);
    // Adds the scene of that file path at the end; a name already known
    // fails TCK::CHECK.
    void AddSceneData(const std::string& fullPath);
    // Removes the scene of that file path when known.
    void DelSceneData(const std::string& fullPath);
    void ClearSceneData();

private:
    // The stored fields as the record's "fields" object, and back.
    void ReadFields(const nlohmann::json& fields);
    void WriteFields(nlohmann::json& fields) const;
    void Fields(Common::JsonFields& fields);

    bool m_bVersionParsed = false;
    std::optional<DottedVersion> _version;
};

class GameConfig : public Common::Singleton<GameConfig> {
public:
    static constexpr std::string_view BundleDefaultExtName = ".ab";
    static constexpr std::string_view MetaFileExtName = ".meta";
    static constexpr std::string_view AtlasHeader = "atlas";
    static constexpr std::string_view AssetBundleManifestName = "AssetBundleManifest";
    static constexpr std::string_view ConfigFileFullName = "Korrin/GameConfig";
    static constexpr std::string_view ResourcesLoadModeRuntime = "ResourcesLoadModeRuntime";
    static constexpr std::string_view ResourcesLoadModeEditor = "ResourcesLoadModeEditor";
    static constexpr std::string_view SpriteAtlasFolderEditor = "Assets/KorrinSpriteAtlas";
    static constexpr std::string_view Version = "Version";
    static constexpr ResourcesLoadMode DefauLoadMode = ResourcesLoadMode::Resources;

    // The loaded record (never null while the instance lives).
    GameConfigSetting& gameConfigSetting() const { return *m_gameConfigSetting; }
    ResourcesLoadMode resourceLoadMode() const { return m_gameConfigSetting->ResourcesLoadModeRuntime; }
    // Mode 4, of the instance (made on first use).
    static bool IsRemote();
    const std::optional<DottedVersion>& version() const { return m_gameConfigSetting->version(); }
    const std::string& assetBuildRoot() const { return m_gameConfigSetting->assetBuildRoot; }
    bool isEditorMode() const { return false; }
    bool isBundleMode() const { return IsBundleMode(resourceLoadMode()); }
    bool isResourcesMode() const { return resourceLoadMode() == ResourcesLoadMode::Resources; }
    bool isRemoteAssets() const { return resourceLoadMode() == ResourcesLoadMode::AssetBundle_Remote; }

    // Mode Resources, Version "1.0.0", 5 download attempts, empty lists.
    static std::shared_ptr<GameConfigSetting> CreateDefaultConfig();
    // The record stored among the built-in resources at `loadPath`; null
    // when there is none.
    static std::shared_ptr<GameConfigSetting> LoadGameConfigSetting(const std::string& loadPath);

    // The engine's folders ("/" separators), each worked out on its first
    // read and kept.
    static const std::string& CurrentDirectory();
    static const std::string& dataPath();
    static const std::string& streamingAssetsPath();
    static const std::string& persistentDataPath();
    static const std::string& temporaryCachePath();
    // streamingAssetsPath + "/KRN": the bundle root of mode 2.
    static const std::string& streamingAssetsPathKRN();
    // Forgets the kept folders (tests that change the application folders).
    static void ResetCachedPaths();

protected:
    // Loads the record at ConfigFileFullName, or takes the default one.
    void Initialize() override;
    void UnInitialize() override { m_gameConfigSetting.reset(); }

private:
    friend class Common::Singleton<GameConfig>;
    GameConfig() = default;

    std::shared_ptr<GameConfigSetting> m_gameConfigSetting;
};

}  // namespace Korrin::AssetLoad

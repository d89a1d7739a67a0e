// GameConfig and GameConfigSetting: the load modes, the stored record (and
// the default one when none is stored), the scene records, the parsed
// version and the kept folder paths.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LoadConfigFixture.h"
#include "foundation/TCK.h"
#include "korrin/GameConfig.h"
#include "platform/Resources.h"

using Korrin::AssetLoad::DottedVersion;
using Korrin::AssetLoad::GameConfig;
using Korrin::AssetLoad::GameConfigSetting;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::ToString;

namespace {

// Adds nothing to the shared fixture, whose WriteConfig, m_tmp and m_log the tests use; it gives
// this suite its own name.
class GameConfigTest : public korrintest::LoadConfigTest {};

TEST(LoadEnums, ValuesAndNames) {
    // The mode is stored as its number, so renumbering would change the meaning of records already
    // written. The modes start at 1, which leaves 0 as no valid mode, while AssetSource starts at
    // 0.
    EXPECT_EQ(static_cast<int>(ResourcesLoadMode::Resources), 1);
    EXPECT_EQ(static_cast<int>(ResourcesLoadMode::AssetBundle_StreamingAssets), 2);
    EXPECT_EQ(static_cast<int>(ResourcesLoadMode::AssetBundle_PersistentDataPath), 3);
    EXPECT_EQ(static_cast<int>(ResourcesLoadMode::AssetBundle_Remote), 4);
    EXPECT_EQ(static_cast<int>(Korrin::AssetLoad::LoadThreadMode::Asynchronous), 1);
    EXPECT_EQ(static_cast<int>(Korrin::AssetLoad::LoadThreadMode::Synchronous), 2);
    EXPECT_EQ(static_cast<int>(Korrin::AssetLoad::AssetSource::Resources), 0);
    EXPECT_EQ(static_cast<int>(Korrin::AssetLoad::AssetSource::RemoteAssetBundle), 3);
    EXPECT_EQ(static_cast<int>(Korrin::AssetLoad::LoadState::Error), 3);
    EXPECT_EQ(ToString(ResourcesLoadMode::AssetBundle_PersistentDataPath), "AssetBundle_PersistentDataPath");
    EXPECT_EQ(ToString(ResourcesLoadMode::Resources), "Resources");
    // A number read from a record may match no enumerator, and naming it still has to give some
    // text.
    EXPECT_EQ(ToString(static_cast<ResourcesLoadMode>(9)), "Unknown");
}

TEST_F(GameConfigTest, WithoutAStoredRecordTheDefaultOneIsUsed) {
    GameConfig& config = GameConfig::Instance();
    EXPECT_EQ(config.resourceLoadMode(), ResourcesLoadMode::Resources);
    EXPECT_TRUE(config.isResourcesMode());
    EXPECT_FALSE(config.isBundleMode());
    EXPECT_FALSE(GameConfig::IsRemote());
    EXPECT_FALSE(config.isEditorMode());
    EXPECT_EQ(config.gameConfigSetting().Version, "1.0.0");
    EXPECT_EQ(config.gameConfigSetting().DownloadTryTimes, 5);
    EXPECT_TRUE(config.gameConfigSetting().m_vSceneData.empty());
    // The version is optional, so its presence is asserted before it is used.
    ASSERT_TRUE(config.version());
    EXPECT_EQ(config.version()->ToString(), "1.0.0");
    // Having no stored record is a normal case and logs no error.
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
}

TEST_F(GameConfigTest, TheSampleClientsRecords) {
    const struct {
        const char* data;
        ResourcesLoadMode mode;
        bool remote;
    } cases[] = {
        {"samples/content/client/Data", ResourcesLoadMode::AssetBundle_PersistentDataPath, false},
        {"samples/content/client/Data-remote", ResourcesLoadMode::AssetBundle_Remote, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The singleton keeps the record it has loaded, so the previous round's one is destroyed
        // first. The data path is then set before Instance is called again, or the wrong record
        // would be read.
        Korrin::Common::Singletons::DestroyAll();
        platform::Application::SetDataPath(std::string(PREFLIGHT_SOURCE_ROOT) + c.data);
        GameConfig& config = GameConfig::Instance();
        EXPECT_EQ(config.resourceLoadMode(), c.mode);
        EXPECT_TRUE(config.isBundleMode());
        EXPECT_EQ(GameConfig::IsRemote(), c.remote);
        // Both sample records agree in these fields and in their scenes; what differs between them
        // is the load mode.
        const GameConfigSetting& setting = config.gameConfigSetting();
        EXPECT_EQ(setting.RemoteURL, "http://127.0.0.1:8080");
        EXPECT_EQ(setting.DownloadTryTimes, 5);
        EXPECT_EQ(config.assetBuildRoot(), "Assets");
        EXPECT_EQ(setting.GetScenePathByName("Login"), "Assets/Scenes/Login");
        EXPECT_EQ(setting.GetScenePathByName("Main"), "Assets/Scenes/Main");
        // A scene that is not listed gives no value rather than an empty path.
        EXPECT_EQ(setting.GetScenePathByName("Battle"), std::nullopt);
    }
}

TEST_F(GameConfigTest, ModeFlagsFollowTheStoredMode) {
    // The three AssetBundle modes count as bundle mode, and of these just the remote one sets the
    // remote flag. Bundle and resources mode are opposites in each row.
    const struct {
        ResourcesLoadMode mode;
        bool bundle, resources, remote;
    } cases[] = {
        {ResourcesLoadMode::Resources, false, true, false},
        {ResourcesLoadMode::AssetBundle_StreamingAssets, true, false, false},
        {ResourcesLoadMode::AssetBundle_PersistentDataPath, true, false, false},
        {ResourcesLoadMode::AssetBundle_Remote, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.mode));
        Korrin::Common::Singletons::DestroyAll();
        // The given fields differ from the defaults of 5 tries and version 1.0.0, so matching
        // values below must come from the stored record.
        WriteConfig(c.mode, {{"DownloadTryTimes", 2}, {"Version", "2.3"}});
        GameConfig& config = GameConfig::Instance();
        EXPECT_EQ(config.resourceLoadMode(), c.mode);
        EXPECT_EQ(config.isBundleMode(), c.bundle);
        EXPECT_EQ(config.isResourcesMode(), c.resources);
        EXPECT_EQ(config.isRemoteAssets(), c.remote);
        // The static form goes through the same singleton and has to agree with the member above.
        EXPECT_EQ(GameConfig::IsRemote(), c.remote);
        EXPECT_EQ(config.gameConfigSetting().DownloadTryTimes, 2);
        EXPECT_EQ(config.version(), DottedVersion::Parse("2.3"));
    }
}

TEST_F(GameConfigTest, TheRecordIsWrittenAndReadUnderItsFieldNames) {
    // The type is registered by hand, as this test does not call GameConfig::Instance() and later
    // has FromJson build the object from its type name.
    GameConfigSetting::RegisterType();
    const auto setting = GameConfig::CreateDefaultConfig();
    setting->ResourcesLoadModeRuntime = ResourcesLoadMode::AssetBundle_Remote;
    setting->RemoteURL = "http://cdn.example";
    setting->m_vOtherBuildData = {"x"};
    // The scene is stored under its bare name, with the ".unity" ending cut from the path.
    setting->AddSceneData("Assets/Scenes/Login.unity");
    const auto json = nlohmann::json::parse(setting->ToJson());
    EXPECT_EQ(json.at("type"), "GameConfigSetting");
    const auto& fields = json.at("fields");
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields.items()) keys.push_back(key);
    // The exact count fails as soon as a field is added or dropped, so the stored form cannot
    // change unnoticed.
    EXPECT_EQ(keys.size(), 7u);
    // The mode is written as a number, 4 for remote, and not by its name.
    EXPECT_EQ(fields.at("ResourcesLoadModeRuntime"), 4);
    EXPECT_EQ(fields.at("m_vSceneData"),
              nlohmann::json::parse(R"([{"name": "Login", "path": "Assets/Scenes/Login"}])"));
    EXPECT_EQ(fields.at("m_vOtherBuildData"), nlohmann::json::parse(R"(["x"])"));

    platform::AssetRefs refs("test");
    // FromJson returns the base type; the cast gives null if another class was built, which the
    // assertion below catches.
    const auto back = std::dynamic_pointer_cast<GameConfigSetting>(platform::ScriptableObject::FromJson(json, refs));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->RemoteURL, "http://cdn.example");
    EXPECT_EQ(back->GetScenePathByName("Login"), "Assets/Scenes/Login") << "the map is rebuilt when read";
}

// Scene names are unique within a record; a stored record that lists one
// twice keeps the first entry, drops the later one with a warning, and so
// stays consistent for the scene operations.
TEST_F(GameConfigTest, AStoredSceneNameListedTwiceKeepsTheFirstEntry) {
    WriteConfig(ResourcesLoadMode::Resources, {{"m_vSceneData",
                                                {{{"name", "Login"}, {"path", "Assets/Scenes/Login"}},
                                                 {{"name", "Main"}, {"path", "Assets/Scenes/Main"}},
                                                 {{"name", "Login"}, {"path", "Assets/Old/Login"}}}}});
    GameConfigSetting& setting = GameConfig::Instance().gameConfigSetting();
    EXPECT_EQ(setting.GetScenePathByName("Login"), "Assets/Scenes/Login");
    // The later entry is dropped from the list as well as from the map, so Main is still second.
    ASSERT_EQ(setting.m_vSceneData.size(), 2u);
    EXPECT_EQ(setting.m_vSceneData[1].name, "Main");
    EXPECT_TRUE(m_log.Has(platform::LogType::Warning, "'Login' is listed twice; Assets/Old/Login is left out"));
    // Deleting takes the full path with its ending, and removes the scene from both the list and
    // the map.
    setting.DelSceneData("Assets/Scenes/Login.unity");
    EXPECT_EQ(setting.GetScenePathByName("Login"), std::nullopt);
    ASSERT_EQ(setting.m_vSceneData.size(), 1u);
    // The map is built again from the list. Had the second Login stayed in the list, it would now
    // return with the old path.
    setting.ParseSceneDataDict();
    EXPECT_EQ(setting.GetScenePathByName("Login"), std::nullopt) << "the dropped entry does not come back";
}

TEST_F(GameConfigTest, SceneNameAndPathOfAFullPath) {
    // The ending must be the last part of the path and is cut off; the name is what follows the
    // last slash. In "Assets/a.b/Main.unity" the dot in the folder is left alone, while
    // "Assets/Scenes.unity/Login" is refused because ".unity" is not at its end.
    const struct {
        const char* fullPath;
        const char* name;  // null: the assertion fails
        const char* path;
    } cases[] = {
        {"Assets/Scenes/Login.unity", "Login", "Assets/Scenes/Login"},
        {"Login.unity", "Login", "Login"},
        {"Assets/a.b/Main.unity", "Main", "Assets/a.b/Main"},
        {"Assets/Scenes/Login.prefab", nullptr, nullptr},
        {"Assets/Scenes.unity/Login", nullptr, nullptr},
        {"Assets/Scenes/Login", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullPath);
        std::string name, path;
        if (!c.name) {
            // A path without the scene ending is a caller's mistake, so it fails the check with an
            // exception instead of giving empty results.
            EXPECT_THROW(GameConfigSetting::GetNameAndPathByFullPath(c.fullPath, name, path), CheckException);
            continue;
        }
        GameConfigSetting::GetNameAndPathByFullPath(c.fullPath, name, path);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(GameConfigTest, SceneRecordsAddDeleteAndRewrite) {
    GameConfigSetting& setting = GameConfig::Instance().gameConfigSetting();
    setting.AddSceneData("Assets/Scenes/Login.unity");
    setting.AddSceneData("Assets/Scenes/Main.unity");
    setting.AddSceneData("Assets/Scenes/Battle.unity");
    // The name is the key, so another folder does not make it a different scene. The refused scene
    // leaves no trace: the count stays 3 and Battle is still last.
    EXPECT_THROW(setting.AddSceneData("Assets/Other/Main.unity"), CheckException) << "a second scene of that name";
    EXPECT_EQ(setting.m_mSceneData.Count(), 3);
    EXPECT_EQ(setting.m_vSceneData.back().path, "Assets/Scenes/Battle");

    setting.DelSceneData("Assets/Scenes/Main.unity");
    // Deleting a scene that was never added is accepted and changes nothing.
    setting.DelSceneData("Assets/Scenes/Unknown.unity");
    EXPECT_EQ(setting.GetScenePathByName("Main"), std::nullopt);
    ASSERT_EQ(setting.m_vSceneData.size(), 2u);
    EXPECT_EQ(setting.m_vSceneData[1].name, "Battle");

    // The list is emptied by hand so that the next call has to refill it from the map, the reverse
    // of ParseSceneDataDict.
    setting.m_vSceneData.clear();
    setting.SerizSceneDataDict();
    ASSERT_EQ(setting.m_vSceneData.size(), 2u);
    EXPECT_EQ(setting.m_vSceneData[0].name, "Login") << "the map keeps the list's order";
    EXPECT_EQ(setting.m_vSceneData[1].name, "Battle");

    // Both the list and the map are emptied; a lookup would still find Login if the map were left.
    setting.ClearSceneData();
    EXPECT_TRUE(setting.m_vSceneData.empty());
    EXPECT_EQ(setting.GetScenePathByName("Login"), std::nullopt);
}

TEST(DottedVersion, ParsesTwoToFourDottedNumbers) {
    // Leading zeros are dropped, so "01.2" reads as 1.2. Too few or too many parts, an empty part,
    // a sign, a trailing space and a number too large for 32 bits, such as 99999999999, each give
    // no version.
    const struct {
        const char* text;
        const char* parsed;  // null: none
    } cases[] = {
        {"1.0.0", "1.0.0"},     {"1.2", "1.2"},    {"1.2.3.4", "1.2.3.4"},     {"01.2", "1.2"},   {"1", nullptr},
        {"1.2.3.4.5", nullptr}, {"a.b", nullptr},  {"1..2", nullptr},          {"1.2.", nullptr}, {"", nullptr},
        {"-1.2", nullptr},      {"1.2 ", nullptr}, {"99999999999.1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = DottedVersion::Parse(c.text);
        // Asserted, because the comparison below needs both a version and an expected text.
        ASSERT_EQ(version.has_value(), c.parsed != nullptr);
        if (version) {
            EXPECT_EQ(version->ToString(), c.parsed);
        }
    }
    // When the shared parts are equal, the version with fewer parts is the smaller, so 1.2 and
    // 1.2.0 are not the same.
    EXPECT_LT(*DottedVersion::Parse("1.2"), *DottedVersion::Parse("1.2.0"));
    // Parts are compared as numbers, 9 before 10; compared as text, "1.10" would come first.
    EXPECT_LT(*DottedVersion::Parse("1.9.9"), *DottedVersion::Parse("1.10"));
}

TEST_F(GameConfigTest, AVersionThatIsNoDottedNumberParsesToNoneOnce) {
    WriteConfig(ResourcesLoadMode::Resources, {{"Version", "one"}});
    GameConfig& config = GameConfig::Instance();
    EXPECT_EQ(config.version(), std::nullopt);
    // The second read repeats the answer without parsing again, which is why a single error is
    // logged. A failed parse is therefore remembered just like a good one.
    EXPECT_EQ(config.version(), std::nullopt);
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 1);
}

TEST_F(GameConfigTest, FolderPathsAreWorkedOutOnceWithForwardSlashes) {
    // Set before the first read, because the path is worked out then and kept. The backslashes
    // have to come back as forward slashes.
    platform::Application::SetStreamingAssetsPath("C:\\game\\StreamingAssets");
    EXPECT_EQ(GameConfig::streamingAssetsPath(), "C:/game/StreamingAssets");
    EXPECT_EQ(GameConfig::streamingAssetsPathKRN(), "C:/game/StreamingAssets/KRN");
    EXPECT_EQ(GameConfig::persistentDataPath(), m_tmp / "Persistent");
    EXPECT_EQ(GameConfig::dataPath(), m_tmp / "Data");
    EXPECT_FALSE(GameConfig::CurrentDirectory().empty());
    // Changing the platform path later has no effect on the kept one.
    platform::Application::SetStreamingAssetsPath(m_tmp / "Other");
    EXPECT_EQ(GameConfig::streamingAssetsPathKRN(), "C:/game/StreamingAssets/KRN") << "kept";
    // After the reset the next read works the path out again, now from the new folder. Code that
    // changes these platform paths needs this call for the change to be seen.
    GameConfig::ResetCachedPaths();
    EXPECT_EQ(GameConfig::streamingAssetsPathKRN(), (m_tmp / "Other") + "/KRN");
}

}  // namespace

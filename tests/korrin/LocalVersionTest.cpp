// LocalVersion and the version tree: the tree of the sample build loaded in
// modes 2 and 3, its lookups (files, folders, folder files in stored order),
// the tree set from a downloaded bundle, and missing or damaged bundles.

#include <gtest/gtest.h>

#include <filesystem>

#include "LoadConfigFixture.h"
#include "korrin/LocalVersion.h"
#include "korrin/Utility.h"
#include "platform/AssetBundle.h"
#include "platform/Resources.h"

using Korrin::AssetLoad::AssetFile;
using Korrin::AssetLoad::LocalVersion;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::SearchOption;
using Korrin::AssetLoad::VersionInfo;

namespace {

const std::string kSampleBuild = PREFLIGHT_SAMPLE_BUILD_DIR;

// Keeps the order of the input, so comparing the result with a list checks the order of the files
// as well as their names. The pointers must not be null.
std::vector<std::string> Names(const std::vector<AssetFile*>& files) {
    std::vector<std::string> names;
    for (const AssetFile* file : files) names.push_back(file->FileName());
    return names;
}

class LocalVersionTest : public korrintest::LoadConfigTest {
protected:
    // Mode 2 reading the sample client's shipped bundles (release 1.0.0).
    VersionInfo* LoadSampleTree() {
        // The configuration still goes to the temporary data folder; only the streaming-assets
        // path moves to the sample build. Both must be in place before the first versionInfo()
        // call, which loads the tree according to them.
        WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
        platform::Application::SetStreamingAssetsPath(kSampleBuild + "/client/StreamingAssets");
        testsupport::ResetPathCaches();
        // The raw pointer does not own the tree. It is good only while the LocalVersion singleton
        // keeps that tree, so a test must not use it after DestroyAll or after another tree is
        // set.
        return LocalVersion::Instance().versionInfo().get();
    }
};

TEST_F(LocalVersionTest, TheSampleBuildsTreeFindsFilesAndTheirBundles) {
    VersionInfo* tree = LoadSampleTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->BundleVerison(), "1.0.0");
    const struct {
        const char* path;
        std::vector<std::string> bundles;  // empty: not in the tree
        // Null in the cases without bundles, where the loop moves on before reading it.
        const char* fileName;
    } cases[] = {
        {"Assets/Res/Tables/Item.txt", {"tables.ab"}, "item.txt"},
        {"assets/res/tables/skill.txt", {"tables.ab"}, "skill.txt"},
        {"Assets/Res/UI/Common/common.spriteatlas", {"common.ab"}, "common.spriteatlas"},
        {"Assets/Res/UI/Textures/banner.png", {"assets/res/ui/textures/banner.png.ab"}, "banner.png"},
        {"Assets/Scenes/Login.unity", {"scenes.ab"}, "login.unity"},
        {"Assets\\Res\\Shaders\\Unlit.shader", {}, nullptr},  // "\" splits only the file name off
        {"Assets/Res/Tables/Quest.txt", {}, nullptr},         // new in 1.0.2
        {"Assets/Res/Nope/Item.txt", {}, nullptr},
        {"/item.txt", {}, nullptr},
        {"Item.txt", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Lookup ignores case and needs the exact folder: "Assets/Res/Tables/Item.txt" is sought
        // as "item.txt" in "assets/res/tables". The backslash path yields the folder
        // "assets\res\shaders", which matches no chain of nodes, so it finds nothing although the
        // tree holds an unlit.shader.
        AssetFile* file = tree->SearchFile(c.path);
        if (c.bundles.empty()) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->FinalFullNames, c.bundles);
        EXPECT_EQ(file->FileName(), c.fileName) << "filled from the key";
    }
}

TEST_F(LocalVersionTest, TheSampleBuildsFolders) {
    VersionInfo* tree = LoadSampleTree();
    ASSERT_NE(tree, nullptr);
    const struct {
        const char* path;
        bool folder;
    } cases[] = {
        {"Assets", true},
        {"Assets/Res/UI", true},
        {"ASSETS/RES/TABLES", true},
        {"assets/res/ui/login", true},
        {"Assets/Res/Tables/Item.txt", false},
        {"Assets/Res/Table", false},
        {"Assets/Nope", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only whole folder names count: "Assets/Res/Table" is no folder although
        // "Assets/Res/Tables" is. A file's path is not a folder either.
        EXPECT_EQ(tree->IsFolder(c.path), c.folder);
    }
}

TEST_F(LocalVersionTest, TheSampleBuildsFolderFilesBothWays) {
    VersionInfo* tree = LoadSampleTree();
    ASSERT_NE(tree, nullptr);
    const struct {
        const char* folder;
        SearchOption option;
        std::vector<std::string> files;
    } cases[] = {
        {"Assets/Res/Tables", SearchOption::TopDirectoryOnly, {"item.txt", "skill.txt"}},
        {"Assets/Res/Tables", SearchOption::AllDirectories, {"item.txt", "skill.txt"}},
        {"Assets/Res/UI", SearchOption::TopDirectoryOnly, {}},  // no files of its own
        {"Assets/Res/UI",
         SearchOption::AllDirectories,
         {"common.png", "common.spriteatlas", "loginpanel.prefab", "mainpanel.prefab", "banner.png"}},
        {"assets/res",
         SearchOption::AllDirectories,
         {"startconfig.asset", "blur.shader", "unlit.shader", "item.txt", "skill.txt", "common.png", "common.spriteatlas",
          "loginpanel.prefab", "mainpanel.prefab", "banner.png"}},
        {"Assets/Nope", SearchOption::AllDirectories, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // A folder without subfolders gives the same list for both options, and an unknown folder
        // gives an empty list, not an error. The search through "assets/res" ends with the same
        // five files, in the same order, as the one through "Assets/Res/UI".
        EXPECT_EQ(Names(tree->AccessFilesEnumerable(c.folder, c.option)), c.files);
    }
}

// A folder's files come in their stored order, so a request that takes the
// first file of a folder takes the one the release listed first.
TEST_F(LocalVersionTest, FolderFilesComeInTheirStoredOrder) {
    // These names are in neither alphabetical nor reverse order, so a container that sorted its
    // keys would fail the comparisons below.
    const std::vector<std::string> stored = {"zeta.txt",  "item.txt",  "beta.txt",  "quest.txt", "alpha.txt",
                                             "skill.txt", "omega.txt", "gamma.txt", "delta.txt", "kappa.txt"};
    std::vector<TreeFile> files;
    for (const std::string& name : stored) files.push_back({name, {"tables.ab"}});
    WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
    // Both paths share the nodes assets, res and tables; "more" becomes a child of tables, with
    // its own two files out of alphabetical order too.
    WriteVersionBundle(StreamingKRN() + "/versioninfo.ab",
                       VersionTree("7", {{"assets/res/tables", files},
                                         {"assets/res/tables/more", {{"b.txt", {"x.ab"}}, {"a.txt", {"x.ab"}}}}}));
    const std::shared_ptr<VersionInfo>& tree = LocalVersion::Instance().versionInfo();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Names(tree->AccessFilesEnumerable("Assets/Res/Tables", SearchOption::TopDirectoryOnly)), stored);
    std::vector<std::string> all = stored;
    // A folder's own files come before those of its subfolders: the ten stored names, then "b.txt"
    // and "a.txt" from "more".
    all.insert(all.end(), {"b.txt", "a.txt"});
    EXPECT_EQ(Names(tree->AccessFilesEnumerable("Assets/Res/Tables", SearchOption::AllDirectories)), all);

    const auto* folder =
        tree->GetGameObject()->FindChild("assets/res/tables")->GetComponent<Korrin::AssetLoad::AssetFolder>();
    // Writing works on a copy, so the loaded tree's dictionary is not the object being serialized,
    // and the order has to survive the copying as well.
    Korrin::AssetLoad::AssetFileDictionary copy = *folder->AssetFiles;
    EXPECT_EQ(nlohmann::json::parse(copy.ToJson()).at("keys"), nlohmann::json(stored)) << "and are stored so again";
}

TEST_F(LocalVersionTest, PersistentModeTakesTheDownloadedTree) {
    WriteConfig(ResourcesLoadMode::AssetBundle_PersistentDataPath);
    platform::Application::SetStreamingAssetsPath(kSampleBuild + "/client/StreamingAssets");
    testsupport::ResetPathCaches();
    ASSERT_NE(LocalVersion::Instance().versionInfo(), nullptr);
    EXPECT_EQ(LocalVersion::Instance().versionInfo()->BundleVerison(), "1.0.0") << "none downloaded: the shipped one";

    // The singleton already holds the shipped tree, so it must go before the next Instance() call
    // can load again and find the downloaded bundle. The configuration file stays as it was.
    Korrin::Common::Singletons::DestroyAll();
    // copy_file does not create missing parent folders.
    std::filesystem::create_directories(PersistentKRN());
    std::filesystem::copy_file(kSampleBuild + "/releases/1.0.2/KRN/versioninfo.ab",
                               PersistentKRN() + "/versioninfo.ab");
    const std::shared_ptr<VersionInfo>& tree = LocalVersion::Instance().versionInfo();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->BundleVerison(), "1.0.2");
    // Quest.txt is missing from the 1.0.0 tree, so finding it shows that the whole downloaded tree
    // is in use, not just its label. It has a bundle of its own instead of sharing tables.ab.
    ASSERT_NE(tree->SearchFile("Assets/Res/Tables/Quest.txt"), nullptr);
    EXPECT_EQ(tree->SearchFile("Assets/Res/Tables/Quest.txt")->FinalFullNames,
              std::vector<std::string>{"assets/res/tables/quest.txt.ab"});
}

TEST_F(LocalVersionTest, TheTreeLoadsOnlyInModesTwoAndThreeWhileThePlayerRuns) {
    // One bundle in the streaming folder serves all four cases, so the mode alone decides the
    // outcome. The persistent mode finds no downloaded bundle and falls back to this one.
    WriteVersionBundle(StreamingKRN() + "/versioninfo.ab", VersionTree("1", {{"assets", {{"a.txt", {"a.ab"}}}}}));
    const struct {
        ResourcesLoadMode mode;
        bool loaded;
    } cases[] = {
        {ResourcesLoadMode::Resources, false},
        {ResourcesLoadMode::AssetBundle_StreamingAssets, true},
        {ResourcesLoadMode::AssetBundle_PersistentDataPath, true},
        {ResourcesLoadMode::AssetBundle_Remote, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Korrin::AssetLoad::ToString(c.mode));
        // Without this, the tree and settings of the previous case could carry over, and the new
        // mode would not be put to the test.
        Korrin::Common::Singletons::DestroyAll();
        WriteConfig(c.mode);
        EXPECT_EQ(LocalVersion::Instance().versionInfo() != nullptr, c.loaded);
    }
}

// A plain TEST, since the fixture would start a player. What the fixture does elsewhere, resetting
// singletons and putting the paths back, is therefore done by hand here.
TEST(LocalVersionWithoutPlayer, LoadsNoTree) {
    // An assertion that ends the test is fine here because nothing has been changed yet. After the
    // paths are set, the checks are EXPECTs, so a failed one still reaches the restoring lines at
    // the end.
    ASSERT_EQ(platform::Player::Current(), nullptr);
    Korrin::Common::Singletons::DestroyAll();
    testsupport::TempDir tmp;
    const std::string streaming = platform::Application::StreamingAssetsPath();
    const std::string data = platform::Application::DataPath();
    platform::Application::SetStreamingAssetsPath(kSampleBuild + "/client/StreamingAssets");
    platform::Application::SetDataPath(tmp.Str());
    // Same place below the data path as WriteConfig uses, with mode 2, which does load the tree by
    // itself when a player runs.
    testsupport::WriteText(tmp.Path() / "Resources/Korrin/GameConfig.asset",
                           R"({"type": "GameConfigSetting", "fields": {"ResourcesLoadModeRuntime": 2}})");
    testsupport::ResetPathCaches();
    {
        testsupport::ConsoleCapture log;
        EXPECT_EQ(LocalVersion::Instance().versionInfo(), nullptr);
        // Loading on request does not depend on a running player: the same instance that had no
        // tree gets one from this call.
        LocalVersion::Instance().LoadInPlaying();
        EXPECT_NE(LocalVersion::Instance().versionInfo(), nullptr) << "loaded when asked to";
    }
    // The singletons go first, while the paths they were loaded with are still set, in the same
    // order as the fixture's TearDown.
    Korrin::Common::Singletons::DestroyAll();
    platform::Application::SetStreamingAssetsPath(streaming);
    platform::Application::SetDataPath(data);
    testsupport::ResetPathCaches();
}

TEST_F(LocalVersionTest, AMissingOrDamagedVersionBundleLeavesNoTree) {
    const std::string path = StreamingKRN() + "/versioninfo.ab";
    const auto sound = testsupport::ReadBytes(kSampleBuild + "/client/StreamingAssets/KRN/versioninfo.ab");
    // The sample file starts with a 30-byte offset header, so this is the bare bundle.
    const std::vector<std::uint8_t> raw(sound.begin() + 30, sound.end());
    const struct {
        const char* name;
        std::function<void()> write;
        // False where the bundle itself opens but holds no usable tree. The test then makes no
        // check for a load error at all; it does not assert that the console is silent.
        bool consoleError;
    } cases[] = {
        {"missing", [] {}, true},
        {"truncated",
         [&] { testsupport::WriteBytes(path, std::vector<std::uint8_t>(sound.begin(), sound.begin() + 60)); }, true},
        {"no offset header", [&] { testsupport::WriteBytes(path, raw); }, true},
        {"wrong magic",
         [&] {
             auto bytes = sound;
             // Index 30 is the first byte after the offset header, where the bundle's magic
             // begins. The header stays intact.
             bytes[30] = 'X';
             testsupport::WriteBytes(path, bytes);
         },
         true},
        {"damaged payload",
         [&] {
             auto bytes = sound;
             // XOR with a nonzero value changes the byte whatever it was, so the damage is
             // certain. The lambda alters its own copy and leaves `sound` whole for the other
             // cases.
             bytes[bytes.size() - 5] ^= 0x5a;
             testsupport::WriteBytes(path, bytes);
         },
         true},
        {"no tree object",
         [&] {
             // A well-formed bundle behind a proper offset header, but with no "VersionInfo"
             // object in it.
             platform::BundleWriter writer;
             const std::string text = "hello";
             writer.Add("other", "TextAsset",
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             WritePackageFile(path, writer.Finish());
         },
         false},
        {"tree without its component",
         [&] {
             // The object has the expected name but no "components" entry, so there is no
             // VersionInfo component to take the tree from.
             WriteVersionBundle(path, {{"name", "VersionInfo"}, {"children", {{{"name", "assets"}}}}});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Korrin::Common::Singletons::DestroyAll();
        // Clears away the previous case's file. In the first case there is none, which remove()
        // reports by returning false, not by throwing.
        std::filesystem::remove(path);
        m_log.Clear();
        WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
        // Has to run before the next line, since that first access to the singleton is what reads
        // the file.
        c.write();
        EXPECT_EQ(LocalVersion::Instance().versionInfo(), nullptr);
        if (c.consoleError) {
            EXPECT_TRUE(m_log.Has(platform::LogType::Error, "versioninfo.ab"));
        }
        EXPECT_TRUE(platform::AssetBundle::GetAllLoadedAssetBundles().empty()) << "nothing stays loaded";
        // Drops the load errors, so that the exact comparison below sees only what the lookup
        // itself logs: one message.
        m_log.Clear();
        std::vector<std::string>* names = nullptr;
        EXPECT_FALSE(LocalVersion::Instance().GetRedirectAssetBundleFullName("Assets/Res/Tables/Item.txt", names));
        EXPECT_EQ(names, nullptr);
        EXPECT_EQ(m_log.Texts(platform::LogType::Error),
                  std::vector<std::string>{"You need to wait AssetLoadManager inited, plwase see "
                                           "AssetLoadManager.OnAssetLoadModuleInited function"});
        // With no tree to ask, the name is made from the path: lower case plus ".ab". With the
        // sample tree the same file would lead to "tables.ab" instead.
        EXPECT_EQ(Korrin::AssetLoad::Utility::AssetPathToAssetBundleName("Assets/Res/Tables/Item.txt"),
                  "assets/res/tables/item.txt.ab");
    }
}

// Mode 4: the asset load manager downloads the version bundle (served
// without the offset header) and hands it over.
TEST_F(LocalVersionTest, ATreeFromADownloadedBundleIsSetAndTheBundleUnloaded) {
    WriteConfig(ResourcesLoadMode::AssetBundle_Remote);
    LocalVersion& local = LocalVersion::Instance();
    EXPECT_EQ(local.versionInfo(), nullptr);
    EXPECT_EQ(LocalVersion::OnVersionInfoAssetBundle(nullptr), nullptr);
    // Opened directly, with no offset to skip, because this copy has no header in front.
    auto bundle = platform::AssetBundle::LoadFromFile(kSampleBuild + "/remote/versioninfo.ab");
    ASSERT_NE(bundle, nullptr);
    local.SetVersionInfo(LocalVersion::OnVersionInfoAssetBundle(bundle));
    // The test still holds its handle at this point, so it can ask the bundle. By now the tree has
    // been taken out and set, and must not need the bundle any more.
    EXPECT_FALSE(bundle->IsLoaded());
    // Gives up the test's own reference, so that it does not keep anything alive through the
    // unload below.
    bundle.reset();
    ASSERT_NE(local.versionInfo(), nullptr);
    EXPECT_EQ(local.versionInfo()->BundleVerison(), "1.0.2");

    // The tree outlives its template asset: nothing else holds that one.
    platform::Resources::UnloadUnusedAssets();
    Frames(2);
    std::vector<std::string>* names = nullptr;
    // On success `names` points at the bundle list and the call returns true; a false return
    // leaves nothing to dereference, hence the ASSERT.
    ASSERT_TRUE(local.GetRedirectAssetBundleFullName("Assets/Res/Tables/Item.txt", names));
    EXPECT_EQ(*names, std::vector<std::string>{"tables.ab"});
}

// The split is at the last separator of either kind, and both parts become lower case. A separator
// at the very start does not split, so "/item.txt" stays whole with an empty directory. Separators
// inside the directory are kept as written: "a\b/C.txt" gives "a\b" and "c.txt".
TEST(VersionInfoNames, DirectoryAndFileNameOfALookupName) {
    const struct {
        const char* fullName;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"Assets/Res/Tables/Item.txt", "assets/res/tables", "item.txt"},
        {"/item.txt", "", "/item.txt"},
        {"/Item.txt", "", "/item.txt"},
        {"Item.txt", "", "item.txt"},
        {"a\\b/C.txt", "a\\b", "c.txt"},
        {"a/b\\C.txt", "a/b", "c.txt"},
        {"a/", "a", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullName);
        // Starting from "x" shows that both outputs are overwritten even when the result is empty,
        // as the file name of "a/" is.
        std::string directory = "x", fileName = "x";
        VersionInfo::GetFileDirectoryAndName(c.fullName, directory, fileName);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(fileName, c.fileName);
    }
}

TEST(AssetFileRecord, NameIsSetOnlyWhileEmptyAndUpdateInfoIsStored) {
    AssetFile file;
    file.FileName("item.txt");
    // The second call has no effect, because the first name is already there. A name that is
    // present thus wins over one offered later.
    file.FileName("other.txt");
    EXPECT_EQ(file.FileName(), "item.txt");

    LocalVersion::UpdateInfo info;
    EXPECT_TRUE(info.updateList.empty());
    info.buildTime = "2024-05-01";
    info.from = "1.0.0";
    info.to = "1.0.1";
    info.updateList = {"tables.ab"};
    // The deleteList was never filled, yet it is written as an empty array; the key is not left
    // out.
    const auto json = nlohmann::json::parse(info.ToJson());
    EXPECT_EQ(json, nlohmann::json::parse(R"({"buildTime": "2024-05-01", "from": "1.0.0", "to": "1.0.1",
                                              "updateList": ["tables.ab"], "deleteList": []})"));
}

}  // namespace

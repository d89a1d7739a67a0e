// preflight-release bundle and inspect: the build map's grouping and default
// names, dependencies from asset references, the manifest and version tree,
// the build's refusals, path confinement, deterministic output and the
// listing of a bundle file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ReleaseTool.h"
#include "foundation/Digest.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/BundleFile.h"
#include "support/TempDirTest.h"

namespace fs = std::filesystem;
using Korrin::AssetLoad::OffSizeFillUtil;
using nlohmann::json;

namespace {

constexpr const char* kMap =
    "# common UI first\n"
    "tables.ab\tAssets/Res/Tables/*.txt\n"
    "\n"
    "common.ab\tassets/res/ui/common/**\n"
    "ui/login.ab\tAssets/Res/UI/Login/Login.prefab\n";

// Builds the JSON object through which one asset refers to another. The name and type go in
// unescaped, so they must not contain quotes or backslashes.
std::string Ref(const std::string& name, const std::string& type) {
    return R"({"$asset": ")" + name + R"(", "type": ")" + type + R"("})";
}

// Gives each test a small project, a build map and helpers to build, run the command line and read
// bundles back. In the helpers, m_tmp / "x" yields a string, ready for arguments and messages,
// while m_tmp.Path() / "x" yields a filesystem path.
class ReleaseBundleTest : public testsupport::TempDirTest {
protected:
    // Writes seven assets and one .meta file, which is not an asset. Login.prefab refers to the
    // atlas in common.ab and to the banner in its own default bundle, which gives ui/login.ab two
    // dependencies. The atlas refers to a texture that shares its bundle. References and file
    // names differ in case, so lookups have to ignore it. The refusal test calls this again to
    // restore the files, but it deletes nothing.
    void SetUp() override {
        Write("project/Assets/Res/Tables/Item.txt", "ID\tName\n1\tSword\n");
        Write("project/Assets/Res/Tables/Skill.txt", "ID\n7\n");
        Write("project/Assets/Res/Tables/Item.txt.meta", "guid: 1");
        Write("project/Assets/Res/UI/Common/Atlas.png", "\x89PNG atlas");
        Write("project/Assets/Res/UI/Common/atlas.spriteatlas",
              R"({"texture": )" + Ref("assets/res/ui/common/atlas.png", "Texture2D") + R"(, "sprites": []})");
        Write("project/Assets/Res/UI/Banner.png", "\x89PNG banner");
        Write("project/Assets/Res/UI/Login/Login.prefab",
              R"({"name": "Login", "children": [{"name": "Button", "components": [{"type": "UISprite", "fields": {"atlas": )" +
                  Ref("Assets/Res/UI/Common/atlas.spriteatlas", "SpriteAtlas") +
                  R"(}}, {"type": "UITexture", "fields": {"mainTexture": )" +
                  Ref("assets/res/ui/banner.png", "Texture2D") + "}}]}]}");
        Write("project/Assets/Scenes/Main.unity", R"({"name": "Main", "roots": []})");
        Write("bundles.map", kMap);
    }

    int Cli(const std::vector<std::string>& args) {
        // Both streams belong to the fixture and are emptied first, so afterwards they hold the
        // output of this command alone. Read them before the next call.
        m_out.str("");
        m_err.str("");
        return release::RunCli(args, m_out, m_err);
    }

    // Builds into the folder out under the label 1.0.2. An empty remote passes an empty path, and
    // no copies without the header are requested. A refused build throws release::ReleaseError to
    // the caller.
    release::BundleSummary Build(const std::string& out = "out", const std::string& remote = "") {
        return release::BuildBundles(
            {m_tmp / "project/Assets", m_tmp / "bundles.map", m_tmp / out, "1.0.2", remote.empty() ? "" : m_tmp / remote});
    }

    // The bundle file at out/name, read past its offset header.
    std::unique_ptr<platform::BundleReader> Open(const std::string& name, const std::string& out = "out") const {
        std::string error;
        auto reader = platform::BundleReader::OpenFile(m_tmp / (out + "/" + name),
                                                       OffSizeFillUtil::OffSizeFillBytesLengthUL(), error);
        // Records the failure but still returns the null reader, so callers have to check it
        // before use.
        EXPECT_TRUE(reader) << error;
        return reader;
    }

    // Keys are the entry name and type joined by a space, such as "assets/res/tables/item.txt
    // TextAsset", and values are the entry's raw bytes. A bundle that cannot be opened gives an
    // empty map and an unreadable entry is left out; both are also recorded as failures.
    std::map<std::string, std::string> Contents(const std::string& name) const {
        std::map<std::string, std::string> contents;
        const auto reader = Open(name);
        if (!reader) return contents;
        for (std::size_t i = 0; i < reader->Entries().size(); ++i) {
            std::string error;
            const auto bytes = reader->ReadEntry(i, error);
            EXPECT_TRUE(bytes) << error;
            if (bytes)
                contents[reader->Entries()[i].name + " " + reader->Entries()[i].type] =
                    std::string(bytes->begin(), bytes->end());
        }
        return contents;
    }

    json EntryJson(const std::string& bundle, const std::string& entry) const {
        const auto contents = Contents(bundle);
        const auto it = contents.find(entry);
        if (it == contents.end()) {
            ADD_FAILURE() << bundle << " holds no " << entry;
            // This is a JSON null, so the at() call that follows in the tests throws and ends the
            // test there.
            return {};
        }
        return json::parse(it->second);
    }

    // Relative path -> bytes of every file below `dir`.
    std::map<std::string, std::string> Tree(const std::string& dir) const {
        // Keys use forward slashes on every platform, which lets them be compared with bundle
        // names such as ui/login.ab. Folders themselves are not recorded.
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(m_tmp.Path() / dir))
            if (entry.is_regular_file())
                tree[entry.path().lexically_relative(m_tmp.Path() / dir).generic_string()] =
                    testsupport::ReadText(entry.path());
        return tree;
    }

    std::ostringstream m_out, m_err;
};

TEST_F(ReleaseBundleTest, GroupsAssetsAsTheMapSaysAndNamesTheRestByDefault) {
    const release::BundleSummary summary = Build();
    // Three bundles come from the map and two from default names. The manifest and versioninfo.ab,
    // which the build adds itself, are not counted.
    EXPECT_EQ(summary.bundles, 5u);
    EXPECT_EQ(summary.assets, 7u);
    // Entry names are the project paths in lower case, while the contents keep their exact bytes.
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"tables.ab",
         {{"assets/res/tables/item.txt TextAsset", "ID\tName\n1\tSword\n"},
          {"assets/res/tables/skill.txt TextAsset", "ID\n7\n"}}},
        {"common.ab",
         {{"assets/res/ui/common/atlas.png Texture2D", "\x89PNG atlas"},
          {"assets/res/ui/common/atlas.spriteatlas SpriteAtlas", Read("project/Assets/Res/UI/Common/atlas.spriteatlas")}}},
        {"ui/login.ab", {{"assets/res/ui/login/login.prefab GameObject", Read("project/Assets/Res/UI/Login/Login.prefab")}}},
        {"assets/res/ui/banner.png.ab", {{"assets/res/ui/banner.png Texture2D", "\x89PNG banner"}}},
        {"assets/scenes/main.unity.ab", {{"assets/scenes/main.unity SceneAsset", R"({"name": "Main", "roots": []})"}}},
    };
    for (const auto& [bundle, contents] : expected) {
        SCOPED_TRACE(bundle);
        const std::string file = Read("out/" + bundle);
        // Every packaged file starts with the fixed offset header. Comparing the first 30 bytes
        // with the whole header also fixes its length, the same 30 that the hash test cuts off.
        EXPECT_EQ(file.substr(0, 30), std::string(OffSizeFillUtil::offSizeFillOffsetHeads.begin(),
                                                  OffSizeFillUtil::offSizeFillOffsetHeads.end()));
        EXPECT_EQ(Contents(bundle), contents);
    }
    // This is the default name the .meta file would have been given had it been taken for an
    // asset.
    EXPECT_FALSE(fs::exists(m_tmp.Path() / "out/assets/res/tables/item.txt.meta.ab"));
}

TEST_F(ReleaseBundleTest, ManifestListsEveryBundleWithItsDirectDependenciesAndHash) {
    Build();
    // The manifest is itself a bundle file, holding one entry whose name and type are both
    // AssetBundleManifest.
    const json manifest = EntryJson("AssetBundleManifest", "AssetBundleManifest AssetBundleManifest");
    std::map<std::string, std::vector<std::string>> dependencies;
    for (const json& bundle : manifest.at("bundles")) {
        const std::string name = bundle.at("name");
        SCOPED_TRACE(name);
        dependencies[name] = bundle.at("dependencies").get<std::vector<std::string>>();
        // The hash is the MD5 of the bundle data, the offset header left out.
        EXPECT_EQ(bundle.at("hash"), digest::Md5Hex(Read("out/" + name).substr(30)));
    }
    // The manifest lists versioninfo.ab but not itself. Dependencies come in name order rather
    // than reference order: Login.prefab mentions the atlas first, yet the banner's bundle is
    // listed before common.ab.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"assets/res/ui/banner.png.ab", {}},
        {"assets/scenes/main.unity.ab", {}},
        {"common.ab", {}},  // the atlas's texture is in its own bundle
        {"tables.ab", {}},
        {"ui/login.ab", {"assets/res/ui/banner.png.ab", "common.ab"}},
        {"versioninfo.ab", {}},
    };
    EXPECT_EQ(dependencies, expected);
}

TEST_F(ReleaseBundleTest, VersionTreeMapsEveryFolderToTheBundlesOfItsFiles) {
    Build();
    const json tree = EntryJson("versioninfo.ab", "VersionInfo GameObject");
    EXPECT_EQ(tree.at("name"), "VersionInfo");
    // Field names are compared exactly, bundleVerison with its spelling included, and the value is
    // the label that Build passes.
    EXPECT_EQ(tree.at("components"),
              json::parse(R"([{"type": "VersionInfo", "fields": {"bundleVerison": "1.0.2", "info": ""}}])"));
    // Folder path -> {file -> redirect names}, from the nodes below the root.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> folders;
    // A lambda cannot call itself by name, so it receives itself as self. The ASSERT macros return
    // without a value, which the void return type allows; they leave only the current level of the
    // walk, not the test.
    const auto walk = [&](const auto& self, const json& node, const std::string& path) -> void {
        for (const json& child : node.value("children", json::array())) {
            const std::string childPath = path.empty() ? child.at("name").get<std::string>()
                                                       : path + "/" + child.at("name").get<std::string>();
            // Indexing creates the entry even when the folder holds no files, which is why
            // "assets" is expected with an empty map.
            auto& files = folders[childPath];
            for (const json& component : child.value("components", json::array())) {
                ASSERT_EQ(component.at("type"), "AssetFolder");
                const json& dictionary = component.at("fields").at("AssetFiles");
                // The dictionary is stored as two parallel arrays, where keys[i] belongs to
                // values[i]. Unequal lengths would make the loop below read past one of them.
                ASSERT_EQ(dictionary.at("keys").size(), dictionary.at("values").size());
                for (std::size_t i = 0; i < dictionary.at("keys").size(); ++i) {
                    EXPECT_EQ(dictionary.at("values")[i].at("_name"), "");
                    files[dictionary.at("keys")[i]] = dictionary.at("values")[i].at("FinalFullNames");
                }
            }
            self(self, child, childPath);
        }
    };
    walk(walk, tree, "");
    // The tree follows the source folders, not the bundle names: login.prefab is found under
    // assets/res/ui/login although its bundle is ui/login.ab. Joining a folder and a file name
    // gives the asset's path in lower case.
    const std::map<std::string, std::map<std::string, std::vector<std::string>>> expected = {
        {"assets", {}},
        {"assets/res", {}},
        {"assets/res/tables", {{"item.txt", {"tables.ab"}}, {"skill.txt", {"tables.ab"}}}},
        {"assets/res/ui", {{"banner.png", {"assets/res/ui/banner.png.ab"}}}},
        {"assets/res/ui/common", {{"atlas.png", {"common.ab"}}, {"atlas.spriteatlas", {"common.ab"}}}},
        {"assets/res/ui/login", {{"login.prefab", {"ui/login.ab"}}}},
        {"assets/scenes", {{"main.unity", {"assets/scenes/main.unity.ab"}}}},
    };
    EXPECT_EQ(folders, expected);
}

TEST_F(ReleaseBundleTest, RefusesBadProjectsAndMapsNamingWhatIsWrong) {
    const struct {
        const char* name;
        std::string file, content;  // written before the build ("" file: none)
        std::string map;            // replaces the map when not empty
        std::vector<std::string> mentions;
    } cases[] = {
        {"reference to an asset not in the project", "project/Assets/Res/UI/Main.prefab",
         R"({"name": "Main", "components": [{"type": "UITexture", "fields": {"mainTexture": )" +
             Ref("assets/res/ui/missing.png", "Texture2D") + "}}]}",
         "",
         {"Assets/Res/UI/Main.prefab", "assets/res/ui/missing.png", "not in the project"}},
        {"reference by a short name", "project/Assets/Res/UI/Main.prefab",
         R"({"name": "Main", "components": [{"type": "UITexture", "fields": {"mainTexture": )" + Ref("banner", "Texture2D") +
             "}}]}",
         "",
         {"Assets/Res/UI/Main.prefab", "banner", "whole project path"}},
        {"dependency cycle", "project/Assets/Res/UI/Common/Back.prefab",
         R"({"name": "Back", "components": [{"type": "UILabel", "fields": {"font": )" +
             Ref("assets/res/ui/login/login.prefab", "GameObject") + "}}]}",
         "",
         {"cycle: common.ab -> ui/login.ab -> common.ab (", "Back.prefab references assets/res/ui/login/login.prefab",
          "Login.prefab references Assets/Res/UI/Common/atlas.spriteatlas"}},
        {"malformed JSON", "project/Assets/Res/UI/Bad.prefab", "{\"name\": ", "", {"Assets/Res/UI/Bad.prefab", "JSON"}},
        {"unknown asset type", "project/Assets/Res/notes.doc", "x", "", {"notes.doc", "unknown type"}},
        {"non-text reference", "project/Assets/Res/UI/Num.prefab", R"({"name": "N", "x": {"$asset": 5}})", "",
         {"Num.prefab", "$asset"}},
        {"two assets differing in case", "project/Assets/Res/Tables/ITEM.txt", "x", "", {"differ only in case"}},
        {"pattern that matches nothing", "", "", "tables.ab\tAssets/Res/Tabels/*.txt\n", {"line 1", "matches no asset"}},
        {"pattern taken by an earlier line", "", "",
         "a.ab\tAssets/Res/Tables/*.txt\nb.ab\tAssets/Res/Tables/Item.txt\n", {"line 2", "matches no asset"}},
        {"line without a pattern", "", "", "# x\ntables.ab\n", {"line 2", "bundle-name TAB pattern"}},
        {"bundle name leaving the output folder", "", "", "../evil.ab\tAssets/Res/Tables/*.txt\n",
         {"line 1", "leaves its root"}},
        {"absolute bundle name", "", "", "/tmp/evil.ab\tAssets/Res/Tables/*.txt\n", {"line 1", "leaves its root"}},
        {"pattern leaving the project", "", "", "t.ab\tAssets/../../secret.txt\n", {"line 1", "leaves its root"}},
        {"bundle name of the build's own", "", "", "AssetBundleManifest\tAssets/Res/Tables/*.txt\n",
         {"line 1", "assetbundlemanifest"}},
        {"bundle that is another's folder", "", "", "ui\tAssets/Res/Tables/*.txt\nui/x.ab\tAssets/Scenes/*\n",
         {"ui", "folder of bundle ui/x.ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the standard files and map, undoing a map that the previous row replaced.
        SetUp();
        if (!c.file.empty()) Write(c.file, c.content);
        if (!c.map.empty()) Write("bundles.map", c.map);
        try {
            Build();
            ADD_FAILURE() << "built";
        } catch (const release::ReleaseError& e) {
            for (const std::string& mention : c.mentions) EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
        }
        // SetUp only writes files, so an extra one left here would make the following rows fail on
        // this row's error.
        if (!c.file.empty()) fs::remove(m_tmp.Path() / c.file);
        // From the out folder, ../evil.ab would land here, one level up. The check below covers
        // the row with an absolute name.
        EXPECT_FALSE(fs::exists(m_tmp.Path() / "evil.ab"));
        EXPECT_FALSE(fs::exists("/tmp/evil.ab"));
        fs::remove_all(m_tmp.Path() / "out");
    }
}

TEST_F(ReleaseBundleTest, LinksInTheProjectAreRefused) {
    Write("outside/secret.txt", "secret");
    // The target exists and .txt is a known asset type, so the link itself is the only thing to
    // refuse.
    fs::create_symlink(m_tmp.Path() / "outside/secret.txt", m_tmp.Path() / "project/Assets/Res/secret.txt");
    try {
        Build();
        FAIL() << "built";
    } catch (const release::ReleaseError& e) {
        EXPECT_NE(std::string(e.what()).find("secret.txt"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("link"), std::string::npos) << e.what();
    }
}

// The same input gives the same bytes, and a changed asset changes only its
// own bundle and the manifest, so an update step ships just those.
TEST_F(ReleaseBundleTest, OutputIsDeterministicAndChangesFollowTheAssets) {
    // The two builds differ only in their output folder, so neither its name nor the time of the
    // build may find its way into the bytes.
    Build("a");
    Build("b");
    const auto first = Tree("a");
    // Five asset bundles, versioninfo.ab and AssetBundleManifest.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(Tree("b"), first);

    Write("project/Assets/Res/Tables/Item.txt", "ID\tName\n1\tAxe\n");
    Build("c");
    std::vector<std::string> changed;
    // The at() call throws for a path the first build did not have, so an unexpected new file
    // fails the test too.
    for (const auto& [path, bytes] : Tree("c"))
        if (first.at(path) != bytes) changed.push_back(path);
    // The manifest changes because it records the new hash of tables.ab. The bundle versioninfo.ab
    // stays the same, since paths, bundle names and label did not change.
    EXPECT_EQ(changed, (std::vector<std::string>{"AssetBundleManifest", "tables.ab"}));
}

TEST_F(ReleaseBundleTest, RemoteCopiesAreTheBundlesWithoutTheHeader) {
    Build("out", "remote");
    const auto packaged = Tree("out");
    const auto remote = Tree("remote");
    // Equal counts, together with every packaged path being found in remote, mean that both
    // folders hold the same set of files.
    ASSERT_EQ(packaged.size(), remote.size());
    for (const auto& [path, bytes] : packaged) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(remote.contains(path));
        EXPECT_EQ(bytes, std::string(OffSizeFillUtil::offSizeFillOffsetHeads.begin(),
                                     OffSizeFillUtil::offSizeFillOffsetHeads.end()) +
                             remote.at(path));
        // Without the header a file begins directly with the bundle data, whose first eight bytes
        // are this mark.
        EXPECT_EQ(remote.at(path).substr(0, 8), "PFBUNDLE");
    }
}

TEST_F(ReleaseBundleTest, CommandLineBuildsAndInspectListsEntries) {
    ASSERT_EQ(Cli({"bundle", "--assets", m_tmp / "project/Assets", "--map", m_tmp / "bundles.map", "--out",
                   m_tmp / "out", "--label", "1.0.0", "--remote", m_tmp / "remote"}),
              0)
        << m_err.str();
    EXPECT_EQ(m_out.str(), "bundle: 5 bundle(s) of 7 asset(s) written to " + (m_tmp / "out") + "\n");

    const auto reader = Open("tables.ab");
    ASSERT_TRUE(reader);
    // The expected rows are computed from the reader instead of being written out, because codec,
    // stored size and checksum depend on how the build packs the data. The type is fixed, as both
    // entries are text assets.
    std::ostringstream rows;
    for (const platform::BundleEntry& entry : reader->Entries()) {
        // Eight hexadecimal digits and the terminating zero.
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(entry.checksum));
        rows << entry.name << "\tTextAsset\t" << (entry.codec == platform::BundleCodec::Lz4 ? "lz4" : "stored")
             << "\t" << entry.storedSize << "\t" << entry.rawSize << "\t" << crc << "\n";
    }
    const std::string header = "name\ttype\tcodec\tstored\traw\tcrc32\n";
    // The command gets no hint about the header and has to detect it. Apart from the path and that
    // remark, both listings must be identical.
    for (const std::string dir : {"out", "remote"}) {
        SCOPED_TRACE(dir);
        ASSERT_EQ(Cli({"inspect", m_tmp / (dir + "/tables.ab")}), 0) << m_err.str();
        EXPECT_EQ(m_out.str(), m_tmp / (dir + "/tables.ab") + ": 2 entries, " +
                                   (dir == "out" ? "after the offset header" : "no offset header") + "\n" + header +
                                   rows.str());
    }

    ASSERT_EQ(Cli({"inspect", m_tmp / "out/AssetBundleManifest"}), 0) << m_err.str();
    const std::string listing = m_out.str();
    EXPECT_NE(listing.find("AssetBundleManifest\tAssetBundleManifest\t"), std::string::npos) << listing;
    // Six are the five asset bundles and versioninfo.ab.
    EXPECT_NE(listing.find("manifest: 6 bundle(s)\nbundle\thash\tdependencies\n"), std::string::npos) << listing;
    // The manifest hash leaves the header out, so it equals the MD5 of the whole remote copy.
    const std::string loginHash = digest::Md5Hex(Read("remote/ui/login.ab"));
    // Tabs separate the columns and a space separates the dependencies. The leading newline ties
    // the match to the start of a row.
    EXPECT_NE(listing.find("\nui/login.ab\t" + loginHash + "\tassets/res/ui/banner.png.ab common.ab\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("\ntables.ab\t"), std::string::npos) << listing;
}

TEST_F(ReleaseBundleTest, InspectRefusesWhatIsNotABundle) {
    // The text is longer than the offset header, so it has to be refused for its content and not
    // for being too short.
    Write("plain.txt", "not a bundle at all, and long enough to be read as one: 0123456789");
    for (const std::string name : {"plain.txt", "missing.ab"}) {
        SCOPED_TRACE(name);
        // A file that cannot be inspected gives exit code 1, while the incomplete command line in
        // the help test gives 2.
        EXPECT_EQ(Cli({"inspect", m_tmp / name}), 1);
        EXPECT_NE(m_err.str().find(name), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find('\n'), m_err.str().size() - 1) << m_err.str();  // one line
    }
}

TEST_F(ReleaseBundleTest, HelpDescribesTheBuildMap) {
    // Help needs none of the required options and goes to standard output, not to the error
    // stream.
    ASSERT_EQ(Cli({"bundle", "--help"}), 0);
    for (const char* text : {"BUNDLE<TAB>PATTERN", "**", "project path + \".ab\" in lower case", "--remote DIR",
                             "dependency cycle"})
        EXPECT_NE(m_out.str().find(text), std::string::npos) << text << "\n" << m_out.str();
    // The test creates neither a nor m, so the complaint about --label shows that options are
    // checked before the paths are used.
    EXPECT_EQ(Cli({"bundle", "--assets", "a", "--map", "m", "--out", "o"}), 2);
    EXPECT_NE(m_err.str().find("--label is required"), std::string::npos) << m_err.str();
}

}  // namespace

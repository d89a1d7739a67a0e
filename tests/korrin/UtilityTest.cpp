// Utility: bundle roots and files by load mode (mode 3 preferring the
// downloaded copy file by file, mode 4 addresses), the default bundle names
// and the redirects of the version tree, folders, asset arrays and texts.

#include <gtest/gtest.h>

#include "LoadConfigFixture.h"
#include "korrin/LocalVersion.h"
#include "korrin/Utility.h"
#include "korrin/WeakReference.h"
#include "platform/TextAsset.h"

using Korrin::AssetLoad::LocalVersion;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::Utility;

namespace {

// Adds a shipped version tree to the configuration fixture. A test picks the load mode with
// WriteConfig and then asks Utility; tests that need no tree leave the helper out.
class UtilityTest : public korrintest::LoadConfigTest {
protected:
    // Mode 2 with a shipped version tree in which Item.txt is in two
    // bundles, Skill.txt in tables.ab, and Empty.txt in none.
    void ShipRedirectTree() {
        // Sets mode 2 itself, so a test that wants the tree file under another mode has to write
        // its own configuration after calling this helper.
        WriteConfig(ResourcesLoadMode::AssetBundle_StreamingAssets);
        // The tree maps a lowercase folder to its files, and each file to a list of bundles.
        // Item.txt has two, which lets a test tell the first name from the whole list; Empty.txt
        // is present with an empty list, which differs from being absent.
        WriteVersionBundle(
            StreamingKRN() + "/versioninfo.ab",
            VersionTree(
                "1.0.0",
                {{"assets/res/tables",
                  {{"item.txt", {"tables.ab", "tables_extra.ab"}}, {"skill.txt", {"tables.ab"}}, {"empty.txt", {}}}}}));
    }
};

// Every backslash turns into a slash and existing slashes stay, so mixed and empty texts pass
// through the same way. StringConcat is tried with five, six and seven parts.
TEST(UtilityText, LeftSlashAndStringConcat) {
    const struct {
        const char* origin;
        const char* expected;
    } cases[] = {{"a\\b\\c", "a/b/c"}, {"a/b", "a/b"}, {"", ""}, {"\\", "/"}, {"a\\b/c", "a/b/c"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(Utility::LeftSlash(c.origin), c.expected);
    }
    EXPECT_EQ(Utility::StringConcat("a", "b", "c", "d", "e"), "abcde");
    // An empty part adds nothing and does not end the text: "a", "", "c" and the rest give
    // "acdef".
    EXPECT_EQ(Utility::StringConcat("a", "", "c", "d", "e", "f"), "acdef");
    const std::string first = Utility::StringConcat("1", "2", "3", "4", "5", "6", "7");
    // Shorter than the seven-part text before it, so leftovers would show: the result is "xyzwv",
    // not "xyzwv67".
    EXPECT_EQ(Utility::StringConcat("x", "y", "z", "w", "v"), "xyzwv");
    EXPECT_EQ(first, "1234567") << "a result is its own text, not the shared buffer";
}

// An asset array starts with all its slots null and may have length 0. Its hash code is negative
// and differs between arrays of one element type, so it can stand for one particular array
// wherever ids are compared.
TEST(UtilityAssetArray, KeepsItsTypeAndAnIdentityOfItsOwn) {
    const platform::AssetType& text = platform::AssetType::Of<platform::TextAsset>();
    const auto array = Utility::CreateAssetArray(&text, 3);
    const auto other = Utility::CreateAssetArray(&text, 0);
    EXPECT_EQ(array->elementType(), &text);
    EXPECT_EQ(array->Length(), 3u);
    EXPECT_EQ(array->items[2], nullptr);
    EXPECT_EQ(other->Length(), 0u);
    EXPECT_NE(array->GetHashCode(), other->GetHashCode());
    EXPECT_LT(array->GetHashCode(), 0) << "never an engine object's id";
    Korrin::Common::WeakReference<Korrin::AssetLoad::AssetArray> reference(array);
    // A weak reference to the array is matched by that same code, without needing the array
    // pointer.
    EXPECT_TRUE(reference.EqualsTo(array->GetHashCode()));
}

// The mode is an argument here, so one configuration serves every case even though it names
// Resources mode; only the remote root is read from its RemoteURL. A value that is no listed mode,
// such as 0, gives an empty root just as Resources does.
TEST_F(UtilityTest, BundleRootsAndPathsByMode) {
    WriteConfig(ResourcesLoadMode::Resources, {{"RemoteURL", "http://cdn.example/krn"}});
    const std::string persistent = m_tmp / "Persistent/ab_ad/KRN";
    const struct {
        ResourcesLoadMode mode;
        std::string root;
    } cases[] = {
        {ResourcesLoadMode::Resources, ""},
        {ResourcesLoadMode::AssetBundle_StreamingAssets, m_tmp / "StreamingAssets/KRN"},
        {ResourcesLoadMode::AssetBundle_PersistentDataPath, persistent},
        {ResourcesLoadMode::AssetBundle_Remote, "http://cdn.example/krn"},
        {static_cast<ResourcesLoadMode>(0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Korrin::AssetLoad::ToString(c.mode));
        EXPECT_EQ(Utility::GetAssetLoadRoot(c.mode), c.root);
        // With an empty root the name comes back bare, "ui.ab" and not "/ui.ab"; otherwise one
        // slash joins the two.
        EXPECT_EQ(Utility::CombineAssetBundleLoadPath("ui.ab", c.mode), c.root.empty() ? "ui.ab" : c.root + "/ui.ab");
    }
}

// Covers a file in the streaming folder only, in both, in the persistent folder only and in
// neither. The last still gets a streaming path, so a returned path does not prove that the file
// exists.
TEST_F(UtilityTest, PersistentModePrefersTheDownloadedFileFileByFile) {
    WriteConfig(ResourcesLoadMode::AssetBundle_PersistentDataPath);
    // All files have the same content, so the choice can rest only on where they exist.
    testsupport::WriteText(StreamingKRN() + "/shipped.ab", "x");
    testsupport::WriteText(StreamingKRN() + "/both.ab", "x");
    testsupport::WriteText(PersistentKRN() + "/both.ab", "x");
    testsupport::WriteText(PersistentKRN() + "/downloaded.ab", "x");
    // A directory with a bundle's name is not a downloaded file: folder.ab resolves to the
    // streaming path.
    std::filesystem::create_directories(PersistentKRN() + "/folder.ab");
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"shipped.ab", StreamingKRN() + "/shipped.ab"},        {"both.ab", PersistentKRN() + "/both.ab"},
        {"downloaded.ab", PersistentKRN() + "/downloaded.ab"}, {"nowhere.ab", StreamingKRN() + "/nowhere.ab"},
        {"folder.ab", StreamingKRN() + "/folder.ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utility::AssetBundleNameToAssetBundlePath(c.name, ResourcesLoadMode::AssetBundle_PersistentDataPath),
                  c.expected);
    }
    EXPECT_EQ(Utility::AssetBundleNameToAssetBundlePath("both.ab", ResourcesLoadMode::AssetBundle_StreamingAssets),
              StreamingKRN() + "/both.ab")
        << "only mode 3 looks at the persistent folder";
}

// No bundle file is written here, yet both names resolve: the address is just the configured
// RemoteURL, a slash and the name. A name with folders in it keeps them all.
TEST_F(UtilityTest, RemoteModeGivesTheAddressWithoutAFileTest) {
    WriteConfig(ResourcesLoadMode::AssetBundle_Remote, {{"RemoteURL", "http://127.0.0.1:9000/remote"}});
    EXPECT_EQ(Utility::AssetBundleNameToAssetBundlePath("tables.ab", ResourcesLoadMode::AssetBundle_Remote),
              "http://127.0.0.1:9000/remote/tables.ab");
    EXPECT_EQ(Utility::AssetBundleNameToAssetBundlePath("assets/res/ui/textures/banner.png.ab",
                                                        ResourcesLoadMode::AssetBundle_Remote),
              "http://127.0.0.1:9000/remote/assets/res/ui/textures/banner.png.ab");
}

// A path listed in the tree takes the first bundle of its list, so Item.txt gives tables.ab. Any
// other takes its own lowercase path plus ".ab", extension kept: Quest.txt in Assets/Res/Tables
// becomes assets/res/tables/quest.txt.ab. The lookup ignores case but needs the whole path, so an
// Item.txt under UI is not redirected.
TEST_F(UtilityTest, BundleNamesOfAssetPaths) {
    ShipRedirectTree();
    const struct {
        const char* path;
        const char* name;
        std::vector<std::string> names;  // empty: none
    } cases[] = {
        {"Assets/Res/Tables/Item.txt", "tables.ab", {"tables.ab", "tables_extra.ab"}},
        {"assets/res/tables/SKILL.txt", "tables.ab", {"tables.ab"}},
        {"Assets/Res/Tables/Empty.txt", "assets/res/tables/empty.txt.ab", {}},
        {"Assets/Res/Tables/Quest.txt", "assets/res/tables/quest.txt.ab", {}},
        {"Assets/Res/UI/Item.txt", "assets/res/ui/item.txt.ab", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utility::AssetPathToAssetBundleName(c.path), c.name);
        const std::vector<std::string>* names = Utility::AssetPathToAssetBundleNames(c.path);
        if (c.names.empty()) {
            // A file with an empty list and a file the tree lacks look the same to the caller: a
            // null pointer, not an empty vector.
            EXPECT_EQ(names, nullptr);
        } else {
            ASSERT_NE(names, nullptr);
            EXPECT_EQ(*names, c.names);
        }
    }
    // Compares addresses, not contents: the caller gets a pointer into the version tree and does
    // not own the list.
    EXPECT_EQ(Utility::AssetPathToAssetBundleNames("Assets/Res/Tables/Item.txt"),
              &LocalVersion::Instance().versionInfo()->SearchFile("Assets/Res/Tables/Item.txt")->FinalFullNames)
        << "the tree's own list";
    // Falling back to a default name is a normal answer once a tree is loaded, so nothing is
    // logged as an error.
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
}

TEST_F(UtilityTest, WithoutATreeEveryPathTakesItsDefaultName) {
    const struct {
        ResourcesLoadMode mode;
    } cases[] = {{ResourcesLoadMode::Resources}, {ResourcesLoadMode::AssetBundle_Remote}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Korrin::AssetLoad::ToString(c.mode));
        // Drops what the previous mode set up, and the log is cleared too, so the error found
        // below belongs to this round.
        Korrin::Common::Singletons::DestroyAll();
        m_log.Clear();
        ShipRedirectTree();  // shipped, but these modes do not load it
        // Has to follow the helper, which writes a mode 2 configuration of its own.
        WriteConfig(c.mode);
        // The call still answers with the default name although it logs an error; the redirect to
        // tables.ab is not seen.
        EXPECT_EQ(Utility::AssetPathToAssetBundleName("Assets/Res/Tables/Item.txt"), "assets/res/tables/item.txt.ab");
        EXPECT_EQ(Utility::AssetPathToAssetBundleNames("Assets/Res/Tables/Item.txt"), nullptr);
        EXPECT_TRUE(m_log.Has(platform::LogType::Error,
                              "You need to wait AssetLoadManager inited, plwase see "
                              "AssetLoadManager.OnAssetLoadModuleInited function"));
    }
}

// A parent such as assets/res counts as a folder although the tree was given only
// assets/res/tables. Case is ignored, and a path that names a file is not a folder.
TEST_F(UtilityTest, CheckIsFolderAsksTheTreeInBundleModes) {
    ShipRedirectTree();
    const struct {
        const char* path;
        bool folder;
    } cases[] = {
        {"Assets/Res/Tables", true},
        {"assets/res", true},
        {"Assets/Res/Tables/Item.txt", false},
        {"Assets/UI", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utility::CheckIsFolder(c.path), c.folder);
    }
    // Clears the singletons used in mode 2 before the same path, a folder a moment ago, is asked
    // again in mode 1.
    Korrin::Common::Singletons::DestroyAll();
    WriteConfig(ResourcesLoadMode::Resources);
    EXPECT_FALSE(Utility::CheckIsFolder("Assets/Res/Tables")) << "no tree in mode 1";
}

// A bundle mode whose tree is not there (not yet downloaded, or the file is
// missing) answers that no path is a folder.
TEST_F(UtilityTest, CheckIsFolderWithoutATreeIsFalse) {
    const struct {
        ResourcesLoadMode mode;
    } cases[] = {{ResourcesLoadMode::AssetBundle_StreamingAssets}, {ResourcesLoadMode::AssetBundle_Remote}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Korrin::AssetLoad::ToString(c.mode));
        // Each mode starts afresh; no version tree is written for either of them in this test.
        Korrin::Common::Singletons::DestroyAll();
        WriteConfig(c.mode);
        EXPECT_FALSE(Utility::CheckIsFolder("Assets/Res/Tables"));
    }
}

}  // namespace

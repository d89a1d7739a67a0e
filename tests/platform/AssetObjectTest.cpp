/*
 * These tests follow JSON payloads from a bundle or the Resources folder into live objects:
 * templates and their clones, references between assets, the dependency manifest, scenes and data
 * records. Loading is tolerant: a bad part is logged and left out or given its default, and the
 * whole asset is refused only when its JSON, root or type is unusable. Templates stay outside any
 * scene and never wake; Instantiate or LoadScene produces the objects that do. The tests therefore
 * check three things together: the returned object, its awoken counts and the log.
 */
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "platform/AssetBundleManifest.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/StringUtil.h"
#include "platform/TextAsset.h"

namespace platform::test {
namespace {

// The weapon is inactive on purpose, so a clone holds one component that wakes at once and one
// that has to wait.
const char* kHero = R"({"name": "Hero", "layer": 5, "tag": "Player", "position": [1, 2, 3],
    "components": [{"type": "TestLabel", "fields": {"text": "hi"}}],
    "children": [{"name": "Weapon", "active": false,
                  "components": [{"type": "TestLabel", "fields": {"text": "sword"}}]}]})";

// Gives null when the asset is missing or its root cannot be built.
std::shared_ptr<Prefab> LoadPrefab(AssetBundle& bundle, const std::string& name) {
    return bundle.LoadAsset<Prefab>(name);
}

}  // namespace

TEST_F(AssetTest, InstantiateClonesATemplateAndWakesOnlyTheClone) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("hero.ab", {{"assets/hero.prefab", "GameObject", ToBytes(kHero)}}));
    ASSERT_NE(bundle, nullptr);
    // The entry is named in lower case, so this also shows that asset names are matched without
    // regard to case.
    const auto prefab = LoadPrefab(*bundle, "Hero");
    ASSERT_NE(prefab, nullptr);
    GameObject* root = prefab->root();
    TestLabel* label = root->GetComponent<TestLabel>();
    ASSERT_NE(label, nullptr);
    // Building the template creates the component but must not call Awake.
    EXPECT_EQ(label->awoken, 0);
    ASSERT_NE(root->FindChild("Weapon"), nullptr);
    EXPECT_EQ(root->FindChild("Weapon")->GetComponent<TestLabel>()->text, "sword");
    EXPECT_EQ(GameObject::Find("Hero"), nullptr) << "a template is in no scene";

    GameObject* clone = Object::Instantiate(*prefab);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "Hero(Clone)");
    // The clone joins the active scene inside Instantiate, which is what lets its components wake
    // there.
    EXPECT_EQ(clone->GetScene(), &SceneManager::GetActiveScene());
    EXPECT_EQ(clone->Layer(), 5);
    EXPECT_EQ(clone->Tag(), "Player");
    EXPECT_EQ(clone->GetTransform()->LocalPosition().z, 3.f);
    TestLabel* cloned = clone->GetComponent<TestLabel>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, label);
    EXPECT_EQ(cloned->text, "hi");
    // Exactly one call, made before Instantiate returns and without a frame having run.
    EXPECT_EQ(cloned->awoken, 1);
    GameObject* weapon = clone->FindChild("Weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_FALSE(weapon->ActiveSelf());
    EXPECT_EQ(weapon->GetComponent<TestLabel>()->awoken, 0) << "inactive: not awake yet";
    weapon->SetActive(true);
    // Activation delivers the delayed Awake immediately.
    EXPECT_EQ(weapon->GetComponent<TestLabel>()->awoken, 1);
    Frames(1);
    EXPECT_EQ(label->awoken, 0) << "the template never wakes";
    // Activating an object inside a template is no reason to wake it, since the template is in no
    // scene.
    root->FindChild("Weapon")->SetActive(true);
    EXPECT_EQ(root->FindChild("Weapon")->GetComponent<TestLabel>()->awoken, 0);
}

TEST_F(AssetTest, ATemplateLoadsWithoutItsBadParts) {
    struct Case {
        const char* json;
        // False only where no root can be built: broken JSON, a root without a name, or nesting
        // beyond the limit.
        bool loads;
        const char* error;
        int labels;  // TestLabel components in the tree
    };
    // Found by the fuzz target: a reference nested 100,000 levels deep, which
    // copied and dumped by recursion overflowed the stack.
    const std::string deep = R"({"name": "A", "components": [{"type": "TestTexture", "fields": {"mainTexture": )" +
                             std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    // The label counts show what is dropped. An unknown component costs only itself, so its
    // neighbour remains and gives 1. A component with malformed fields is removed altogether and
    // gives 0. A nameless child is left out while its sibling "B" stays, giving 1. A bad position
    // is logged, yet the object still loads.
    const std::vector<Case> cases = {
        {R"({"name": "A", "components": [{"type": "Nope"}, {"type": "TestLabel"}]})", true, "unknown component type 'Nope'", 1},
        {R"({"name": "A", "components": [{"type": "TestLabel", "fields": {"text": 5}}]})", true,
         "the fields of component 'TestLabel' are malformed", 0},
        {R"({"name": "A", "components": [{"type": "TestLabel", "fields": []}]})", true, "are malformed", 0},
        {R"({"name": "A", "children": [{"components": []}, {"name": "B", "components": [{"type": "TestLabel"}]}]})", true,
         "a template object without a name is left out", 1},
        {R"({"name": "A", "position": [1, "x", 3], "layer": 40, "components": {}})", true, "\"position\" is not a list of numbers", 0},
        {R"({"name": "A", "components": [)", false, "malformed JSON", 0},
        {R"(["name"])", false, "a template object without a name", 0},
        {deep.c_str(), false, "nested deeper than 256 levels", 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(strutil::Quote(c.json));
        m_log.Clear();
        const auto bundle = AssetBundle::LoadFromFile(
            WriteBundle("t" + std::to_string(i) + ".ab", {{"assets/a.prefab", "GameObject", ToBytes(c.json)}}));
        ASSERT_NE(bundle, nullptr);
        const auto prefab = LoadPrefab(*bundle, "a");
        EXPECT_EQ(prefab != nullptr, c.loads);
        // Required for the loading cases too: leaving a part out must never be silent.
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
        EXPECT_TRUE(m_log.Has(LogType::Error, "AssetBundle 't" + std::to_string(i) + ".ab': 'assets/a.prefab'"));
        if (prefab) {
            EXPECT_EQ(prefab->root()->GetComponentsInChildren<TestLabel>(true).size(), std::size_t(c.labels));
        }
    }
}

TEST_F(AssetTest, AReferenceResolvesFromADependencyBundleOrReadsAsNone) {
    // The dependency has to be loaded before the prefab that refers to it. A reference is looked
    // up among loaded bundles and does not load a bundle itself.
    const auto common = AssetBundle::LoadFromFile(WriteBundle("common.ab", {{"assets/ui/icon.png", "Texture2D", kPng}}));
    const auto ui = AssetBundle::LoadFromFile(WriteBundle("ui.ab", {
        {"assets/ui/a.prefab", "GameObject",
         ToBytes(R"({"name": "A", "components": [{"type": "TestTexture", "fields":
             {"mainTexture": {"$asset": "assets/ui/icon.png", "type": "Texture2D"}}}]})")},
        {"assets/ui/b.prefab", "GameObject",
         ToBytes(R"({"name": "B", "components": [{"type": "TestTexture", "fields":
             {"mainTexture": {"$asset": "assets/ui/gone.png", "type": "Texture2D"}}}]})")},
    }));
    ASSERT_TRUE(common && ui);
    const auto a = LoadPrefab(*ui, "a");
    ASSERT_NE(a, nullptr);
    const auto texture = a->root()->GetComponent<TestTexture>()->mainTexture;
    ASSERT_NE(texture, nullptr);
    // The reference and a direct load share one object, so the texture exists once however many
    // prefabs use it.
    EXPECT_EQ(texture, common->LoadAsset<Texture2D>("icon"));
    GameObject* clone = Object::Instantiate(*a);
    EXPECT_EQ(clone->GetComponent<TestTexture>()->mainTexture, texture) << "a clone holds the very asset";

    const auto b = LoadPrefab(*ui, "b");
    ASSERT_NE(b, nullptr);
    // An unresolved reference keeps the component and leaves the pointer null. It counts as a
    // warning, where malformed data is an error.
    EXPECT_EQ(b->root()->GetComponent<TestTexture>()->mainTexture, nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Warning, "asset reference 'assets/ui/gone.png' (Texture2D) is not loaded"));
}

TEST_F(AssetTest, TheManifestListsTransitiveDependenciesAndReportsBadEdges) {
    // The graph holds a diamond, since "ui.ab" reaches "base.ab" through both "common.ab" and
    // "fonts.ab"; an edge to the unlisted "ghost.ab"; and a loop between "a.ab" and "b.ab". A
    // missing "dependencies" key means none.
    const char* manifest = R"({"bundles": [
        {"name": "ui.ab", "hash": "0123456789abcdef0123456789ABCDEF", "dependencies": ["common.ab", "fonts.ab"]},
        {"name": "common.ab", "hash": "00000000000000000000000000000001", "dependencies": ["base.ab", "ghost.ab"]},
        {"name": "fonts.ab", "hash": "00000000000000000000000000000002", "dependencies": ["base.ab"]},
        {"name": "base.ab", "hash": "00000000000000000000000000000003"},
        {"name": "a.ab", "hash": "bad", "dependencies": ["b.ab"]},
        {"name": "b.ab", "hash": "00000000000000000000000000000004", "dependencies": ["a.ab"]}]})";
    const auto bundle = AssetBundle::LoadFromFile(
        WriteBundle("AssetBundleManifest", {{"AssetBundleManifest", "AssetBundleManifest", ToBytes(manifest)}}));
    ASSERT_NE(bundle, nullptr);
    const auto loaded = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(loaded, nullptr);
    using Names = std::vector<std::string>;
    // Bundles are listed in manifest order, including the one whose hash is invalid.
    EXPECT_EQ(loaded->GetAllAssetBundles(), (Names{"ui.ab", "common.ab", "fonts.ab", "base.ab", "a.ab", "b.ab"}));
    struct Case {
        const char* name;
        Names direct, all;
    };
    // Found by the fuzz target: a reference nested 100,000 levels deep, which
    // copied and dumped by recursion overflowed the stack.
    const std::string deep = R"({"name": "A", "components": [{"type": "TestTexture", "fields": {"mainTexture": )" +
                             std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    // The full list for "ui.ab" names "base.ab" once and is sorted by name, not by depth.
    // "common.ab" loses its edge to "ghost.ab". In the loop the edge from "a.ab" to "b.ab" is met
    // first and stays, while the edge back is removed, so "b.ab" ends with no dependencies. An
    // unlisted name gives empty lists and no failure.
    const std::vector<Case> cases = {
        {"ui.ab", {"common.ab", "fonts.ab"}, {"base.ab", "common.ab", "fonts.ab"}},
        {"common.ab", {"base.ab"}, {"base.ab"}},
        {"base.ab", {}, {}},
        {"a.ab", {"b.ab"}, {"b.ab"}},
        {"b.ab", {}, {}},
        {"nope.ab", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loaded->GetDirectDependencies(c.name), c.direct);
        EXPECT_EQ(loaded->GetAllDependencies(c.name), c.all);
    }
    EXPECT_TRUE(m_log.Has(LogType::Error, "bundle 'common.ab' depends on 'ghost.ab', which the manifest does not list"));
    EXPECT_TRUE(m_log.Has(LogType::Error, "bundle 'b.ab' depends on 'a.ab', which closes a cycle"));
    EXPECT_TRUE(m_log.Has(LogType::Error, "bundle 'a.ab' has no valid hash"));
    const Hash128 hash = loaded->GetAssetBundleHash("ui.ab");
    EXPECT_TRUE(hash.IsValid());
    // The manifest spells half of this hash in upper case; the text form is in lower case
    // throughout, and parsing it gives an equal hash.
    EXPECT_EQ(hash.ToString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Hash128::Parse(hash.ToString()), hash);
    // An unknown bundle yields an invalid hash, so callers must test IsValid before comparing.
    EXPECT_FALSE(loaded->GetAssetBundleHash("nope.ab").IsValid());
    // The length is right, but the final "g" is no hexadecimal digit.
    EXPECT_FALSE(Hash128::Parse("0123456789abcdef0123456789abcdeg").IsValid());
}

TEST_F(AssetTest, ASceneOfALoadedBundleLoadsByName) {
    // Loading reports success even though no bundle offers the scene yet; the caller gets an empty
    // scene under that name.
    EXPECT_TRUE(SceneManager::LoadScene("Login"));
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 0) << "not loaded yet: an empty scene";
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("scenes.ab", {{"assets/scenes/login.unity", "SceneAsset",
        ToBytes(R"({"name": "Login", "roots": [{"name": "Canvas", "components": [{"type": "TestLabel", "fields": {"text": "ok"}}]},
                                               {"name": "Camera"}]})")}}));
    ASSERT_NE(bundle, nullptr);
    // The second call finds the scene through the loaded bundle. Nobody has to load the scene
    // asset by hand first.
    ASSERT_TRUE(SceneManager::LoadScene("Login"));
    Scene& scene = SceneManager::GetActiveScene();
    EXPECT_EQ(scene.Name(), "Login");
    ASSERT_EQ(scene.RootCount(), 2);
    GameObject* canvas = scene.GetRootGameObjects()[0];
    EXPECT_EQ(canvas->Name(), "Canvas");
    EXPECT_EQ(canvas->GetComponent<TestLabel>()->text, "ok");
    // Scene objects wake during LoadScene, before a frame has run.
    EXPECT_EQ(canvas->GetComponent<TestLabel>()->awoken, 1);
    EXPECT_EQ(GameObject::Find("Camera"), scene.GetRootGameObjects()[1]);
}

TEST_F(AssetTest, ADataRecordLoadsWithItsFieldsOrItsDefaults) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("records.ab", {
        {"assets/good.asset", "ScriptableObject", ToBytes(R"({"type": "TestRecord", "fields": {"count": 9}})")},
        {"assets/wrong.asset", "ScriptableObject", ToBytes(R"({"type": "TestRecord", "fields": {"count": "nine"}})")},
        {"assets/unknown.asset", "ScriptableObject", ToBytes(R"({"type": "Nope", "fields": {}})")},
    }));
    ASSERT_NE(bundle, nullptr);
    const auto good = bundle->LoadAsset<TestRecord>("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->count, 9);
    // A field absent from the JSON keeps the default of the C++ class.
    EXPECT_EQ(good->label, "none");
    // Both sides are parsed before comparing, so key order and spacing do not matter. Defaults are
    // written out too.
    EXPECT_EQ(Json::parse(good->ToJson()), Json::parse(R"({"type": "TestRecord", "fields": {"count": 9, "label": "none"}})"));
    const auto wrong = bundle->LoadAsset<TestRecord>("wrong");
    // A record with malformed fields still loads, with its defaults, whereas a component in the
    // same state is dropped from its template.
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->count, 7);
    EXPECT_TRUE(m_log.Has(LogType::Error, "the fields of data record 'TestRecord' are malformed"));
    // Without a known type there is no object to fill, so this one is refused.
    EXPECT_EQ(bundle->LoadAsset("unknown"), nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Error, "unknown data record type 'Nope'"));
    // The good record and the one with malformed fields; the unknown type contributes nothing.
    EXPECT_EQ(bundle->LoadAllAssets(AssetType::Of<TestRecord>()).size(), 2u);
}

TEST_F(AssetTest, BuiltInResourcesLoadByTypeAndExtension) {
    const std::string data = Application::DataPath();
    // Resources are looked up below the data path, so it is pointed at the temporary folder and
    // put back at the end for later tests.
    Application::SetDataPath(m_tmp.Str());
    const auto write = [&](const std::string& relative, const Bytes& bytes) {
        testsupport::WriteBytes(m_tmp.Path() / "Resources" / relative, bytes);
    };
    write("Korrin/GameConfig.asset", ToBytes(R"({"type": "TestRecord", "fields": {"label": "cfg"}})"));
    write("ui/Hero.prefab", ToBytes(kHero));
    write("ui/Logo.png", kPng);
    // Shares its path with the PNG except for the extension, so the requested type has to decide
    // between them.
    write("ui/Logo.txt", ToBytes("logo"));
    write("ui/deep/Notes.json", ToBytes("{}"));

    const auto config = Resources::Load<TestRecord>("Korrin/GameConfig");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->label, "cfg");
    // The file is "Hero.prefab"; the lookup ignores case here as well.
    EXPECT_NE(Resources::Load<Prefab>("ui/hero"), nullptr);
    EXPECT_EQ(Resources::Load("ui/Logo")->text(), "logo") << "the text lookup stays";
    const auto logo = Resources::Load<Texture2D>("ui/Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Name(), "Logo");
    // The path exists, but neither of its two files is a prefab.
    EXPECT_EQ(Resources::Load("ui/Logo", AssetType::Of<Prefab>()), nullptr);

    // Hero, both Logo files and the notes in the subfolder: folders are searched to their full
    // depth.
    EXPECT_EQ(Resources::LoadAll("ui").size(), 4u);
    // Logo.txt and Notes.json, as JSON files load as text.
    EXPECT_EQ(Resources::LoadAll("ui", AssetType::Of<TextAsset>()).size(), 2u);
    // The path may also name an asset instead of a folder.
    EXPECT_EQ(Resources::LoadAll("ui/Logo", AssetType::Of<Texture2D>()).size(), 1u);

    const auto request = Resources::LoadAsync("ui/Logo", AssetType::Of<Texture2D>());
    EXPECT_FALSE(request->IsDone());
    WaitFor(request);
    ASSERT_NE(std::dynamic_pointer_cast<Texture2D>(request->asset()), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Texture2D>(request->asset())->width(), 2);
    const auto missing = Resources::LoadAsync("ui/Missing");
    // A request for something missing still completes, with a null asset, so waiting on it cannot
    // hang.
    WaitFor(missing);
    EXPECT_EQ(missing->asset(), nullptr);
    Application::SetDataPath(data);
}

}  // namespace platform::test

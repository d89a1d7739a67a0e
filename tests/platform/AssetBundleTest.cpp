/*
 * These tests write real bundle files, load them at once or through requests, and check the
 * assets, log lines and lifetimes that result. A loaded bundle turns an entry into an object on
 * first demand and hands back that same object afterwards, whichever way it was first loaded. A
 * registry keeps loaded assets alive beyond their callers until the bundle is unloaded with
 * destruction or unused assets are collected. Requests finish only while frames run, so the tests
 * pump frames with WaitFor before reading a result. The expected log texts matter as much as the
 * null results, because failures are reported there.
 */
#include "platform/AssetBundle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "AssetFixture.h"
#include "platform/Resources.h"
#include "platform/Shader.h"
#include "platform/Sprite.h"
#include "platform/TextAsset.h"

namespace platform::test {
namespace {

// The texture is 2 × 1 pixels. "btn" covers x 0 to 1 and "bar" x 1 to 2, while "off" would reach
// from 1 to 6 and is dropped on loading.
const std::string kAtlas = R"({"texture": {"$asset": "assets/ui/atlas.png", "type": "Texture2D"},
    "sprites": [{"name": "btn", "x": 0, "y": 0, "width": 1, "height": 1},
                {"name": "bar", "x": 1, "y": 0, "width": 1, "height": 1},
                {"name": "off", "x": 1, "y": 0, "width": 5, "height": 1}]})";

// One entry for each kind of payload. Several tests compare counts against the size of this list,
// and the atlas refers to the texture by its full entry name, so renaming that entry means
// changing kAtlas too.
std::vector<Entry> UiEntries() {
    return {
        {"assets/res/tables/item.txt", "TextAsset", ToBytes("id\tname\n1\tsword\n")},
        {"assets/ui/atlas.png", "Texture2D", kPng},
        {"assets/shaders/unlit.shader", "Shader", ToBytes(R"({"name": "Korrin/Unlit", "source": "void main(){}"})")},
        {"assets/ui/main.spriteatlas", "SpriteAtlas", ToBytes(kAtlas)},
        {"assets/res/config.asset", "ScriptableObject",
         ToBytes(R"({"type": "TestRecord", "fields": {"count": 3, "label": "on"}})")},
        {"assets/ui/hero.prefab", "GameObject",
         ToBytes(R"({"name": "Hero", "components": [{"type": "TestLabel", "fields": {"text": "hi"}}]})")},
    };
}

// What each type's loaded asset must hold.
struct TypeCase {
    const char* name;
    const char* type;
    // Casts by reference inside the checks throw std::bad_cast on a wrong type, which fails the
    // test.
    std::function<void(const Asset&)> check;
};

// The names are short forms of the entry names: a file name with or without its extension finds
// the entry. The "config" entry is stored as ScriptableObject but is requested here as the record
// type named in its JSON.
std::vector<TypeCase> TypeCases() {
    return {
        {"item", "TextAsset", [](const Asset& a) { EXPECT_EQ(dynamic_cast<const TextAsset&>(a).text(), "id\tname\n1\tsword\n"); }},
        {"atlas.png", "Texture2D", [](const Asset& a) { EXPECT_EQ(dynamic_cast<const Texture2D&>(a).width(), 2); }},
        {"unlit", "Shader", [](const Asset& a) { EXPECT_EQ(dynamic_cast<const Shader&>(a).shaderName(), "Korrin/Unlit"); }},
        {"main", "SpriteAtlas",
         [](const Asset& a) {
             const auto& atlas = dynamic_cast<const SpriteAtlas&>(a);
             EXPECT_EQ(atlas.spriteCount(), 2) << "the sprite outside the texture is left out";
             ASSERT_NE(atlas.texture(), nullptr);
             EXPECT_EQ(atlas.GetSprite("bar")->rect().x, 1.f);
         }},
        {"config", "TestRecord",
         [](const Asset& a) {
             const auto& record = dynamic_cast<const TestRecord&>(a);
             EXPECT_EQ(record.count, 3);
             EXPECT_EQ(record.label, "on");
         }},
        {"hero", "GameObject",
         [](const Asset& a) {
             const GameObject* root = dynamic_cast<const Prefab&>(a).root();
             ASSERT_NE(root, nullptr);
             EXPECT_EQ(root->GetComponent<TestLabel>()->text, "hi");
         }},
    };
}

}  // namespace

// Is holds when the type equals the request or derives from it. MayYield is wider: an entry stored
// under a general type may turn out to be the requested one once decoded, and an atlas may yield
// the sprites inside it. The reverse, a sprite yielding an atlas, is false, as are unrelated types
// such as TextAsset and Texture2D.
TEST(AssetTypeTest, ARequestTakesItsTypeAndWhatLiesBelowIt) {
    RegisterTestTypes();
    struct Case {
        const char* type;
        const char* request;
        bool is;
        bool mayYield;
    };
    const Case cases[] = {
        {"TextAsset", "TextAsset", true, true},       {"TextAsset", "Object", true, true},
        {"Object", "TextAsset", false, true},         {"TextAsset", "Texture2D", false, false},
        {"TestRecord", "ScriptableObject", true, true}, {"ScriptableObject", "TestRecord", false, true},
        {"SpriteAtlas", "Sprite", false, true},       {"Sprite", "SpriteAtlas", false, false},
        {"GameObject", "Object", true, true},         {"AssetBundleManifest", "Object", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " for " + c.request);
        const AssetType* type = AssetType::Find(c.type);
        const AssetType* request = AssetType::Find(c.request);
        ASSERT_TRUE(type && request);
        EXPECT_EQ(type->Is(*request), c.is);
        EXPECT_EQ(type->MayYield(*request), c.mayYield);
    }
    // Type names are matched with regard to case, unlike asset names.
    EXPECT_EQ(AssetType::Find("texture2d"), nullptr);
    // A Prefab is the loaded form of a "GameObject" entry, so both lead to the same type object.
    EXPECT_EQ(&AssetType::Of<Prefab>(), AssetType::Find("GameObject"));
}

TEST_F(AssetTest, EveryTypeLoadsAtOnceAndAsynchronously) {
    const std::string path = WriteBundle("ui.ab", UiEntries(), 30);
    // The second bundle needs its own file, because a path that is already loaded is refused. The
    // copy includes the 30 bytes of padding, so the same offset fits both.
    testsupport::WriteBytes(m_tmp.Path() / "copy.ab", testsupport::ReadBytes(path));
    const auto now = AssetBundle::LoadFromFile(path, 0, 30);
    const auto later = AssetBundle::LoadFromFile(m_tmp / "copy.ab", 0, 30);
    ASSERT_TRUE(now && later);
    EXPECT_EQ(now->Name(), "ui.ab");
    EXPECT_EQ(now->GetAllAssetNames().size(), UiEntries().size());
    for (const TypeCase& c : TypeCases()) {
        SCOPED_TRACE(c.name);
        const AssetType& type = *AssetType::Find(c.type);
        const auto asset = now->LoadAsset(c.name, type);
        ASSERT_NE(asset, nullptr);
        c.check(*asset);
        EXPECT_EQ(now->LoadAsset(c.name, type), asset) << "the same entry gives the same object";

        const auto request = later->LoadAssetAsync(c.name, type);
        // Even a small asset must not be ready on return; callers rely on having time to attach a
        // callback.
        EXPECT_FALSE(request->IsDone());
        WaitFor(request);
        ASSERT_NE(request->asset(), nullptr);
        // Two bundles with equal content still make separate objects.
        EXPECT_NE(request->asset(), asset);
        c.check(*request->asset());
        // The asynchronous result was stored with the entry, so the synchronous call finds it and
        // does not decode again.
        EXPECT_EQ(later->LoadAsset(c.name, type), request->asset());
    }
    EXPECT_EQ(now->LoadAsset("item", AssetType::Of<Texture2D>()), nullptr) << "a name of another type";
    EXPECT_EQ(now->LoadAsset("missing"), nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Error, "sprite 'off' lies outside its texture"));
}

TEST_F(AssetTest, AnAsynchronousLoadCompletesInALaterFrameHigherPriorityFirst) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("ui.ab", UiEntries()));
    ASSERT_NE(bundle, nullptr);
    std::vector<std::string> order;
    const auto low = bundle->LoadAssetAsync("item");
    const auto high = bundle->LoadAssetAsync("atlas.png");
    const auto middle = bundle->LoadAssetAsync("unlit");
    // Priorities are set after the requests were issued but before a frame runs, which is early
    // enough to affect the order of completion.
    high->SetPriority(5);
    middle->SetPriority(1);
    for (const auto& [name, request] : {std::pair{"low", low}, {"high", high}, {"middle", middle}}) {
        // The name is copied into the callback, which runs long after this loop. The init-capture
        // is also needed because C++17 lambdas cannot capture a structured binding directly.
        request->AddCompleted([&order, name = std::string(name)](AsyncOperation&) { order.push_back(name); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers are done by now, most likely
    EXPECT_TRUE(order.empty()) << "nothing completes before the next frame";
    WaitFor(low);
    WaitFor(high);
    WaitFor(middle);
    // The request issued first finishes last: it kept its default priority, which ranks below 1.
    EXPECT_EQ(order, (std::vector<std::string>{"high", "middle", "low"}));
}

TEST_F(AssetTest, ASynchronousLoadOvertakesThePendingAsynchronousOneOfTheSameFile) {
    const std::string path = WriteBundle("ui.ab", UiEntries());
    const auto request = AssetBundle::LoadFromFileAsync(path);
    // The pending request must not count as an already loaded file. Both callers end up with one
    // bundle, and no error is logged.
    const auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
    WaitFor(request);
    EXPECT_EQ(request->assetBundle(), bundle);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

    // Now the load has finished, so a second one of the same path fails in either form.
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    EXPECT_TRUE(m_log.Has(LogType::Error, "another AssetBundle with the same files is already loaded"));
    const auto again = AssetBundle::LoadFromFileAsync(path);
    WaitFor(again);
    EXPECT_EQ(again->assetBundle(), nullptr);
    // Unloading frees the path even when the assets are kept.
    bundle->Unload(false);
    EXPECT_NE(AssetBundle::LoadFromFile(path), nullptr) << "an unloaded file loads again";
}

TEST_F(AssetTest, AnAtlasLoadsWithItsSprites) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("ui.ab", UiEntries()));
    ASSERT_NE(bundle, nullptr);
    const auto withSubs = bundle->LoadAssetWithSubAssets("main");
    // The atlas comes first, then its two valid sprites in the order of the JSON.
    ASSERT_EQ(withSubs.size(), 3u);
    const auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(withSubs[0]);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(withSubs[1]->Name(), "btn");
    EXPECT_EQ(withSubs[2]->Name(), "bar");
    EXPECT_EQ(atlas->texture(), bundle->LoadAsset<Texture2D>("atlas.png")) << "the reference inside its own bundle";
    // Asking for a Sprite under the atlas's name gives its first sprite.
    EXPECT_EQ(bundle->LoadAsset("main", AssetType::Of<Sprite>()), withSubs[1]);

    const auto sprites = bundle->LoadAllAssets(AssetType::Of<Sprite>());
    // Sprites have no entries of their own; the search by type reaches into the atlas and returns
    // the objects already made.
    EXPECT_EQ(sprites, (std::vector<std::shared_ptr<Asset>>{withSubs[1], withSubs[2]}));
    const auto request = bundle->LoadAllAssetsAsync(AssetType::Of<Sprite>());
    WaitFor(request);
    EXPECT_EQ(request->allAssets(), sprites);
    const auto subsAsync = bundle->LoadAssetWithSubAssetsAsync("main", AssetType::Of<Sprite>());
    WaitFor(subsAsync);
    EXPECT_EQ(subsAsync->allAssets(), sprites);
    // Six entries plus the two sprites make eight.
    EXPECT_EQ(bundle->LoadAllAssets().size(), UiEntries().size() + 2);
}

TEST_F(AssetTest, UnloadKeepsOrDestroysWhatWasLoaded) {
    // Both files hold the same entry names. Only the path decides whether a bundle is already
    // loaded.
    const auto keeping = AssetBundle::LoadFromFile(WriteBundle("a.ab", UiEntries()));
    const auto destroying = AssetBundle::LoadFromFile(WriteBundle("b.ab", UiEntries()));
    ASSERT_TRUE(keeping && destroying);
    const auto kept = keeping->LoadAsset<TextAsset>("item");
    // A weak pointer lets the test see whether something other than itself keeps the asset alive.
    const std::weak_ptr<Asset> keptUnheld = keeping->LoadAsset("atlas.png");
    const auto held = destroying->LoadAsset<TextAsset>("item");
    const std::weak_ptr<Asset> unheld = destroying->LoadAsset("atlas.png");
    const std::weak_ptr<Asset> sprite = destroying->LoadAsset("main", AssetType::Of<Sprite>());

    keeping->Unload(false);
    EXPECT_FALSE(keeping->IsLoaded());
    EXPECT_TRUE(keeping->IsDestroyed());
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->text(), "id\tname\n1\tsword\n");
    EXPECT_FALSE(keptUnheld.expired()) << "kept until the unused assets go";
    // The bundle object can still be called after Unload, but it yields nothing.
    EXPECT_EQ(keeping->LoadAsset("item"), nullptr);

    destroying->Unload(true);
    // The test's pointer keeps the C++ object in memory, so it can be asked for its state, but the
    // asset is marked destroyed and its payload is dropped.
    EXPECT_TRUE(held->IsDestroyed());
    EXPECT_TRUE(held->bytes().empty());
    EXPECT_TRUE(unheld.expired());
    EXPECT_TRUE(sprite.expired());
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 0u);
}

TEST_F(AssetTest, UnloadUnusedAssetsKeepsWhatIsHeldAndWhatItReferences) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("ui.ab", UiEntries()));
    ASSERT_NE(bundle, nullptr);
    const auto text = bundle->LoadAsset("item");
    // Only the text and this sprite are held strongly. The atlas and texture must survive through
    // the sprite alone, the shader and prefab must not.
    const std::shared_ptr<Asset> sprite = bundle->LoadAsset("main", AssetType::Of<Sprite>());
    const std::weak_ptr<Asset> atlas = bundle->LoadAsset("main");
    const std::weak_ptr<Asset> texture = bundle->LoadAsset("atlas.png");
    const std::weak_ptr<Asset> shader = bundle->LoadAsset("unlit");
    const std::weak_ptr<Asset> prefab = bundle->LoadAsset("hero");
    bundle->Unload(false);

    const auto unload = Resources::UnloadUnusedAssets();
    EXPECT_FALSE(unload->IsDone());
    // The collection is deferred: nothing is freed until frames run.
    EXPECT_FALSE(shader.expired());
    WaitFor(unload);
    EXPECT_TRUE(shader.expired());
    EXPECT_TRUE(prefab.expired());
    EXPECT_FALSE(text->IsDestroyed());
    EXPECT_FALSE(atlas.expired()) << "a held sprite keeps its atlas";
    EXPECT_FALSE(texture.expired()) << "and the atlas its texture";
    // The text, the atlas and the texture. The held sprite is not counted, since it belongs to its
    // atlas and is not registered by itself.
    EXPECT_EQ(Asset::RegisteredCount(), 3u);
}

TEST_F(AssetTest, IsHeldAsksWhetherAnythingButTheRegistryAndTheCallerHoldsTheAsset) {
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("ui.ab", UiEntries()));
    ASSERT_NE(bundle, nullptr);
    std::shared_ptr<Asset> text = bundle->LoadAsset("item");
    // The caller's own pointer and the registry's are discounted, so one further copy is enough to
    // turn the answer.
    EXPECT_FALSE(Asset::IsHeld(text));
    std::shared_ptr<Asset> copy = text;
    EXPECT_TRUE(Asset::IsHeld(text));
    copy.reset();

    // An atlas is held through a sprite it owns.
    const std::shared_ptr<Asset> atlas = bundle->LoadAsset("main");
    EXPECT_FALSE(Asset::IsHeld(atlas));
    std::shared_ptr<Asset> sprite = bundle->LoadAsset("main", AssetType::Of<Sprite>());
    EXPECT_TRUE(Asset::IsHeld(atlas));
    sprite.reset();
    EXPECT_FALSE(Asset::IsHeld(atlas));

    // What left the registry is held by the caller alone.
    Resources::UnloadAsset(text);
    EXPECT_FALSE(Asset::IsHeld(text));
    EXPECT_FALSE(Asset::IsHeld(nullptr));
}

TEST_F(AssetTest, ABundleWithBadBytesFailsItsLoadCleanly) {
    const std::string good = WriteBundle("good.ab", UiEntries(), 30);
    Bytes bytes = testsupport::ReadBytes(good);
    // The checksum covers the bundle alone, without the 30 bytes of padding in front of it.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0L, bytes.data() + 30, bytes.size() - 30));
    // Cuts the file to 60 bytes: the padding and just the first 30 bytes of the bundle.
    testsupport::WriteBytes(m_tmp.Path() / "short.ab", Bytes(bytes.begin(), bytes.begin() + 60));
    Bytes magic = bytes;
    // Index 31 is the second byte of the bundle, behind the padding.
    magic[31] = 'X';
    testsupport::WriteBytes(m_tmp.Path() / "magic.ab", magic);
    struct Case {
        std::string path;
        std::uint32_t crc;
        std::uint64_t offset;
        std::string error;
    };
    // A CRC of 0 asks for no check, so the first three cases and the last fail for other reasons.
    // In the last, offset 0 makes the reader start in the zero padding instead of at the bundle.
    const Case cases[] = {
        {m_tmp / "short.ab", 0, 30, "short.ab"},
        {m_tmp / "magic.ab", 0, 30, "magic.ab"},
        {m_tmp / "missing.ab", 0, 30, "missing.ab"},
        {good, crc + 1, 30, "CRC Mismatch"},
        {good, 0, 0, "good.ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.error);
        m_log.Clear();
        EXPECT_EQ(AssetBundle::LoadFromFile(c.path, c.crc, c.offset), nullptr);
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
        // Cleared between the two loads, so the asynchronous one has to log the error itself.
        m_log.Clear();
        const auto request = AssetBundle::LoadFromFileAsync(c.path, c.crc, c.offset);
        WaitFor(request);
        EXPECT_EQ(request->assetBundle(), nullptr);
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
    }
    EXPECT_NE(AssetBundle::LoadFromFile(good, crc, 30), nullptr) << "the right CRC loads";
    // Bytes from memory start at the bundle, so no offset is involved, and the name is taken from
    // the last segment of the given address.
    const auto memory = AssetBundle::LoadFromMemoryAsync(Bytes(bytes.begin() + 30, bytes.end()), crc, "http://h/ui.ab");
    WaitFor(memory);
    ASSERT_NE(memory->assetBundle(), nullptr);
    EXPECT_EQ(memory->assetBundle()->Name(), "ui.ab");
}

TEST_F(AssetTest, APayloadThatFailsToDecodeLoadsNothingAndSaysWhy) {
    // The bundle opens although none of its entries can be decoded; payloads and type names are
    // judged only when an asset is requested.
    const auto bundle = AssetBundle::LoadFromFile(WriteBundle("bad.ab", {
        {"assets/a.png", "Texture2D", ToBytes("not an image")},
        {"assets/b.thing", "Gizmo", ToBytes("?")},
        {"assets/c.shader", "Shader", ToBytes("{")},
    }));
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : {Case{"a", "not a PNG or JPEG image"}, Case{"b", "'Gizmo' cannot be loaded"},
                          Case{"c", "malformed JSON"}}) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        EXPECT_EQ(bundle->LoadAsset(c.name), nullptr);
        // The message has to name both the bundle and the full entry name. For "a" the searched
        // text ends in 'assets/a, which also matches the entry with its extension.
        EXPECT_TRUE(m_log.Has(LogType::Error, "AssetBundle 'bad.ab': 'assets/" + std::string(c.name)));
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
        m_log.Clear();
        const auto request = bundle->LoadAssetAsync(c.name);
        WaitFor(request);
        EXPECT_EQ(request->asset(), nullptr);
        // The error appears again for the second request, so a failed load is not remembered as an
        // empty result.
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
    }
}

}  // namespace platform::test

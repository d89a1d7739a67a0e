/*
 * Checks that UI widgets described as JSON in a prefab can be loaded from an asset bundle with
 * their text, atlas and texture in place, and that a clone keeps them. The test writes a bundle to
 * a temporary directory, loads it back, looks at the prefab's children and then at a clone of it.
 * The component types have to be registered before loading, because the prefab refers to them by
 * name.
 */
#include "ui/UIComponentTypes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/Prefab.h"
#include "platform/Sprite.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "ui/UILabel.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A small PNG of the sample asset project.
std::vector<std::uint8_t> Png() {
    // The relative path is appended directly, so PREFLIGHT_SOURCE_ROOT has to end with a
    // separator.
    return testsupport::ReadBytes(std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/assets/1.0.0/Res/UI/Common/common.png");
}

TEST(UIComponentTypesTest, ATemplateOfWidgetsLoadsWithItsTextAtlasAndTexture) {
    ui::RegisterComponentTypes();
    testsupport::TempDir dir;
    // Created before the bundle is built and loaded, so that messages from the whole run are
    // recorded for the check at the end.
    testsupport::ConsoleCapture console;
    platform::BundleWriter writer;
    writer.Add("assets/ui/icon.png", "Texture2D", Png());
    // The atlas holds no pixels of its own: it names the texture by its path in this bundle, and
    // the prefab below names the atlas the same way. Loading the panel therefore has to follow two
    // references in a row to reach the image.
    writer.Add("assets/ui/common.spriteatlas", "SpriteAtlas",
               Bytes(R"({"texture": {"$asset": "assets/ui/icon.png", "type": "Texture2D"},
                         "sprites": [{"name": "btn", "x": 0, "y": 0, "width": 2, "height": 2}]})"));
    writer.Add("assets/ui/panel.prefab", "GameObject", Bytes(R"({"name": "Panel", "children": [
        {"name": "Title", "components": [{"type": "UILabel", "fields": {"text": "Welcome"}}]},
        {"name": "Button", "components": [{"type": "UISprite", "fields": {
            "atlas": {"$asset": "assets/ui/common.spriteatlas", "type": "SpriteAtlas"}, "spriteName": "btn"}}]},
        {"name": "Banner", "components": [{"type": "UITexture", "fields": {
            "mainTexture": {"$asset": "assets/ui/icon.png", "type": "Texture2D"}}}]}]})"));
    testsupport::WriteBytes(dir / "ui.ab", writer.Finish());

    const auto bundle = platform::AssetBundle::LoadFromFile(dir / "ui.ab");
    ASSERT_NE(bundle, nullptr);
    // The short name is enough to find "assets/ui/panel.prefab"; folder and extension are left
    // out.
    const auto prefab = bundle->LoadAsset<platform::Prefab>("panel");
    ASSERT_NE(prefab, nullptr);
    auto* root = prefab->root();
    auto* label = root->FindChild("Title")->GetComponent<ui::UILabel>();
    auto* sprite = root->FindChild("Button")->GetComponent<ui::UISprite>();
    auto* texture = root->FindChild("Banner")->GetComponent<ui::UITexture>();
    // A component that was not created gives a null pointer here, and the captured messages are
    // printed to help explain why. It has to stop the test, since the lines below use all three.
    ASSERT_TRUE(label && sprite && texture) << testing::PrintToString(console.Texts());
    EXPECT_EQ(label->Text(), "Welcome");
    ASSERT_NE(sprite->atlas(), nullptr);
    EXPECT_NE(sprite->atlas()->GetSprite("btn"), nullptr);
    // The atlas name is the full asset path, not the short form accepted by LoadAsset.
    EXPECT_EQ(sprite->atlasName(), "assets/ui/common.spriteatlas");
    EXPECT_EQ(sprite->spriteName(), "btn");
    ASSERT_TRUE(texture->HasTexture());
    EXPECT_GT(texture->mainTexture()->width(), 0);

    // A clone carries the same values.
    platform::GameObject* clone = platform::Object::Instantiate(*prefab);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->FindChild("Title")->GetComponent<ui::UILabel>()->Text(), "Welcome");
    // Compares pointers, not contents: the clone has its own components but shares the atlas, and
    // on the next line the texture, with the prefab.
    EXPECT_EQ(clone->FindChild("Button")->GetComponent<ui::UISprite>()->atlas(), sprite->atlas());
    EXPECT_EQ(clone->FindChild("Banner")->GetComponent<ui::UITexture>()->mainTexture(), texture->mainTexture());
    // A field or reference that is skipped with just a warning would also fail the test here.
    EXPECT_EQ(console.Count(platform::LogType::Error) + console.Count(platform::LogType::Warning), 0)
        << testing::PrintToString(console.Texts());
    // The clone still uses the bundle's atlas and texture, so it is destroyed, and the destruction
    // carried out, before the bundle is unloaded.
    platform::Object::Destroy(clone);
    platform::Object::DestroyMarked();
    bundle->Unload(true);
}

}  // namespace

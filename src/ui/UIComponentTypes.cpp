/*
 * Gives each of three widget types a pair of functions under its name: one fills a widget from
 * JSON fields, the other writes the fields back. Plain text is copied directly, while atlases and
 * textures go through AssetRefs. Both functions of a pair must use the same field names, or a
 * written widget would not read back.
 */
#include "ui/UIComponentTypes.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

#include "platform/Prefab.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "ui/UILabel.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"

namespace ui {

namespace {

// A text field of a template, or `fallback` when it is absent; a field of
// another kind throws, so the component is left out with an error.
std::string TextField(const nlohmann::json& fields, const char* name, std::string fallback = {}) {
    const auto it = fields.find(name);
    // A field that is present but null is not absent: it throws too.
    return it == fields.end() ? fallback : it->get<std::string>();
}

const nlohmann::json& Field(const nlohmann::json& fields, const char* name) {
    // Static, so that the returned reference outlives the call.
    static const nlohmann::json kNull;
    const auto it = fields.find(name);
    return it == fields.end() ? kNull : *it;
}

}  // namespace

void RegisterComponentTypes() {
    static std::once_flag once;
    // If a registration throws, the flag stays unset and the next call runs them all again.
    std::call_once(once, [] {
        platform::ComponentTypes::Register<UILabel>(
            "UILabel",
            [](UILabel& label, const nlohmann::json& fields, platform::AssetRefs&) {
                label.SetText(TextField(fields, "text"));
            },
            [](const UILabel& label, nlohmann::json& fields, platform::AssetRefs&) {
                fields = {{"text", label.Text()}};
            });
        platform::ComponentTypes::Register<UISprite>(
            "UISprite",
            [](UISprite& sprite, const nlohmann::json& fields, platform::AssetRefs& refs) {
                sprite.SetAtlas(refs.ReadAs<platform::SpriteAtlas>(Field(fields, "atlas")));
                sprite.SetSpriteName(TextField(fields, "spriteName"));
            },
            [](const UISprite& sprite, nlohmann::json& fields, platform::AssetRefs& refs) {
                // This assignment replaces all the fields, so it has to come before the atlas is
                // written.
                fields = {{"spriteName", sprite.spriteName()}};
                refs.Write(sprite.atlas(), fields["atlas"]);
            });
        platform::ComponentTypes::Register<UITexture>(
            "UITexture",
            [](UITexture& texture, const nlohmann::json& fields, platform::AssetRefs& refs) {
                texture.SetMainTexture(refs.ReadAs<platform::Texture2D>(Field(fields, "mainTexture")));
            },
            [](const UITexture& texture, nlohmann::json& fields, platform::AssetRefs& refs) {
                // Starts from an empty object, so nothing held before remains.
                fields = nlohmann::json::object();
                refs.Write(texture.mainTexture(), fields["mainTexture"]);
            });
    });
}

}  // namespace ui

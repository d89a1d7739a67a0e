/*
 * Decodes a sprite atlas from JSON and holds its sprites. The texture reference is resolved first,
 * because each sprite's rectangle is checked against it and each sprite shares it. Bad entries are
 * reported and left out one by one, so one faulty sprite does not cost the whole atlas.
 */
#include "platform/Sprite.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "platform/AssetDecoders.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// The rectangle of one sprite entry; none, with an error, when it is not
// four non-negative numbers inside the texture.
std::optional<Rect> ReadRect(const Json& entry, const std::string& name, const Texture2D* texture, AssetRefs& refs) {
    float values[4] = {};
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = entry.find(keys[i]);
        // The type test comes before get, which throws on a value that is not a number.
        if (it == entry.end() || !it->is_number() || it->get<double>() < 0 || it->get<double>() > 1e9) {
            refs.Error("sprite " + detail::Quoted(name) + " has no valid " + keys[i]);
            return std::nullopt;
        }
        values[i] = it->get<float>();
    }
    const Rect rect{values[0], values[1], values[2], values[3]};
    // A rectangle may touch the edge: in a texture 256 wide, x 200 with width 56 passes and width
    // 57 is refused. Without a texture there is nothing to compare with, so the rectangle is
    // accepted.
    if (texture && (rect.x + rect.width > static_cast<float>(texture->width()) ||
                    rect.y + rect.height > static_cast<float>(texture->height()))) {
        refs.Error("sprite " + detail::Quoted(name) + " lies outside its texture");
        return std::nullopt;
    }
    return rect;
}

}  // namespace

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect)
    : Asset(std::move(name)), m_texture(std::move(texture)), m_rect(rect) {}

SpriteAtlas::SpriteAtlas(std::shared_ptr<Texture2D> texture, std::vector<std::shared_ptr<Sprite>> sprites)
    : m_texture(std::move(texture)), m_sprites(std::move(sprites)) {}

std::vector<std::shared_ptr<Asset>> SpriteAtlas::SubAssets() const { return {m_sprites.begin(), m_sprites.end()}; }

// Searches in list order, so of two sprites with the same name the earlier one is returned.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    for (const auto& sprite : m_sprites) {
        if (sprite->Name() == name) return sprite;
    }
    return nullptr;
}

// Drops only the atlas's own references; a sprite still held elsewhere lives on and keeps its
// texture.
void SpriteAtlas::ReleaseContent() {
    m_texture.reset();
    m_sprites.clear();
}

namespace detail {

std::shared_ptr<Asset> DecodeSpriteAtlas(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    if (!json.is_object()) {
        refs.Error("a sprite atlas is a JSON object");
        return nullptr;
    }
    std::shared_ptr<Texture2D> texture;
    if (const auto it = json.find("texture"); it != json.end()) texture = refs.ReadAs<Texture2D>(*it);
    std::vector<std::shared_ptr<Sprite>> sprites;
    const auto list = json.find("sprites");
    // A wrong type here is reported, yet the atlas is still returned, without sprites.
    if (list != json.end() && !list->is_array()) refs.Error("\"sprites\" is not a list");
    if (list != json.end() && list->is_array()) {
        for (const Json& entry : *list) {
            const Json* name = detail::Member(entry, "name");
            if (!name || !name->is_string()) {
                refs.Error("a sprite without a name is left out");
                continue;
            }
            const std::string& spriteName = name->get_ref<const std::string&>();
            if (const auto rect = ReadRect(entry, spriteName, texture.get(), refs)) {
                sprites.push_back(std::make_shared<Sprite>(spriteName, texture, *rect));
            }
        }
    }
    // The texture can be moved only now, since the loop copied it into each sprite.
    return std::make_shared<SpriteAtlas>(std::move(texture), std::move(sprites));
}
}  // namespace detail

}  // namespace platform

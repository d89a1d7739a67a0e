#pragma once
// Sprite (a rectangle of a texture) and SpriteAtlas (one texture and the
// sprites cut from it, which are the atlas's sub-assets).

#include <memory>
#include <string>
#include <vector>

#include "platform/Asset.h"
#include "platform/Texture2D.h"

namespace platform {

class Sprite : public Asset {
public:
    static constexpr const char* kTypeName = "Sprite";

    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect);

    const AssetType& Type() const override { return AssetType::Of<Sprite>(); }

    // Null when the atlas's texture could not be found.
    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    const Rect& rect() const { return m_rect; }

private:
    void ReleaseContent() override { m_texture.reset(); }

    std::shared_ptr<Texture2D> m_texture;
    Rect m_rect;
};

class SpriteAtlas : public Asset {
public:
    static constexpr const char* kTypeName = "SpriteAtlas";

    SpriteAtlas(std::shared_ptr<Texture2D> texture, std::vector<std::shared_ptr<Sprite>> sprites);

    const AssetType& Type() const override { return AssetType::Of<SpriteAtlas>(); }
    std::vector<std::shared_ptr<Asset>> SubAssets() const override;

    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    int spriteCount() const { return static_cast<int>(m_sprites.size()); }
    // The sprite of that name; null when there is none.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return m_sprites; }

private:
    void ReleaseContent() override;

    std::shared_ptr<Texture2D> m_texture;
    std::vector<std::shared_ptr<Sprite>> m_sprites;
};

}  // namespace platform

#pragma once
// Resources: the engine's built-in resources, read from
// Application::DataPath() + "/Resources/" by a path without extension, and
// the engine-wide unload of assets nothing holds.
//
// A path names a file of one of these extensions, tried in this order:
//   .txt .bytes .json .csv   TextAsset
//   .png .jpg                Texture2D
//   .asset                   ScriptableObject (a data record)
//   .prefab                  GameObject (a template object, Prefab)
//   .shader                  Shader
//   .spriteatlas             SpriteAtlas (its sprites as sub-assets)
// A load takes the first file whose type can answer the requested type.
// Letter case is matched exactly first and then ignored, as the engine's
// resource lookup does. Every loaded asset joins the registry of live
// assets. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/Asset.h"
#include "platform/TextAsset.h"

namespace platform {

class ResourceRequest final : public AssetOperation {
public:
    // The loaded asset once done; null while loading and when none was found.
    const std::shared_ptr<Asset>& asset() const { return m_asset; }

private:
    friend class Resources;
    std::shared_ptr<Asset> m_asset;
};

class Resources {
public:
    // The text asset at `path` ("Static/Config/StaticString"), or nullptr
    // when there is none or the path names a folder.
    static std::shared_ptr<TextAsset> Load(const std::string& path);
    // The asset at `path` of `type` or below it (or the first sub-asset of
    // that type); null when there is none.
    static std::shared_ptr<Asset> Load(const std::string& path, const AssetType& type);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(Load(path, AssetType::Of<T>()));
    }
    // The assets of `type` (sub-assets included) of the file at `path`, or of
    // every file below the folder at `path` (all of them for ""), in path order.
    static std::vector<std::shared_ptr<Asset>> LoadAll(const std::string& path,
                                                       const AssetType& type = AssetType::Object());
    // Load, read and decoded on the asset workers; completes in a later frame.
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path,
                                                      const AssetType& type = AssetType::Object());

    // Whether a text asset is at `path`.
    static bool Exists(const std::string& path);
    // The file of the text asset at `path`, or empty when there is none.
    static std::string FilePath(const std::string& path);

    // Releases the asset's content (it reads as empty afterwards) and drops
    // it from the registry; the file itself stays and loads again.
    static void UnloadAsset(const std::shared_ptr<Asset>& asset);
    // Destroys, in a later frame, every registered asset that nothing holds
    // (see Asset::DestroyUnused); its weak references expire.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
};

}  // namespace platform

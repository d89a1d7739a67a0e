/*
 * Forwards game code's loads and unloads to ResourcePool and answers the engine's requests for
 * sprite atlases. The forwarding methods add no caching of their own. Atlas requests arrive
 * through a listener held from Initialize to UnInitialize, and RequestAtlas answers them at once
 * or after an asynchronous load.
 */
#include "korrin/ResourceLoadManager.h"

#include "korrin/GameConfig.h"
#include "platform/Sprite.h"

namespace Korrin::ResourceLoad {

void ResourceLoadManager::Initialize() {
    // The listener captures `this`, so the handle must be kept for UnInitialize to remove it.
    m_atlasHandle = platform::SpriteAtlasManager::atlasRequested().Add(
        [this](const std::string& tag, const platform::SpriteAtlasManager::AtlasCallback& callback) {
            RequestAtlas(tag, callback);
        });
}

void ResourceLoadManager::UnInitialize() { platform::SpriteAtlasManager::atlasRequested().Remove(m_atlasHandle); }

ResourceLoadManager::AssetPtr ResourceLoadManager::Load(const std::string& loadPath,
                                                        const platform::AssetType* systemTypeInstance) {
    // The final `true` marks the load as unloadable, here and in the other loads below.
    return ResourcePool::Load(loadPath, systemTypeInstance, true);
}

ResourceLoadManager::ArrayPtr ResourceLoadManager::LoadAll(const std::string& loadPath,
                                                           const platform::AssetType* systemTypeInstance) {
    return ResourcePool::LoadAll(loadPath, systemTypeInstance, true);
}

void ResourceLoadManager::LoadAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                    Loaded loaded) {
    ResourcePool::LoadAsync(loadPath, systemTypeInstance, std::move(loaded), true);
}

void ResourceLoadManager::LoadAllAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                       AllLoaded loaded) {
    ResourcePool::LoadAllAsync(loadPath, systemTypeInstance, std::move(loaded), true);
}

std::shared_ptr<ResourceRequest> ResourceLoadManager::LoadAsync(const std::string& loadPath,
                                                                const platform::AssetType* systemTypeInstance) {
    return ResourcePool::LoadAsync(loadPath, systemTypeInstance, true);
}

void ResourceLoadManager::UnloadAsset(const std::string& loadPath, const platform::AssetType* systemTypeInstance,
                                      bool inherit) {
    ResourcePool::UnloadAsset(loadPath, systemTypeInstance, inherit);
}

void ResourceLoadManager::UnloadAsset(const AssetPtr& target) { ResourcePool::UnloadAsset(target); }

void ResourceLoadManager::UnloadAsset(const AssetPtr& target, const platform::AssetType* type) {
    ResourcePool::UnloadAsset(target, type);
}

void ResourceLoadManager::UnloadAllAssets() { ResourcePool::UnloadAllAssets(); }

void ResourceLoadManager::RequestAtlas(const std::string& tag,
                                       const platform::SpriteAtlasManager::AtlasCallback& callback) {
    // Tag "UI" becomes "Assets/KorrinSpriteAtlas/UI".
    const std::string path = std::string(kAtlasFolder) + "/" + tag;
    // Both conditions are needed: with remote assets a request takes the asynchronous way even
    // while atlasLoadImmediate is set.
    if (atlasLoadImmediate && !AssetLoad::GameConfig::Instance().isRemoteAssets()) {
        const std::shared_ptr<platform::SpriteAtlas> atlas = Load<platform::SpriteAtlas>(path);
        // The atlas is null when the load fails or the asset is of another type; the engine's
        // callback still gets that answer.
        if (callback) callback(atlas);
        return;
    }
    // The typed overload casts the asset to SpriteAtlas before calling back, so a wrong type
    // arrives as null here too.
    LoadAsync<platform::SpriteAtlas>(path, LoadedAs<platform::SpriteAtlas>(callback));
}

}  // namespace Korrin::ResourceLoad

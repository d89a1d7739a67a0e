#pragma once
// ResourceLoadManager: the face of the asset package for game code. Loads an
// asset (or all assets) of a load path by type, synchronously, with a
// callback or as an awaitable request, and unloads by path or by object,
// through the resource pool's weak cache. It also answers the engine's
// requests for sprite atlases left out of the build, from
// "Assets/KorrinSpriteAtlas/<tag>".
//
// A Singleton that lives for the whole run; Initialize (on first use)
// listens to the engine's atlas requests. Without a type a load asks for any
// engine object. Every load here may be unloaded again (unloadable).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "korrin/ResourcePool.h"
#include "korrin/ResourceRequest.h"
#include "korrin/Singleton.h"
#include "platform/SpriteAtlasManager.h"

namespace Korrin::ResourceLoad {

class ResourceLoadManager : public Common::Singleton<ResourceLoadManager> {
public:
    using AssetPtr = ResourcePool::AssetPtr;
    using ArrayPtr = ResourcePool::ArrayPtr;
    using Loaded = ResourcePool::Loaded;
    using AllLoaded = ResourcePool::AllLoaded;
    template <class T>
    using LoadedAs = std::function<void(const std::shared_ptr<T>&)>;
    template <class T>
    using AllLoadedAs = std::function<void(const std::vector<std::shared_ptr<T>>&)>;

    // The root folder of the atlases answered to the engine.
    static constexpr const char* kAtlasFolder = "Assets/KorrinSpriteAtlas";
    // Atlas requests load at once (outside remote mode) while set.
    static inline bool atlasLoadImmediate = true;

    // One asset, or null.
    AssetPtr Load(const std::string& loadPath, const platform::AssetType* systemTypeInstance);
    AssetPtr Load(const std::string& loadPath) { return Load(loadPath, AnyType()); }
    // Null when the asset is not a T.
    template <class T>
    std::shared_ptr<T> Load(const std::string& loadPath) {
        return std::dynamic_pointer_cast<T>(Load(loadPath, &platform::AssetType::Of<T>()));
    }

    // All assets of the path, of element type `systemTypeInstance`.
    ArrayPtr LoadAll(const std::string& loadPath, const platform::AssetType* systemTypeInstance);
    ArrayPtr LoadAll(const std::string& loadPath) { return LoadAll(loadPath, AnyType()); }
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(const std::string& loadPath) {
        return As<T>(LoadAll(loadPath, &platform::AssetType::Of<T>()));
    }

    // `loaded` gets one asset or null, at once from the cache or later.
    void LoadAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance, Loaded loaded);
    void LoadAsync(const std::string& loadPath, Loaded loaded) { LoadAsync(loadPath, AnyType(), std::move(loaded)); }
    template <class T>
    void LoadAsync(const std::string& loadPath, LoadedAs<T> loaded) {
        LoadAsync(loadPath, &platform::AssetType::Of<T>(), [loaded = std::move(loaded)](const AssetPtr& asset) {
            if (loaded) loaded(std::dynamic_pointer_cast<T>(asset));
        });
    }

    // `loaded` gets all assets of the path.
    void LoadAllAsync(const std::string& loadPath, const platform::AssetType* systemTypeInstance, AllLoaded loaded);
    void LoadAllAsync(const std::string& loadPath, AllLoaded loaded) {
        LoadAllAsync(loadPath, AnyType(), std::move(loaded));
    }
    template <class T>
    void LoadAllAsync(const std::string& loadPath, AllLoadedAs<T> loaded) {
        LoadAllAsync(loadPath, &platform::AssetType::Of<T>(), [loaded = std::move(loaded)](const ArrayPtr& assets) {
            if (loaded) loaded(As<T>(assets));
        });
    }

    // An awaitable request: a routine yields it and resumes once it is done.
    std::shared_ptr<ResourceRequest> LoadAsync(const std::string& loadPath,
                                               const platform::AssetType* systemTypeInstance);
    std::shared_ptr<ResourceRequest> LoadAsync(const std::string& loadPath) { return LoadAsync(loadPath, AnyType()); }
    template <class T>
    std::shared_ptr<ResourceRequest> LoadAsync(const std::string& loadPath) {
        return LoadAsync(loadPath, &platform::AssetType::Of<T>());
    }

    // The path's loads of `systemTypeInstance` (with `inherit`, also of the
    // types below it) unload.
    void UnloadAsset(const std::string& loadPath, const platform::AssetType* systemTypeInstance, bool inherit);
    template <class T>
    void UnloadAsset(const std::string& loadPath, bool inherit) {
        UnloadAsset(loadPath, &platform::AssetType::Of<T>(), inherit);
    }
    // By object: under its own type, or the type it was loaded as.
    void UnloadAsset(const AssetPtr& target);
    void UnloadAsset(const AssetPtr& target, const platform::AssetType* type);
    void UnloadAllAssets();

    // The engine's request for the atlas of `tag`.
    void RequestAtlas(const std::string& tag, const platform::SpriteAtlasManager::AtlasCallback& callback);

protected:
    void Initialize() override;
    void UnInitialize() override;

private:
    friend class Common::Singleton<ResourceLoadManager>;
    ResourceLoadManager() = default;

    static const platform::AssetType* AnyType() { return &platform::AssetType::Object(); }
    template <class T>
    static std::vector<std::shared_ptr<T>> As(const ArrayPtr& assets) {
        std::vector<std::shared_ptr<T>> typed;
        if (!assets) return typed;
        typed.reserve(assets->items.size());
        for (const AssetPtr& asset : assets->items) typed.push_back(std::dynamic_pointer_cast<T>(asset));
        return typed;
    }

    platform::SpriteAtlasManager::AtlasRequestedEvent::Handle m_atlasHandle = 0;
};

}  // namespace Korrin::ResourceLoad

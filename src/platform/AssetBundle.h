#pragma once
// AssetBundle: a loaded bundle file (format: docs/bundle-format.md) and the
// loads of its assets; AssetBundleCreateRequest and AssetBundleRequest, the
// asynchronous forms.
//
// Synchronous loads run on the caller's (main) thread. Asynchronous ones
// read, decompress and decode on the asset workers (see AssetWorkers.h) and
// complete in a later RunFrame; template objects, scenes, data records and
// atlases, which make engine objects or resolve references, decode on the
// main thread when the load completes.
//
// Loading an entry of a loaded bundle again gives the same asset while it
// lives. Asset references in payloads resolve against the asset's own bundle
// first, then every loaded bundle in load order. Every fault is a console
// error naming the bundle (and the asset); nothing throws.
// Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Asset.h"

namespace platform {

class AssetBundle;
class BundleReader;
class SceneAsset;
namespace detail {
struct PendingDecode;
}

class AssetBundleCreateRequest final : public AssetOperation {
public:
    // The loaded bundle once done; null while loading and when it failed.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return m_bundle; }

private:
    friend class AssetBundle;
    std::shared_ptr<AssetBundle> m_bundle;
};

class AssetBundleRequest final : public AssetOperation {
public:
    // The first asset loaded; null while loading and when none was found.
    std::shared_ptr<Asset> asset() const { return m_assets.empty() ? nullptr : m_assets.front(); }
    const std::vector<std::shared_ptr<Asset>>& allAssets() const { return m_assets; }

private:
    friend class AssetBundle;
    std::vector<std::shared_ptr<Asset>> m_assets;
};

class AssetBundle final : public Object {
public:
    // Loads the bundle that starts `offset` bytes into the file. A `crc`
    // other than 0 must equal the CRC-32 of the bundle's bytes (from its
    // start to the end of the file). Null, with an error, when the file is
    // missing or not a sound bundle, or another loaded bundle came from the
    // same file. A pending asynchronous load of the same file is overtaken:
    // it completes (in its later frame) with the bundle loaded here.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::uint32_t crc = 0,
                                                     std::uint64_t offset = 0);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, std::uint32_t crc = 0,
                                                                        std::uint64_t offset = 0);
    // A bundle from bytes (a download); `label` names it in messages and
    // gives its Name() (its last path element).
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes, std::uint32_t crc = 0,
                                                       const std::string& label = "memory");
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                          std::uint32_t crc = 0,
                                                                          const std::string& label = "memory");

    // The loaded bundles, in load order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The scene of that name (its file name without extension, or its
    // path, in any letter case) in the loaded bundles; null when none.
    static std::shared_ptr<SceneAsset> FindScene(const std::string& name);

    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;
    ~AssetBundle() override;

    // The canonical file the bundle came from, or the label of its bytes.
    const std::string& Path() const { return m_strPath; }
    // False once unloaded; loads then find nothing.
    bool IsLoaded() const { return m_reader != nullptr; }

    // Asset names (lower-case project paths) in table order.
    std::vector<std::string> GetAllAssetNames() const;
    // Whether a name finds an entry (its path, its file name, or that
    // without extension; any letter case).
    bool Contains(const std::string& name) const;

    // The asset `name` finds, of `type` or below it (or, for an asset whose
    // sub-assets are of that type, its first such sub-asset); null when
    // there is none.
    std::shared_ptr<Asset> LoadAsset(const std::string& name, const AssetType& type = AssetType::Object());
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, AssetType::Of<T>()));
    }
    // The asset `name` finds and its sub-assets, those of `type`.
    std::vector<std::shared_ptr<Asset>> LoadAssetWithSubAssets(const std::string& name,
                                                               const AssetType& type = AssetType::Object());
    // Every asset of the bundle of `type`, sub-assets included, in table order.
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(const AssetType& type = AssetType::Object());

    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name,
                                                       const AssetType& type = AssetType::Object());
    std::shared_ptr<AssetBundleRequest> LoadAssetWithSubAssetsAsync(const std::string& name,
                                                                    const AssetType& type = AssetType::Object());
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const AssetType& type = AssetType::Object());

    // Unloads the bundle. With true, every asset loaded from it is
    // destroyed now (its weak references expire once its holders let go);
    // with false they stay for whoever holds them. Loads still pending
    // complete with nothing.
    void Unload(bool unloadAllLoadedObjects);

private:
    struct Key {
        explicit Key() = default;
    };
    enum class Pick { First, WithSubAssets, All };
    class Refs;

public:
    AssetBundle(Key, std::shared_ptr<const BundleReader> reader, std::string key);

private:
    static std::shared_ptr<AssetBundle> Open(std::shared_ptr<const BundleReader> reader, std::string key);
    // Whether a loaded bundle came from this canonical file.
    static bool FileLoaded(const std::string& key);
    // The entries a load of `name` (all entries when empty, for All) reads.
    std::vector<std::size_t> EntriesFor(const std::string& name, const AssetType& type, Pick pick) const;
    // The asset of entry `index`: the live one, or read and decoded now.
    std::shared_ptr<Asset> Entry(std::size_t index);
    // The asset of entry `index` from a payload read on a worker (unless a
    // live one came first): decoded, registered and remembered.
    std::shared_ptr<Asset> Finish(std::size_t index, detail::PendingDecode pending);
    std::vector<std::shared_ptr<Asset>> Load(const std::string& name, const AssetType& type, Pick pick);
    std::shared_ptr<AssetBundleRequest> LoadAsync(const std::string& name, const AssetType& type, Pick pick);
    std::string Origin(std::size_t index) const;
    void MarkForDestroy() override;
    void DisposeMarked() override {}

    std::shared_ptr<const BundleReader> m_reader;  // null once unloaded
    std::string m_strPath;
    std::string m_strKey;  // the canonical file, or empty for bytes
    std::vector<std::weak_ptr<Asset>> m_arrLoaded;  // per entry
    std::set<std::size_t> m_setDecoding;             // entries being decoded (a reference back is refused)
};

}  // namespace platform

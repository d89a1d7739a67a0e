#pragma once
// Assets: what the engine loads from bundles and built-in resources.
//   AssetType   the run-time type registry (name, base type, decoder), so a
//               request names its type and loaded code adds its own;
//   Asset       a loaded asset, an engine Object kept in the registry of live
//               assets until it is destroyed;
//   AssetRefs   how decoders and field readers turn an asset reference
//               ({"$asset": path, "type": name}) into an asset and back.
//
// Ownership: the registry of live assets holds every loaded asset; users hold
// std::shared_ptr, caches std::weak_ptr. An asset nothing but the registry
// holds goes with Resources::UnloadUnusedAssets (or with the bundle it came
// from, when that is unloaded with its objects); weak references then expire.
// Main thread only, except where a call says otherwise.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Object.h"

namespace platform {

class Asset;
class AssetRefs;

// One asset type. Types are registered once and live for the whole run.
class AssetType {
public:
    // Where a type's bytes become an asset: on a worker thread (no engine
    // objects, no references), or on the main thread.
    enum class DecodeOn { Worker, Main };
    // Makes the asset of one payload. Reports faults through `refs`
    // (Error/Warning) and answers null when nothing could be made.
    using Decoder = std::function<std::shared_ptr<Asset>(std::vector<std::uint8_t> bytes, AssetRefs& refs)>;

    // The type of that name (exact case); null when none is registered.
    // Any thread.
    static const AssetType* Find(std::string_view name);
    // The type a class names with its kTypeName; throws std::logic_error
    // when it is not registered.
    template <class T>
    static const AssetType& Of() {
        return Require(T::kTypeName);
    }
    // The top of the tree: every type is an Object.
    static const AssetType& Object() { return Require("Object"); }

    // Adds a type below `base`; a later registration of the same name
    // replaces the decoder of the earlier one (which stays the same object).
    static const AssetType& Register(std::string name, const AssetType& base, DecodeOn decodeOn, Decoder decoder);

    const std::string& Name() const { return m_strName; }
    const AssetType* Base() const { return m_base; }
    DecodeOn DecodesOn() const { return m_decodeOn; }
    const Decoder& GetDecoder() const { return m_decoder; }

    // Whether this type is `base` or lies below it.
    bool Is(const AssetType& base) const;
    // The type of the sub-assets an asset of this type comes with; null for none.
    const AssetType* SubAssetType() const { return m_subAssetType; }
    // Whether an asset of this type can answer a request for `request`: it
    // is of that type, or above it (decoding tells), or its sub-assets are.
    bool MayYield(const AssetType& request) const;

    AssetType(std::string name, const AssetType* base, DecodeOn decodeOn, Decoder decoder,
              const AssetType* subAssetType = nullptr);
    AssetType(const AssetType&) = delete;
    AssetType& operator=(const AssetType&) = delete;

private:
    static const AssetType& Require(std::string_view name);

    std::string m_strName;
    const AssetType* m_base;
    DecodeOn m_decodeOn;
    Decoder m_decoder;
    const AssetType* m_subAssetType;
};

class Asset : public Object {
public:
    virtual const AssetType& Type() const = 0;

    // The assets that come with this one (the sprites of an atlas), which it
    // owns; they go when it goes.
    virtual std::vector<std::shared_ptr<Asset>> SubAssets() const { return {}; }

    // Puts an asset into the registry of live assets (a second call does
    // nothing). Every load does it; code that makes assets of its own may.
    static void Register(const std::shared_ptr<Asset>& asset);
    // Live assets in the registry.
    static std::size_t RegisteredCount();
    // The registered assets of `type` (or below it), in load order.
    static std::vector<std::shared_ptr<Asset>> Registered(const AssetType& type);
    // Whether anything besides the registry and `asset` itself holds the
    // asset or one of its sub-assets: whether game code still uses it, as
    // DestroyUnused judges it. False for null.
    static bool IsHeld(const std::shared_ptr<Asset>& asset);

    // Destroys the asset now: it reads as destroyed, drops its content (and
    // its sub-assets), and leaves the registry, so its weak references
    // expire once its last holder lets go.
    void DestroyNow();
    // Drops the content and leaves the registry without reading as
    // destroyed (Resources::UnloadAsset).
    void Unload();

    // Destroys every registered asset that nothing outside the registry
    // holds (through itself or one of its sub-assets), until none is left:
    // an asset held only by one that goes, goes too. Answers how many went.
    static int DestroyUnused();

protected:
    explicit Asset(std::string name = {}) : Object(std::move(name)) {}
    // Releases what the asset holds (bytes, pixels, references).
    virtual void ReleaseContent() {}

private:
    void MarkForDestroy() override;
    void DisposeMarked() override;
};

// The context of one decode: names the asset in every message, collects the
// faults (logged on the main thread when the load completes), and resolves
// asset references. A reference is {"$asset": "assets/res/ui/icons.png",
// "type": "Texture2D"} (no type: any); JSON null is no asset.
class AssetRefs {
public:
    // `origin` names the asset in messages ("AssetBundle 'ui.ab': 'assets/ui/main.prefab'").
    explicit AssetRefs(std::string origin) : m_strOrigin(std::move(origin)) {}
    virtual ~AssetRefs() = default;
    AssetRefs(const AssetRefs&) = delete;
    AssetRefs& operator=(const AssetRefs&) = delete;

    // The asset a reference names; null for JSON null, and null with a
    // warning when it is no reference or names nothing that can be found.
    std::shared_ptr<Asset> Read(const nlohmann::json& reference);
    template <class T>
    std::shared_ptr<T> ReadAs(const nlohmann::json& reference) {
        return std::dynamic_pointer_cast<T>(Read(reference));
    }
    // Writes the reference to `asset` (JSON null for none) into `out`.
    virtual void Write(const std::shared_ptr<Asset>& asset, nlohmann::json& out);

    const std::string& Origin() const { return m_strOrigin; }
    // A fault of the asset being decoded; any thread.
    void Error(std::string text) { m_arrMessages.push_back({LogKind::Error, std::move(text)}); }
    void Warning(std::string text) { m_arrMessages.push_back({LogKind::Warning, std::move(text)}); }
    bool HasErrors() const;
    // Logs what was reported as "<origin>: <text>" and forgets it (main thread).
    void Flush();

protected:
    // The asset `name` of `type` (or below it); null when there is none.
    virtual std::shared_ptr<Asset> Find(const std::string& name, const AssetType& type);

private:
    enum class LogKind { Error, Warning };
    struct Message {
        LogKind kind;
        std::string text;
    };
    std::string m_strOrigin;
    std::vector<Message> m_arrMessages;
};

// An asynchronous asset load (a bundle, assets from a bundle, a built-in
// resource). Its work runs on the asset workers; it completes on the main
// thread in a later frame (see AssetWorkers.h for the order).
class AssetOperation : public AsyncOperation {
public:
    int priority() const { return m_nPriority; }
    // Ranks the load, higher first, among those waiting for a worker (until
    // one takes it) and among the loads requested in the same frame, which
    // complete in this order.
    void SetPriority(int priority);

protected:
    AssetOperation() = default;
    // Hands the work to the asset workers; `done` completes the operation.
    // A full queue fails the load at once: `done` runs in the next frame
    // with nothing done, after an error naming `what`.
    void Start(std::function<void()> work, std::function<void()> done, const std::string& what);

private:
    int m_nPriority = 0;
    std::uint64_t m_nJob = 0;
};

}  // namespace platform

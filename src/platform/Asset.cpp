/*
 * Keeps the table of asset types and the registry of live assets, and supplies steps that loaders
 * share: parsing JSON, decoding a payload, collecting results. A load calls StartDecode, which may
 * run on a worker, then FinishDecode on the main thread, which decodes what was left over and logs
 * the faults of both steps. The type table has a mutex because workers look types up; the live
 * registry has none and belongs to the main thread. Destroying an asset destroys its sub-assets
 * and removes its registry entry.
 */
#include "platform/Asset.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/AssetDecoders.h"
#include "platform/AssetWorkers.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Each type sits behind a unique_ptr, so its address survives a rehash of the map. Base links and
// type comparisons rely on raw pointers to it, so an entry must not be erased or swapped for a new
// object.
struct TypeRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<AssetType>> types;

    const AssetType* Find(std::string_view name) {
        std::lock_guard lock(mutex);
        const auto it = types.find(std::string(name));
        return it == types.end() ? nullptr : it->second.get();
    }
};

// The registry is allocated with new and not deleted, so type pointers still hold while statics
// are torn down at exit. The setup lambda passes bases along as local pointers: calling
// AssetType::Find in it would enter Types() again while its static is still being initialised.
TypeRegistry& Types() {
    static TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        auto add = [r](const char* name, const AssetType* base, AssetType::DecodeOn on, AssetType::Decoder decoder,
                       const AssetType* subAssetType = nullptr) {
            auto type = std::make_unique<AssetType>(name, base, on, std::move(decoder), subAssetType);
            const AssetType* added = type.get();
            r->types.emplace(name, std::move(type));
            return added;
        };
        using On = AssetType::DecodeOn;
        // Object comes first because the others need its pointer as their base. Like Sprite it has
        // an empty decoder, so StartDecode refuses a payload of either type.
        const AssetType* object = add("Object", nullptr, On::Worker, {});
        add("TextAsset", object, On::Worker, detail::DecodeTextAsset);
        add("Texture2D", object, On::Worker, detail::DecodeTexture2D);
        const AssetType* sprite = add("Sprite", object, On::Worker, {});  // only as a sub-asset of an atlas
        add("Shader", object, On::Worker, detail::DecodeShader);
        add("SpriteAtlas", object, On::Main, detail::DecodeSpriteAtlas, sprite);
        add("ScriptableObject", object, On::Main, detail::DecodeScriptableObject);
        add("GameObject", object, On::Main, detail::DecodePrefab);
        add("SceneAsset", object, On::Main, detail::DecodeSceneAsset);
        add("AssetBundleManifest", object, On::Worker, detail::DecodeManifest);
        return r;
    }();
    return *registry;
}

// Live assets by instance id, so a sweep visits them in load order.
std::map<std::int32_t, std::shared_ptr<Asset>>& Live() {
    static std::map<std::int32_t, std::shared_ptr<Asset>> live;
    return live;
}

// Whether something holds `entry` or one of its sub-assets beyond the `own`
// references the caller knows of (the registry's, its own). A sub-asset is
// held by its owner and by the list SubAssets() hands out.
bool Held(const std::shared_ptr<Asset>& entry, long own) {
    if (entry.use_count() > own) return true;
    const auto subAssets = entry->SubAssets();
    // By reference, since copying a pointer would raise its count. A sprite held by its atlas and
    // this list counts 2; a holder in game code makes 3, and the whole atlas counts as held.
    for (const auto& sub : subAssets) {
        if (sub.use_count() > 2) return true;
    }
    return false;
}

}  // namespace

AssetType::AssetType(std::string name, const AssetType* base, DecodeOn decodeOn, Decoder decoder,
                     const AssetType* subAssetType)
    : m_strName(std::move(name)),
      m_base(base),
      m_decodeOn(decodeOn),
      m_decoder(std::move(decoder)),
      m_subAssetType(subAssetType) {}

const AssetType* AssetType::Find(std::string_view name) { return Types().Find(name); }

const AssetType& AssetType::Require(std::string_view name) {
    if (const AssetType* type = Find(name)) return *type;
    throw std::logic_error("asset type " + std::string(name) + " is not registered");
}

// For a name already registered, base is ignored and the sub-asset type stays as it was. Find is
// not used here because it would lock the same non-recursive mutex again.
const AssetType& AssetType::Register(std::string name, const AssetType& base, DecodeOn decodeOn, Decoder decoder) {
    TypeRegistry& registry = Types();
    std::lock_guard lock(registry.mutex);
    auto& slot = registry.types[name];
    if (slot) {
        slot->m_decodeOn = decodeOn;
        slot->m_decoder = std::move(decoder);
    } else {
        slot = std::make_unique<AssetType>(std::move(name), &base, decodeOn, std::move(decoder));
    }
    return *slot;
}

// Comparing addresses is enough because a name keeps one AssetType object. The walk ends after
// Object, whose base is null.
bool AssetType::Is(const AssetType& base) const {
    for (const AssetType* type = this; type; type = type->m_base) {
        if (type == &base) return true;
    }
    return false;
}

// A ScriptableObject entry may answer a request for a type registered below it, and a SpriteAtlas
// one for Sprite. A Texture2D entry fails all three tests for Shader, so a loader can skip it
// without decoding.
bool AssetType::MayYield(const AssetType& request) const {
    return Is(request) || request.Is(*this) || (m_subAssetType && m_subAssetType->Is(request));
}

void Asset::Register(const std::shared_ptr<Asset>& asset) {
    if (asset && !asset->IsDestroyed()) Live().emplace(asset->GetInstanceID(), asset);
}

std::size_t Asset::RegisteredCount() { return Live().size(); }

std::vector<std::shared_ptr<Asset>> Asset::Registered(const AssetType& type) {
    std::vector<std::shared_ptr<Asset>> assets;
    for (const auto& [id, entry] : Live()) {
        if (entry->Type().Is(type)) assets.push_back(entry);
    }
    return assets;
}

// The caller's pointer is one reference and the registry's another, so for a registered asset a
// use_count of 2 means unused and 3 means held.
bool Asset::IsHeld(const std::shared_ptr<Asset>& asset) {
    if (!asset) return false;
    const auto it = Live().find(asset->GetInstanceID());
    const bool registered = it != Live().end() && it->second == asset;
    return Held(asset, registered ? 2 : 1);
}

void Asset::DestroyNow() {
    if (!IsDestroyed()) SetDestroyedFlag();
    DisposeMarked();
}

void Asset::Unload() {
    const auto self = shared_from_this();  // the registry may hold the last reference
    ReleaseContent();
    Live().erase(GetInstanceID());
}

// Only the flag changes at once; content, sub-assets and registry entry stay until DisposeMarked
// runs.
void Asset::MarkForDestroy() {
    SetDestroyedFlag();
    Enqueue();
}

void Asset::DisposeMarked() {
    // Erasing the registry entry may drop the last other reference, which would free the object
    // inside its own method.
    const auto self = shared_from_this();
    // Sub-assets go before ReleaseContent, which may drop the references that SubAssets() reads.
    for (const auto& sub : SubAssets()) sub->DestroyNow();
    ReleaseContent();
    Live().erase(GetInstanceID());
}

// Works in passes. If a prefab is the sole holder of a registered texture, the first pass destroys
// the prefab, the second the texture, the third finds nothing, and the result is 2.
int Asset::DestroyUnused() {
    int destroyed = 0;
    for (bool again = true; again;) {
        again = false;
        // Collected first, because DestroyNow erases from Live() and would invalidate the loop's
        // iterator. The list ends with the pass, so its references are gone before the next pass
        // counts.
        std::vector<std::shared_ptr<Asset>> unused;
        for (const auto& [id, entry] : Live()) {
            if (!Held(entry, 1)) unused.push_back(entry);
        }
        for (const auto& asset : unused) {
            asset->DestroyNow();
            ++destroyed;
            again = true;
        }
    }
    return destroyed;
}

std::shared_ptr<Asset> AssetRefs::Read(const Json& reference) {
    if (reference.is_null()) return nullptr;
    const Json* path = detail::Member(reference, "$asset");
    if (!path || !path->is_string()) {
        Warning(std::string("an asset reference is an object with \"$asset\", not ") + reference.type_name());
        return nullptr;
    }
    const std::string& name = path->get_ref<const std::string&>();
    const AssetType* type = &AssetType::Object();
    // A missing type means Object, which matches any asset. A type that is not a string or not
    // registered fails the reference instead of widening the search.
    if (const auto typeName = reference.find("type"); typeName != reference.end()) {
        type = typeName->is_string() ? AssetType::Find(typeName->get_ref<const std::string&>()) : nullptr;
        if (!type) {
            Warning("asset reference " + detail::Quoted(name) + " names an unknown type " +
                    (typeName->is_string() ? detail::Quoted(typeName->get_ref<const std::string&>())
                                           : std::string(typeName->type_name())));
            return nullptr;
        }
    }
    std::shared_ptr<Asset> found = Find(name, *type);
    if (!found) Warning("asset reference " + detail::Quoted(name) + " (" + type->Name() + ") is not loaded");
    return found;
}

void AssetRefs::Write(const std::shared_ptr<Asset>& asset, Json& out) {
    if (!asset) {
        out = nullptr;
        return;
    }
    out = Json{{"$asset", asset->Name()}, {"type", asset->Type().Name()}};
}

std::shared_ptr<Asset> AssetRefs::Find(const std::string&, const AssetType&) { return nullptr; }

bool AssetRefs::HasErrors() const {
    for (const Message& message : m_arrMessages) {
        if (message.kind == LogKind::Error) return true;
    }
    return false;
}

void AssetRefs::Flush() {
    // The list is emptied before logging, so a second Flush repeats nothing and a message added
    // meanwhile does not disturb the loop.
    for (const Message& message : std::exchange(m_arrMessages, {})) {
        const std::string text = m_strOrigin + ": " + message.text;
        if (message.kind == LogKind::Error) {
            Console::LogError(text);
        } else {
            Console::LogWarning(text);
        }
    }
}

void AssetOperation::SetPriority(int priority) {
    m_nPriority = priority;
    if (auto* workers = detail::AssetWorkers::Instance(); workers && m_nJob) workers->SetPriority(m_nJob, priority);
}

void AssetOperation::Start(std::function<void()> work, std::function<void()> done, const std::string& what) {
    detail::AssetWorkers* workers = detail::AssetWorkers::Instance();
    // The callback is copied, not moved, because it is needed again if the queue refuses the job.
    if (workers && workers->Submit(m_nPriority, std::move(work), done, m_nJob)) return;
    Console::LogError(what + ": too many asset loads are waiting; this one fails");
    if (workers) workers->Submit(m_nPriority, {}, std::move(done), m_nJob);
}

namespace detail {

// On failure the result is false and out keeps its old value, since the assignment follows a
// successful parse.
bool ParseJson(const std::vector<std::uint8_t>& bytes, Json& out, AssetRefs& refs) {
    std::size_t start = 0;
    // Skips a UTF-8 byte order mark: for EF BB BF 7B 7D parsing starts at index 3, the opening
    // brace.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
    // Readers (and JSON's own copies and dumps) recurse along the nesting.
    const auto bounded = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) throw std::length_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return true;
    };
    try {
        out = Json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), bounded);
        return true;
    } catch (const std::exception& e) {
        refs.Error("malformed JSON: " + Quoted(e.what()));
        return false;
    }
}

const Json* Member(const Json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string Quoted(std::string_view text) { return "'" + strutil::Quote(text) + "'"; }

// On the two early returns type stays null, which tells FinishDecode that there is nothing to
// decode and that the error is already noted.
PendingDecode StartDecode(std::string_view typeName, std::optional<std::vector<std::uint8_t>> bytes,
                          const std::string& readError, std::string origin, bool onMainThread) {
    PendingDecode pending;
    pending.faults = std::make_unique<AssetRefs>(std::move(origin));
    if (!bytes) {
        pending.faults->Error(readError);
        return pending;
    }
    const AssetType* type = AssetType::Find(typeName);
    if (!type || !type->GetDecoder()) {
        pending.faults->Error("assets of type " + Quoted(typeName) + " cannot be loaded");
        return pending;
    }
    pending.type = type;
    pending.bytes = std::move(*bytes);
    // A Main type, or any type when the caller is already on the main thread, keeps its bytes for
    // FinishDecode.
    if (type->DecodesOn() == AssetType::DecodeOn::Worker && !onMainThread) {
        try {
            pending.asset = type->GetDecoder()(std::move(pending.bytes), *pending.faults);
        } catch (const std::exception& e) {
            pending.faults->Error(std::string("decoding failed: ") + e.what());
        }
        // Set after an exception too: the bytes have been moved away, so FinishDecode must not try
        // again.
        pending.decoded = true;
    }
    return pending;
}

std::shared_ptr<Asset> FinishDecode(PendingDecode pending, AssetRefs& refs) {
    if (pending.type && !pending.decoded) {
        try {
            pending.asset = pending.type->GetDecoder()(std::move(pending.bytes), refs);
        } catch (const std::exception& e) {
            refs.Error(std::string("decoding failed: ") + e.what());
        }
    }
    // Covers a decoder that answered null without reporting an error; warnings do not count as a
    // reason.
    if (pending.type && !pending.asset && !pending.faults->HasErrors() && !refs.HasErrors()) {
        refs.Error("no asset could be made of it");
    }
    pending.faults->Flush();
    refs.Flush();
    return pending.asset;
}

// Asking an atlas for Sprite with firstOnly gives its first matching sprite; asking for Object
// gives the atlas itself. Sub-assets of sub-assets are not searched.
void Collect(const std::shared_ptr<Asset>& asset, const AssetType& type, bool firstOnly,
             std::vector<std::shared_ptr<Asset>>& out) {
    if (asset->Type().Is(type)) {
        out.push_back(asset);
        if (firstOnly) return;
    }
    for (const auto& sub : asset->SubAssets()) {
        if (!sub->Type().Is(type)) continue;
        out.push_back(sub);
        if (firstOnly) return;
    }
}

}  // namespace detail

}  // namespace platform

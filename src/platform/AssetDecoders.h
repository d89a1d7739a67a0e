#pragma once
// The decoders of the built-in asset types, each next to its type; the type
// registry registers them when it is first used. Internal to platform.

#include <optional>
#include <string_view>

#include "platform/Asset.h"

namespace platform::detail {

std::shared_ptr<Asset> DecodeTextAsset(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeTexture2D(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeShader(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeSpriteAtlas(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeScriptableObject(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodePrefab(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeSceneAsset(std::vector<std::uint8_t> bytes, AssetRefs& refs);
std::shared_ptr<Asset> DecodeManifest(std::vector<std::uint8_t> bytes, AssetRefs& refs);

// Parses UTF-8 JSON bytes (a byte-order mark is skipped); on a syntax error,
// or nesting deeper than kMaxJsonDepth, reports it through `refs` and
// answers false.
inline constexpr int kMaxJsonDepth = 256;
bool ParseJson(const std::vector<std::uint8_t>& bytes, nlohmann::json& out, AssetRefs& refs);

// The member `key` of a JSON object; null when `value` is no object or has none.
const nlohmann::json* Member(const nlohmann::json& value, const char* key);

// Outside input in a message: quoted and bounded (strutil::Quote).
std::string Quoted(std::string_view text);

// One payload on its way to an asset: read and, for a type that decodes on
// a worker, decoded there; the rest happens on the main thread.
struct PendingDecode {
    std::unique_ptr<AssetRefs> faults;  // what the read and a worker's decode reported
    const AssetType* type = nullptr;    // null: nothing to decode (the read failed)
    std::vector<std::uint8_t> bytes;    // for the main thread's decode
    std::shared_ptr<Asset> asset;       // decoded already
    bool decoded = false;
};
// Any thread: takes the read's outcome (`bytes`, or `readError`) of a
// payload of type `typeName` and decodes what may be decoded on this thread
// (all of it when `onMainThread`).
PendingDecode StartDecode(std::string_view typeName, std::optional<std::vector<std::uint8_t>> bytes,
                          const std::string& readError, std::string origin, bool onMainThread);
// Main thread: decodes what is left with `refs` resolving references, and
// logs every fault. Null when no asset came of it.
std::shared_ptr<Asset> FinishDecode(PendingDecode pending, AssetRefs& refs);

// Appends what a request for `type` takes of `asset`: the asset when it is of
// that type, and its sub-assets of that type (only the first of the two
// when `firstOnly`).
void Collect(const std::shared_ptr<Asset>& asset, const AssetType& type, bool firstOnly,
             std::vector<std::shared_ptr<Asset>>& out);

}  // namespace platform::detail

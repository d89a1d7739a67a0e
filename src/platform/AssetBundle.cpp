/*
 * Opens asset bundles from files or memory, with an optional CRC check, and turns their entries
 * into assets on demand. A synchronous load picks entries with EntriesFor, then Entry reads each
 * one and Finish decodes and registers it; LoadAsync reads on a worker and calls Finish back on
 * the main thread. Both paths share m_arrLoaded, one weak reference per entry, so an asset that is
 * still alive is handed out again instead of being decoded twice. LoadedBundles keeps a bundle
 * until Unload, after which m_reader is null and loads find nothing.
 */
#include "platform/AssetBundle.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "platform/AssetDecoders.h"
#include "platform/BundleFile.h"
#include "platform/Console.h"
#include "platform/Prefab.h"
#include "platform/StringUtil.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using Reader = std::shared_ptr<const BundleReader>;

// Strong references: a bundle stays loaded even when the caller drops the pointer it got.
std::vector<std::shared_ptr<AssetBundle>>& LoadedBundles() {
    static std::vector<std::shared_ptr<AssetBundle>> bundles;
    return bundles;
}

// Asynchronous loads of files not yet loaded, by canonical file.
std::unordered_map<std::string, std::weak_ptr<AssetBundleCreateRequest>>& PendingFiles() {
    static std::unordered_map<std::string, std::weak_ptr<AssetBundleCreateRequest>> pending;
    return pending;
}

std::string KeyOf(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

std::string AlreadyLoaded(const std::string& path) {
    return "The AssetBundle '" + path + "' can't be loaded because another AssetBundle with the same files is already loaded.";
}

std::string CrcMismatch(std::uint32_t provided, std::uint32_t calculated, const std::string& label) {
    return "CRC Mismatch. Provided " + std::to_string(provided) + ", calculated " + std::to_string(calculated) +
           " from data. Will not load AssetBundle '" + label + "'";
}

// CRC-32 of the file from `offset` to its end; none when it cannot be read.
std::optional<std::uint32_t> FileCrc(const std::string& path, std::uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    // A file that failed to open fails the seek as well, so one test covers both.
    if (!in.seekg(static_cast<std::streamoff>(offset))) return std::nullopt;
    std::vector<char> buffer(1u << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        // A short last read sets eof and fail, which ends the loop, but gcount still tells how
        // many bytes to add. A range of 2.5 MiB gives reads of 1, 1 and 0.5 MiB.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t BytesCrc(const std::vector<std::uint8_t>& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt, commonly 32 bits, so a big buffer goes in pieces of 1 GiB.
    // Cast in one go, 5 GiB would be cut to 1 GiB.
    for (std::size_t at = 0; at < bytes.size(); at += 1u << 30) {
        const std::size_t size = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(size));
    }
    return static_cast<std::uint32_t>(crc);
}

// Opens and checks a bundle file; any thread.
Reader OpenFile(const std::string& path, std::uint32_t crc, std::uint64_t offset, std::string& error) {
    Reader reader = BundleReader::OpenFile(path, offset, error);
    // A crc of 0 means that no check was asked for.
    if (!reader || crc == 0) return reader;
    const auto calculated = FileCrc(path, offset);
    // A file that cannot be read for the check is refused too, with 0 shown as the calculated
    // value.
    if (!calculated || *calculated != crc) {
        error = CrcMismatch(crc, calculated.value_or(0), path);
        return nullptr;
    }
    return reader;
}

Reader OpenBytes(std::vector<std::uint8_t> bytes, std::uint32_t crc, const std::string& label, std::string& error) {
    // The check has to come before the move below, which gives the bytes away.
    if (crc != 0 && BytesCrc(bytes) != crc) {
        error = CrcMismatch(crc, BytesCrc(bytes), label);
        return nullptr;
    }
    return BundleReader::FromBytes(std::move(bytes), 0, label, error);
}

// The last element of a path, and that without its extension.
std::string_view FileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// For assets/scenes/level.1.unity this gives level.1. Without a dot, find_last_of answers npos and
// substr keeps the whole name.
std::string_view Stem(std::string_view path) {
    const std::string_view name = FileName(path);
    return name.substr(0, name.find_last_of('.'));
}

// The outcome of an asynchronous open, filled on a worker.
struct Opened {
    Reader reader;
    std::string error;
};

}  // namespace

// Resolves references against the asset's own bundle, then every loaded one.
class AssetBundle::Refs final : public AssetRefs {
public:
    Refs(AssetBundle& bundle, std::string origin) : AssetRefs(std::move(origin)), m_bundle(bundle) {}

protected:
    std::shared_ptr<Asset> Find(const std::string& name, const AssetType& type) override {
        // The asset's own bundle wins when several hold the same name. LoadAsset may decode the
        // target right here, which can lead back to the asset being decoded; Entry breaks that
        // circle.
        if (auto own = m_bundle.LoadAsset(name, type)) return own;
        for (const auto& other : GetAllLoadedAssetBundles()) {
            if (other.get() == &m_bundle) continue;
            if (auto found = other->LoadAsset(name, type)) return found;
        }
        return nullptr;
    }

private:
    AssetBundle& m_bundle;
};

// The order matters: the base reads the label before reader is moved, and m_strPath reads key
// before it moves into m_strKey, so the members must be declared in this order. An empty key marks
// a bundle from memory, whose path is its label.
AssetBundle::AssetBundle(Key, Reader reader, std::string key)
    : Object(std::string(FileName(reader->Label()))),
      m_reader(std::move(reader)),
      m_strPath(key.empty() ? m_reader->Label() : key),
      m_strKey(std::move(key)),
      m_arrLoaded(m_reader->Entries().size()) {}

AssetBundle::~AssetBundle() = default;

bool AssetBundle::FileLoaded(const std::string& key) {
    return std::any_of(LoadedBundles().begin(), LoadedBundles().end(),
                       [&](const auto& bundle) { return bundle->m_strKey == key; });
}

// An empty key skips the duplicate test, so the same bytes can be loaded from memory more than
// once.
std::shared_ptr<AssetBundle> AssetBundle::Open(Reader reader, std::string key) {
    if (!key.empty() && FileLoaded(key)) {
        Console::LogError(AlreadyLoaded(reader->Label()));
        return nullptr;
    }
    auto bundle = std::make_shared<AssetBundle>(Key{}, std::move(reader), std::move(key));
    LoadedBundles().push_back(bundle);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::uint32_t crc,
                                                       std::uint64_t offset) {
    const std::string key = KeyOf(path);
    if (FileLoaded(key)) {
        Console::LogError(AlreadyLoaded(path));
        return nullptr;
    }
    std::string error;
    Reader reader = OpenFile(path, crc, offset, error);
    if (!reader) {
        Console::LogError(error);
        return nullptr;
    }
    std::shared_ptr<AssetBundle> bundle = Open(std::move(reader), key);
    // An asynchronous load of this file may still be under way. It is given this bundle, so its
    // completion drops what the worker opened instead of opening a second one.
    const auto pending = PendingFiles().find(key);
    if (pending != PendingFiles().end()) {
        if (auto request = pending->second.lock()) request->m_bundle = bundle;
    }
    return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, std::uint32_t crc,
                                                                          std::uint64_t offset) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    const std::string key = KeyOf(path);
    // A file that is loaded or on its way is refused, but the caller still gets a request that
    // completes later, without a bundle.
    if (FileLoaded(key) || PendingFiles().count(key)) {
        Console::LogError(AlreadyLoaded(path));
        request->Start({}, [request] { request->Complete(); }, path);
        return request;
    }
    // Entered before the job starts, so that LoadFromFile and further asynchronous calls can see
    // it. The completion callback holds the request strongly, which keeps this weak pointer good
    // in the meantime.
    PendingFiles()[key] = request;
    auto opened = std::make_shared<Opened>();
    // The worker writes only to opened and works on copies; the request and the bundle lists are
    // left to the completion callback.
    request->Start([opened, path, crc, offset] { opened->reader = OpenFile(path, crc, offset, opened->error); },
                   [request, opened, key] {
                       // Taken out whatever the outcome, so the file can be asked for again after
                       // a failure.
                       PendingFiles().erase(key);
                       // When LoadFromFile overtook this load, m_bundle is already set, and the
                       // worker's reader or error is dropped.
                       if (!request->m_bundle && opened->reader) {
                           request->m_bundle = Open(std::move(opened->reader), key);
                       } else if (!request->m_bundle) {
                           Console::LogError(opened->error);
                       }
                       request->Complete();
                   },
                   path);
    return request;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, std::uint32_t crc,
                                                         const std::string& label) {
    std::string error;
    Reader reader = OpenBytes(std::move(bytes), crc, label, error);
    if (!reader) {
        Console::LogError(error);
        return nullptr;
    }
    return Open(std::move(reader), {});
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                            std::uint32_t crc, const std::string& label) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    auto opened = std::make_shared<Opened>();
    // Shared, because a vector captured by value would be const inside the lambda and would be
    // copied, not moved, into OpenBytes.
    auto input = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    request->Start([opened, input, crc, label] { opened->reader = OpenBytes(std::move(*input), crc, label, opened->error); },
                   [request, opened] {
                       if (opened->reader) {
                           request->m_bundle = Open(std::move(opened->reader), {});
                       } else {
                           Console::LogError(opened->error);
                       }
                       request->Complete();
                   },
                   label);
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return LoadedBundles(); }

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Unload takes the bundle off LoadedBundles, so the loop has to walk a copy.
    for (const auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllObjects);
}

std::shared_ptr<SceneAsset> AssetBundle::FindScene(const std::string& name) {
    for (const auto& bundle : GetAllLoadedAssetBundles()) {
        const auto& entries = bundle->m_reader->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].type != SceneAsset::kTypeName) continue;
            // Level1 finds assets/scenes/level1.unity by its stem; the full entry name works too,
            // in any case.
            if (!strutil::EqualsIgnoreCase(Stem(entries[i].name), name) &&
                !strutil::EqualsIgnoreCase(entries[i].name, name)) {
                continue;
            }
            // An entry that fails to decode does not end the search, since a later match may still
            // answer.
            if (auto scene = std::dynamic_pointer_cast<SceneAsset>(bundle->Entry(i))) return scene;
        }
    }
    return nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (!m_reader) return names;
    for (const BundleEntry& entry : m_reader->Entries()) names.push_back(entry.name);
    return names;
}

bool AssetBundle::Contains(const std::string& name) const { return m_reader && m_reader->Find(name) >= 0; }

// Reads m_reader without testing it, so it needs a loaded bundle and a valid index.
std::string AssetBundle::Origin(std::size_t index) const {
    return "AssetBundle '" + Name() + "': '" + m_reader->Entries()[index].name + "'";
}

// First and WithSubAssets pick the same entry here and differ in what Collect takes from it; All
// ignores the name.
std::vector<std::size_t> AssetBundle::EntriesFor(const std::string& name, const AssetType& type, Pick pick) const {
    std::vector<std::size_t> indices;
    if (!m_reader) return indices;
    const auto yields = [&](const BundleEntry& entry) {
        const AssetType* entryType = AssetType::Find(entry.type);
        // An entry of an unregistered type answers only a request for Object, and StartDecode then
        // reports that it cannot be loaded.
        return entryType ? entryType->MayYield(type) : &type == &AssetType::Object();
    };
    const auto& entries = m_reader->Entries();
    if (pick == Pick::All) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (yields(entries[i])) indices.push_back(i);
        }
        return indices;
    }
    const int found = m_reader->Find(name);
    if (found >= 0 && yields(entries[static_cast<std::size_t>(found)])) indices.push_back(static_cast<std::size_t>(found));
    return indices;
}

std::shared_ptr<Asset> AssetBundle::Entry(std::size_t index) {
    // A destroyed asset that somebody still holds is passed over, and the entry is decoded afresh.
    if (auto live = m_arrLoaded[index].lock(); live && !live->IsDestroyed()) return live;
    // If A refers to B and B back to A, A has no slot in m_arrLoaded until its decoding ends, so
    // without this test the loads would go A, B, A without end. Here the second A gives null, B is
    // finished, and then A.
    if (m_setDecoding.count(index)) {
        Console::LogWarning(Origin(index) + ": refers to itself; the reference is left empty");
        return nullptr;
    }
    std::string error;
    auto bytes = m_reader->ReadEntry(index, error);
    return Finish(index, detail::StartDecode(m_reader->Entries()[index].type, std::move(bytes), error, Origin(index), true));
}

std::shared_ptr<Asset> AssetBundle::Finish(std::size_t index, detail::PendingDecode pending) {
    if (auto live = m_arrLoaded[index].lock(); live && !live->IsDestroyed()) return live;  // a synchronous load came first
    Refs refs(*this, Origin(index));
    // Marks the entry while refs may load others from this bundle. FinishDecode turns standard
    // exceptions into errors, so the mark comes off after those as well.
    m_setDecoding.insert(index);
    std::shared_ptr<Asset> asset = detail::FinishDecode(std::move(pending), refs);
    m_setDecoding.erase(index);
    if (!asset) return nullptr;
    // AssetRefs::Write puts this name into references, so it has to be the one the bundle lists.
    asset->SetName(m_reader->Entries()[index].name);
    Asset::Register(asset);
    // Weak, so the bundle does not keep the asset alive; once it is gone, the next load decodes
    // the entry again.
    m_arrLoaded[index] = asset;
    return asset;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::Load(const std::string& name, const AssetType& type, Pick pick) {
    std::vector<std::shared_ptr<Asset>> assets;
    for (const std::size_t index : EntriesFor(name, type, pick)) {
        // An entry that fails is left out and the others still load.
        if (auto asset = Entry(index)) detail::Collect(asset, type, pick == Pick::First, assets);
    }
    return assets;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& name, const AssetType& type) {
    auto assets = Load(name, type, Pick::First);
    return assets.empty() ? nullptr : assets.front();
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAssetWithSubAssets(const std::string& name,
                                                                        const AssetType& type) {
    return Load(name, type, Pick::WithSubAssets);
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(const AssetType& type) {
    return Load({}, type, Pick::All);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAsync(const std::string& name, const AssetType& type, Pick pick) {
    auto request = std::make_shared<AssetBundleRequest>();
    // What the workers read: the entries no live asset answers yet.
    struct Work {
        std::vector<std::size_t> indices;
        std::vector<std::optional<detail::PendingDecode>> pending;
    };
    auto work = std::make_shared<Work>();
    work->indices = EntriesFor(name, type, pick);
    work->pending.resize(work->indices.size());
    std::vector<std::pair<std::size_t, std::string>> reads;  // slot, origin
    for (std::size_t slot = 0; slot < work->indices.size(); ++slot) {
        // With three entries and the second one live, reads holds slots 0 and 2 and pending[1]
        // stays empty. The completion callback gets slot 1 from Entry, so the results keep the
        // entry order.
        const auto live = m_arrLoaded[work->indices[slot]].lock();
        if (!live || live->IsDestroyed()) reads.emplace_back(slot, Origin(work->indices[slot]));
    }
    // Weak, so a waiting load does not keep the bundle alive. The worker has its own share of the
    // reader and can go on reading after Unload.
    const auto weak = std::weak_ptr<AssetBundle>(std::static_pointer_cast<AssetBundle>(shared_from_this()));
    request->Start(
        [work, reads, reader = m_reader] {
            for (const auto& [slot, origin] : reads) {
                const std::size_t index = work->indices[slot];
                std::string error;
                auto bytes = reader->ReadEntry(index, error);
                work->pending[slot] =
                    detail::StartDecode(reader->Entries()[index].type, std::move(bytes), error, origin, false);
            }
        },
        [work, weak, request, wanted = &type, pick] {
            const auto bundle = weak.lock();
            // Tested on each turn, because the bundle may have been unloaded since the request was
            // made. The request then completes with what it has so far, possibly nothing.
            for (std::size_t slot = 0; bundle && bundle->IsLoaded() && slot < work->indices.size(); ++slot) {
                const std::size_t index = work->indices[slot];
                // An empty slot had a live asset at the time of the request. If that has gone
                // since, Entry reads and decodes it here, synchronously.
                auto asset = work->pending[slot] ? bundle->Finish(index, std::move(*work->pending[slot]))
                                                 : bundle->Entry(index);
                if (asset) detail::Collect(asset, *wanted, pick == Pick::First, request->m_assets);
                if (pick == Pick::First && !request->m_assets.empty()) break;
            }
            request->Complete();
        },
        "AssetBundle '" + Name() + "'");
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name, const AssetType& type) {
    return LoadAsync(name, type, Pick::First);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetWithSubAssetsAsync(const std::string& name,
                                                                             const AssetType& type) {
    return LoadAsync(name, type, Pick::WithSubAssets);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const AssetType& type) {
    return LoadAsync({}, type, Pick::All);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // A second call finds no reader and does nothing.
    if (!m_reader) return;
    // LoadedBundles may hold the last reference, so self keeps the bundle alive to the end of the
    // method.
    const auto self = shared_from_this();
    std::erase_if(LoadedBundles(), [this](const auto& bundle) { return bundle.get() == this; });
    m_reader.reset();
    const auto loaded = std::exchange(m_arrLoaded, {});
    // With false the assets live on, but the bundle's record of them is gone: loading the file
    // again and asking for the same name makes a second asset.
    if (unloadAllLoadedObjects) {
        for (const auto& weak : loaded) {
            if (auto asset = weak.lock()) asset->DestroyNow();
        }
    }
    SetDestroyedFlag();
}

// Unloads at once instead of queueing, and leaves the loaded assets alone.
void AssetBundle::MarkForDestroy() { Unload(false); }

}  // namespace platform

#pragma once
// BundleCache: the on-disk cache of downloaded bundles, one file per bundle
// hash (32 lower-case hex digits, the manifest's 128-bit hash), so that a
// bundle asked for again with the same hash is read from disk instead of the
// network. The cache keeps at most Capacity() bytes; storing past it drops
// the least recently used bundles first (a lookup counts as a use). Bundles
// already open keep their contents after they are dropped: a reader holds
// its file open, and removing a name does not take the bytes from under it.
//
// Downloads are written into TempFile() paths inside the cache folder, so
// that Store moves a finished file into place with one rename; what a crash
// leaves there is removed when the cache is opened. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class BundleCache {
public:
    static constexpr std::uint64_t kDefaultCapacity = 512ull << 20;

    // The cache in `folder`, created on first store; leftovers of
    // interrupted downloads are removed now.
    BundleCache(std::string folder, std::uint64_t capacity = kDefaultCapacity);

    // The cache the bundle downloads use: "BundleCache" under the
    // temporary-cache folder, opened on first use.
    static BundleCache& Default();

    const std::string& Folder() const { return m_strFolder; }
    std::uint64_t Capacity() const { return m_nCapacity; }
    // A smaller capacity drops bundles at once.
    void SetCapacity(std::uint64_t capacity);

    // Whether `key` can name a cached bundle: exactly 32 hex digits. Keys
    // come from downloaded manifests, so nothing else reaches the disk.
    static bool IsKey(std::string_view key);

    // The file of the bundle cached under `key`, marked as just used; empty
    // when there is none or the key is not one.
    std::string Find(std::string_view key);
    // Moves `file` (written in TempFile()) into the cache under `key`,
    // replacing an older copy, then drops the least recently used bundles
    // until the cache fits its capacity; the new bundle stays even when it
    // alone is larger. False, with `error` set and `file` removed, when the
    // key is not one or the move fails.
    bool Store(const std::string& file, std::string_view key, std::string& error);
    // A fresh path for a download in progress, inside the cache folder
    // (which this creates); empty with `error` set when the folder cannot
    // be made.
    std::string TempFile(std::string& error);

    // Bytes of the bundles held now.
    std::uint64_t Size() const;

private:
    std::string BundlePath(std::string_view key) const;
    std::string TempFolder() const;
    void Trim(std::string_view keep);

    std::string m_strFolder;
    std::uint64_t m_nCapacity;
    std::uint64_t m_nTempCounter = 0;
};

}  // namespace platform

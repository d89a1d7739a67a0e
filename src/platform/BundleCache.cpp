/*
 * Keeps downloaded bundles as files named by their key, with the folder itself as the only index:
 * size and eviction scan the disk each time. A file's modification time stands for its last use,
 * so Find and Store stamp it and Trim removes from the oldest on. A download goes from a TempFile
 * path to Store, which renames it to its final name and then trims.
 */
#include "platform/BundleCache.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Application.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// This name fails IsKey, so the folder is never counted or evicted as a bundle.
constexpr const char* kTempFolderName = ".partial";

struct CachedFile {
    fs::path path;
    fs::file_time_type used;
    std::uint64_t size = 0;
};

// The bundles held now, least recently used first.
std::vector<CachedFile> ListBundles(const std::string& folder) {
    std::vector<CachedFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !BundleCache::IsKey(it->path().filename().string())) continue;
        CachedFile file{it->path(), it->last_write_time(ec), it->file_size(ec)};
        if (!ec) files.push_back(std::move(file));
        ec.clear();
    }
    // Equal times fall back to the path, so the eviction order does not depend on the order of the
    // directory listing.
    std::sort(files.begin(), files.end(), [](const CachedFile& a, const CachedFile& b) {
        return a.used != b.used ? a.used < b.used : a.path < b.path;
    });
    return files;
}

}  // namespace

BundleCache::BundleCache(std::string folder, std::uint64_t capacity)
    : m_strFolder(std::move(folder)), m_nCapacity(capacity) {
    std::error_code ec;
    fs::remove_all(TempFolder(), ec);
}

BundleCache& BundleCache::Default() {
    static std::unique_ptr<BundleCache> cache;
    const std::string folder = Application::TemporaryCachePath() + "/BundleCache";
    // Tests and the player may move the temporary-cache folder between runs.
    if (!cache || cache->Folder() != folder) cache = std::make_unique<BundleCache>(folder);
    return *cache;
}

void BundleCache::SetCapacity(std::uint64_t capacity) {
    m_nCapacity = capacity;
    Trim({});
}

bool BundleCache::IsKey(std::string_view key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::string BundleCache::Find(std::string_view key) {
    if (!IsKey(key)) return {};
    const std::string path = BundlePath(key);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    // A failed stamp is ignored: the bundle is still returned and just keeps its older place in
    // the eviction order.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return path;
}

bool BundleCache::Store(const std::string& file, std::string_view key, std::string& error) {
    std::error_code ec;
    if (!IsKey(key)) {
        fs::remove(file, ec);
        error = "Bundle cache: not a bundle hash: " + std::string(key.substr(0, 64));
        return false;
    }
    const std::string path = BundlePath(key);
    fs::rename(file, path, ec);
    if (ec) {
        // The message is built first because the remove below reuses ec.
        error = "Bundle cache: cannot store " + path + ": " + ec.message();
        fs::remove(file, ec);
        return false;
    }
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    Trim(key);
    return true;
}

std::string BundleCache::TempFile(std::string& error) {
    std::error_code ec;
    fs::create_directories(TempFolder(), ec);
    if (ec) {
        error = "Bundle cache: cannot create " + TempFolder() + ": " + ec.message();
        return {};
    }
    // Process id and counter, such as 4321-1 and then 4321-2, keep names apart between processes
    // and between calls on one cache.
    return TempFolder() + "/" + std::to_string(::getpid()) + "-" + std::to_string(++m_nTempCounter);
}

std::uint64_t BundleCache::Size() const {
    std::uint64_t total = 0;
    for (const auto& file : ListBundles(m_strFolder)) total += file.size;
    return total;
}

std::string BundleCache::BundlePath(std::string_view key) const {
    std::string name(key);
    // Lower case makes both spellings of a hash reach the same file.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    return m_strFolder + "/" + name;
}

std::string BundleCache::TempFolder() const { return m_strFolder + "/" + kTempFolderName; }

// With capacity 100 and bundles of 40, 50 and a just stored 30, the total of 120 drops to 80 once
// the oldest is gone, and the loop stops there.
void BundleCache::Trim(std::string_view keep) {
    auto files = ListBundles(m_strFolder);
    std::uint64_t total = 0;
    for (const auto& file : files) total += file.size;
    const fs::path kept = keep.empty() ? fs::path() : fs::path(BundlePath(keep));
    std::error_code ec;
    for (const auto& file : files) {
        if (total <= m_nCapacity) break;
        if (file.path == kept) continue;
        if (fs::remove(file.path, ec)) total -= file.size;
    }
}

}  // namespace platform

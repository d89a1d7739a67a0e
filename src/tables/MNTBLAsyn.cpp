/*
 * Answers table lookups from a map of preloaded texts and keeps count of what is asked for. While
 * remote mode is on, GetTBLContentByPath and LoadCheck each append to their own list, and ClearAll
 * compares the two lengths before it empties both lists and the map. One mutex guards these three;
 * the mode flag is atomic and is read without it.
 */
#include "tables/MNTBLAsyn.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/StringUtil.h"
#include "platform/Console.h"

using platform::Console;

namespace {

// The file middle layer asks for texts from worker threads too.
std::mutex g_mutex;
std::atomic<bool> g_bRemote{false};
std::unordered_map<std::string, std::string> m_mLoadTBLContents;
std::vector<std::string> m_vGetContentCache;
std::vector<std::string> m_vLoadCache;

}  // namespace

const std::vector<std::string>& MNTBLAsyn::strNotWarningList() {
    static const std::vector<std::string> list = {"Static/Config/MultilingualUpdateFile",
                                                  "Static/Config/StaticString"};
    return list;
}

bool MNTBLAsyn::IsWarning(const std::string& path) {
    const auto& list = strNotWarningList();
    return std::find(list.begin(), list.end(), path) == list.end();
}

bool MNTBLAsyn::IsRemote() { return g_bRemote; }
void MNTBLAsyn::SetRemote(bool bRemote) { g_bRemote = bRemote; }

std::optional<std::string> MNTBLAsyn::GetTBLContentByPath(const std::string& path) {
    // With the mode off the lookup is not recorded either, in step with LoadCheck, so the two
    // counts stay comparable.
    if (!IsRemote()) return std::string();
    std::string key = path;
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) {
        Console::LogWarning("!string.Equals GetTBLContentByPath " + path);
        key = strutil::ReplaceAll(path, extension, "");
    }
    std::optional<std::string> text;
    {
        std::lock_guard lock(g_mutex);
        // Copied while the lock is held, because ClearAll on another thread may erase the entry.
        if (auto it = m_mLoadTBLContents.find(key); it != m_mLoadTBLContents.end()) text = it->second;
        // Misses are recorded too: ClearAll counts lookups, not hits.
        m_vGetContentCache.push_back(key);
    }
    if ((!text || text->empty()) && IsWarning(key)) {
        text = std::string();
        Console::LogWarning("Empty GetTBLContentByPath " + key);
    }
    return text;
}

void MNTBLAsyn::LoadCheck(const std::string& path) {
    if (!IsRemote()) return;
    std::lock_guard lock(g_mutex);
    m_vLoadCache.push_back(path);
}

// The path is stored as given, while a lookup drops the extension: a text added as "Static/x.txt"
// is not found by asking for "Static/x.txt", which searches "Static/x". A second text for a path
// replaces the first.
void MNTBLAsyn::AddContent(const std::string& path, std::string text) {
    std::lock_guard lock(g_mutex);
    m_mLoadTBLContents[path] = std::move(text);
}

void MNTBLAsyn::ClearAll() {
    std::size_t loads = 0, lookups = 0;
    {
        std::lock_guard lock(g_mutex);
        // Counting and emptying share one lock, so no entry added by another thread is dropped
        // uncounted.
        loads = m_vLoadCache.size();
        lookups = m_vGetContentCache.size();
        m_vLoadCache.clear();
        m_vGetContentCache.clear();
        m_mLoadTBLContents.clear();
    }
    // Console listeners may call back in, so the message goes out unlocked.
    if (loads != lookups)
        Console::LogError("MNTBLAsyn ClearAll " + std::to_string(loads) + " != " + std::to_string(lookups));
}

std::size_t MNTBLAsyn::GetContentCacheCount() {
    std::lock_guard lock(g_mutex);
    return m_vGetContentCache.size();
}

std::size_t MNTBLAsyn::LoadCacheCount() {
    std::lock_guard lock(g_mutex);
    return m_vLoadCache.size();
}

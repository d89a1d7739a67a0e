/*
 * Builds the application's folder paths as strings on top of four engine folders. Those four go
 * through Cached, which asks the engine once it has to and then answers from a static slot; the
 * other folder methods append fixed names to the result, apart from ObbPath, which asks the
 * Android host on each call. ResetCache empties the slots, so the next call asks the engine again.
 * One mutex guards the slots and the IP text, while the net flag is a separate atomic that picks
 * the escaping rule in ReplaceString.
 */
#include "foundation/AppPath.h"

#include <atomic>
#include <mutex>

#include "platform/AndroidHost.h"
#include "platform/StringUtil.h"

std::string AppPath::m_DataApp;
std::string AppPath::m_StreamFiles;
std::string AppPath::m_DataFiles;
std::string AppPath::m_DataCache;

namespace {

// The log writer thread reads LogPath while the main thread may fill the
// caches, so every static of this class is read and written under the lock.
std::mutex g_mutex;
std::atomic<bool> g_isNet{false};
std::string g_ip;

// The slot keeps folder + "/" once the engine answers; while the engine still
// returns an empty folder the value is handed out but not kept.
std::string Cached(std::string& slot, std::string (*folder)()) {
    // Held across the engine call as well, so two threads cannot fill one slot at the same time.
    // The mutex is not recursive: folder must not call back into a method that locks it.
    std::lock_guard lock(g_mutex);
    if (!slot.empty()) return slot;
    std::string engineFolder = folder();
    // Callers get a path at the root instead of an error: ConfigPath then returns "//Config/".
    if (engineFolder.empty()) return "/";
    slot = engineFolder + "/";
    return slot;
}

}  // namespace

std::string AppPath::DataApp() { return Cached(m_DataApp, platform::Application::DataPath); }
std::string AppPath::StreamFiles() { return Cached(m_StreamFiles, platform::Application::StreamingAssetsPath); }
std::string AppPath::DataFiles() { return Cached(m_DataFiles, platform::Application::PersistentDataPath); }
std::string AppPath::DataCache() { return Cached(m_DataCache, platform::Application::TemporaryCachePath); }

std::string AppPath::AssetbundleDir() { return "ab_ad/"; }

// Independent of AssetbundleDir: the local and stream bundle paths keep "ab_ad/" even where this
// returns "ab_pc/".
std::string AppPath::GetAssetbundleDir(platform::RuntimePlatform platform) {
    switch (platform) {
        case platform::RuntimePlatform::IPhonePlayer: return "ab_ios/";
        case platform::RuntimePlatform::Android: return "ab_ad/";
        default: return "ab_pc/";
    }
}

std::string AppPath::AssetbundleLocal() { return DataFiles() + AssetbundleDir(); }
std::string AppPath::AssetbundleStream() { return StreamFiles() + AssetbundleDir(); }
std::string AppPath::StreamFilesForRead() { return "file://" + AssetbundleLocal(); }

std::string AppPath::ConfigPath() { return DataFiles() + "/Config/"; }
std::string AppPath::LogPath() { return DataCache() + "/Log/"; }
std::string AppPath::LogPath_BackUp() { return DataCache() + "/Log_BackUp/"; }
std::string AppPath::EditorWarnning() { return DataCache() + "/EditorWarnning/"; }
std::string AppPath::APKPath() { return DataCache() + "/Apk/"; }
std::string AppPath::GMToolLogPath() { return DataCache() + "/Log_GMTool/"; }
std::string AppPath::ReplayPath() { return DataCache() + "/Replays/"; }
std::string AppPath::KEWAChatPath() { return DataCache() + "/KEWAChat/"; }
std::string AppPath::DwenChatPath() { return DataCache() + "/DwenChat/"; }
std::string AppPath::KEWAChatRedPath() { return DataCache() + "/KEWAChatRed/"; }
std::string AppPath::AIChatRecordPath() { return DataCache() + "/AIChatRecord/"; }
// The cache folder itself, with no name added, so it also contains the log, replay and chat
// folders above.
std::string AppPath::ResPath() { return DataCache(); }

std::string AppPath::ObbPath() {
    static const std::string kEnvironment = "android.os.Environment";
    auto host = platform::AndroidHost::Require();
    const std::string state =
        platform::HostString(host->CallStatic(kEnvironment, "getExternalStorageState", {}), "getExternalStorageState");
    // Only the exact state passes; a read-only mount ("mounted_ro") also gives the empty path.
    if (state != "mounted") return {};
    // Any object the host hands back is owned here at once, so a failing
    // getPath still releases it.
    platform::HostObjectRef directory(
        host, platform::HostObjectOf(host->CallStatic(kEnvironment, "getExternalStorageDirectory", {}),
                                     "getExternalStorageDirectory"));
    return platform::HostString(directory.Call("getPath"), "getPath") + "/Android/obb/";
}

bool AppPath::IsNet() { return g_isNet.load(); }
void AppPath::SetIsNet(bool isNet) { g_isNet.store(isNet); }

std::string AppPath::IP() {
    std::lock_guard lock(g_mutex);
    return g_ip;
}

void AppPath::SetIP(std::string ip) {
    std::lock_guard lock(g_mutex);
    g_ip = std::move(ip);
}

std::string AppPath::ReplaceString(std::string_view s) { return ReplaceString(s, IsNet()); }

// Strings handed out earlier are copies and keep the old folder. The net flag and the IP are not
// touched.
void AppPath::ResetCache() {
    std::lock_guard lock(g_mutex);
    m_DataApp.clear();
    m_StreamFiles.clear();
    m_DataFiles.clear();
    m_DataCache.clear();
}

std::string AppPath::ReplaceString(std::string_view s, bool isNet) {
    // Neither replacement produces a character the other looks for, so nothing is escaped twice:
    // "a b#1" becomes "a%20b%231" with isNet and "a b%231" without. A "%" already in the text
    // stays as it is.
    const std::string escaped = isNet ? strutil::ReplaceAll(s, " ", "%20") : std::string(s);
    return strutil::ReplaceAll(escaped, "#", "%23");
}

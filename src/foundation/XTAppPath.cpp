/*
 * Builds path strings from folders the platform layer reports, the application name and a few
 * process-wide settings. One mutex guards the name, both cached roots and the server address,
 * while the network flag is atomic and read without it. Root and StreamAssert keep their first
 * usable answer until ResetCache, and the remaining builders put their strings together again on
 * each call. Changing the name therefore moves the device bundle address at once but leaves a
 * cached Root where it was.
 */
#include "foundation/XTAppPath.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/TextEncoding.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "foundation/AppPath.h"

using platform::Application;
using platform::RuntimePlatform;

std::string XTAppPath::s_strAppName;
std::string XTAppPath::s_strRoot;
std::string XTAppPath::s_strStreamAssert;

namespace {

std::mutex g_mutex;
std::atomic<bool> g_isNet{false};
std::string g_ip;

// The caller must already hold g_mutex. Root needs the name while it owns the lock, and a
// std::mutex cannot be locked twice by one thread, so it cannot call AppName.
std::string AppNameLocked(std::string& name) {
    // The default is stored, not just returned, so an empty name passed to SetAppName becomes "QJ"
    // at the next read.
    if (name.empty()) name = "QJ";
    return name;
}

}  // namespace

std::string XTAppPath::AppName() {
    std::lock_guard lock(g_mutex);
    return AppNameLocked(s_strAppName);
}

void XTAppPath::SetAppName(std::string name) {
    std::lock_guard lock(g_mutex);
    s_strAppName = std::move(name);
}

std::string XTAppPath::Root() {
    std::lock_guard lock(g_mutex);
    if (!s_strRoot.empty()) return s_strRoot;
    std::string root;
    switch (Application::Platform()) {
        case RuntimePlatform::Android:
            root = "/mnt/sdcard/" + AppNameLocked(s_strAppName) + "/";
            break;
        case RuntimePlatform::IPhonePlayer: {
            // No separator between the folder and the name, as shipped builds have it.
            const std::string folder = Application::PersistentDataPath();
            // An unknown folder gives a provisional answer that is returned without being cached,
            // so a later call can still pick up the real folder.
            if (folder.empty()) return AppNameLocked(s_strAppName) + "/";
            root = folder + AppNameLocked(s_strAppName) + "/";
            break;
        }
        default: {
            const std::string folder = Application::DataPath();
            if (folder.empty()) return "/../";
            root = folder + "/../";
        }
    }
    s_strRoot = root;
    return s_strRoot;
}

std::string XTAppPath::StreamAssert() {
    std::lock_guard lock(g_mutex);
    if (!s_strStreamAssert.empty()) return s_strStreamAssert;
    const std::string folder = Application::StreamingAssetsPath();
    std::string value = folder + "/LuaRoot/";
    if (Application::Platform() != RuntimePlatform::Android) value = "file://" + value;
    // Kept only once the platform knows its folder; until then each call asks again.
    if (!folder.empty()) s_strStreamAssert = value;
    return value;
}

std::string XTAppPath::Resource() { return Application::DataPath() + "/Resources/"; }
std::string XTAppPath::ConfigPath() { return Root() + std::string(FolderConfig); }
std::string XTAppPath::StaticPlatformFolder() { return "ab_ad/"; }

std::string XTAppPath::RunTimePlatformFolder() {
    return AppPath::GetAssetbundleDir(Application::Platform());
}

std::string XTAppPath::AssetbundleURL() {
    if (IsNet()) return IP() + "/" + RunTimePlatformFolder();
    const RuntimePlatform platform = Application::Platform();
    if (platform != RuntimePlatform::Android && platform != RuntimePlatform::IPhonePlayer)
        return "file://" + Application::DataPath() + "/../" + RunTimePlatformFolder();
    return "file:///mnt/sdcard/" + AppName() + "/" + RunTimePlatformFolder();
}

std::string XTAppPath::ResourcePath2RootPath(std::string_view p) { return "Assets/Resources/" + std::string(p); }
std::string XTAppPath::ResourcePath2AbsolutePath(std::string_view p) { return Resource() + std::string(p); }

std::string XTAppPath::RootPath2AbsolutePath(std::string_view p) {
    constexpr std::string_view kAssets = "assets";
    // A p shorter than six characters is fine here, since substr clamps its length.
    // "Assets/UI/a.png" leaves "/UI/a.png", whose slash then separates it from the data folder.
    if (strutil::ToLower(p.substr(0, kAssets.size())) == kAssets) p.remove_prefix(kAssets.size());
    return Application::DataPath() + std::string(p);
}

std::string XTAppPath::Path2ResourcePath(std::string_view p) {
    constexpr std::string_view kMarker = "resources/";
    // The position found in the lowered copy is applied to the original text, so lowering must not
    // change the length. "Assets/Resources/UI/Resources/a.prefab" yields "a.prefab".
    const std::size_t at = strutil::ToLower(p).rfind(kMarker);
    if (at == std::string::npos) return std::string(p);
    return std::string(p.substr(at + kMarker.size()));
}

std::string XTAppPath::ReplaceString(std::string_view s) { return AppPath::ReplaceString(s, IsNet()); }

bool XTAppPath::SpecailConfig(std::string_view s) {
    for (std::string_view marker : {"config/msgDef", "config/Quest", "config/IFR", "LuaRoot/AI"})
        if (s.find(marker) != std::string_view::npos) return true;
    return false;
}

std::string XTAppPath::GetLocalPath(std::string_view p) {
    if (Application::Platform() == RuntimePlatform::WindowsEditor)
        return Application::DataPath() + "/../ab_ad/" + std::string(p);
    return Application::PersistentDataPath() + "/ab_ad/" + std::string(p);
}

std::string XTAppPath::SpecailConfigPath() {
    const std::string folder = GetLocalPath("SpecailConfig/");
    std::error_code error;
    // A failure is only logged and the path is still returned, so the caller meets the problem
    // when it opens the file.
    std::filesystem::create_directories(folder, error);
    if (error) platform::Console::LogError("Cannot create " + folder + ": " + error.message());
    return folder + std::to_string(StringHash("SpecailConfig")) + ".txt";
}

std::int32_t XTAppPath::StringHash(std::string_view text) {
    const std::u16string units = encoding::Utf8ToUtf16(text);
    std::uint32_t first = 5381;
    std::uint32_t second = 5381;
    // Even positions feed the first lane and odd ones the second. For "A" the first lane becomes
    // (5381 * 33) ^ 65 = 177636 and the second stays 5381. The arithmetic is unsigned because it
    // has to wrap at 32 bits. Results end up in file names, so any change here makes existing
    // files unfindable.
    for (std::size_t i = 0; i < units.size(); i += 2) {
        first = (first * 33u) ^ units[i];
        if (i + 1 < units.size()) second = (second * 33u) ^ units[i + 1];
    }
    return static_cast<std::int32_t>(first + second * 1566083941u);
}

bool XTAppPath::IsNet() { return g_isNet.load(); }
void XTAppPath::SetIsNet(bool isNet) { g_isNet.store(isNet); }

std::string XTAppPath::IP() {
    std::lock_guard lock(g_mutex);
    return g_ip;
}

void XTAppPath::SetIP(std::string ip) {
    std::lock_guard lock(g_mutex);
    g_ip = std::move(ip);
}

void XTAppPath::ResetCache() {
    // The name, address and network flag survive; only the derived paths are recomputed.
    std::lock_guard lock(g_mutex);
    s_strRoot.clear();
    s_strStreamAssert.clear();
}

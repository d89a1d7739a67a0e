/*
 * Measures free space through one of two sources and returns both in the same form. DeviceStorage
 * picks the source by platform: the host path ignores the folder, while the file-system path first
 * climbs to a folder that exists, because statvfs fails on a missing one.
 */
#include "platform/Storage.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

#include "platform/AndroidHost.h"
#include "platform/Application.h"

namespace platform {
namespace {

constexpr const char* kEnvironmentClass = "android.os.Environment";
constexpr const char* kMounted = "mounted";

// The folder itself, or the nearest parent that exists.
std::filesystem::path ExistingFolder(const std::string& folder) {
    std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // The error_code overload does not throw; a path that cannot be examined counts as missing and
    // the climb goes on.
    std::error_code ec;
    while (!std::filesystem::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
    // A relative path can run out: "saves/a" becomes "saves", then "", which stands for the
    // current folder.
    return path.empty() ? std::filesystem::path(".") : path;
}

}  // namespace

StorageFacts FolderStorage(const std::string& folder) {
    struct statvfs stats {};
    if (statvfs(ExistingFolder(folder).c_str(), &stats) != 0) return {};
    // f_bavail counts blocks of f_frsize bytes. Widening first keeps the product in 64 bits:
    // 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, too many for 32.
    return {true, static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize};
}

StorageFacts HostStorage() {
    const auto host = AndroidHost::Require();
    const std::string state =
        HostString(host->CallStatic(kEnvironmentClass, "getExternalStorageState", {}), "getExternalStorageState");
    if (state != kMounted) return {};
    // Owned at once, so a failing getUsableSpace still releases it.
    HostObjectRef directory(host, HostObjectOf(host->CallStatic(kEnvironmentClass, "getExternalStorageDirectory", {}),
                                               "getExternalStorageDirectory"));
    const HostValue usable = directory.Call("getUsableSpace");
    const auto* bytes = std::get_if<std::int64_t>(&usable);
    if (!bytes) throw HostCallError("getUsableSpace: not a number");
    // A negative count would turn into a huge unsigned one, so it becomes 0 with the storage still
    // present.
    return {true, *bytes > 0 ? static_cast<std::uint64_t>(*bytes) : 0};
}

StorageFacts DeviceStorage(const std::string& folder) {
    return Application::Platform() == RuntimePlatform::Android ? HostStorage() : FolderStorage(folder);
}

}  // namespace platform

#pragma once
// Storage: what the device says about the storage that holds a folder:
// whether it is there and how many bytes the application may still write.
// The desktop asks the file system (statvfs); on Android the host answers
// from the Android environment. Application::Storage gives the answer the
// layer reads, and tests replace it there.

#include <cstdint>
#include <string>

namespace platform {

struct StorageFacts {
    bool present = false;         // the storage is there (mounted)
    std::uint64_t freeBytes = 0;  // bytes an unprivileged writer may still use

    // The free room in whole KiB, the unit the storage checks count in.
    long long FreeKiB() const { return static_cast<long long>(freeBytes / 1024); }
};

// The answer of the file system for `folder`: statvfs of the folder, or of
// its nearest existing parent while the folder is not yet created (an empty
// folder is the current one). Not present when statvfs fails.
StorageFacts FolderStorage(const std::string& folder);

// The Android host's answer: present when getExternalStorageState is
// "mounted", free bytes from getUsableSpace of getExternalStorageDirectory
// (the persistent-data folder lives on that storage). Host errors reach the caller.
StorageFacts HostStorage();

// The running platform's own answer: HostStorage on Android, FolderStorage elsewhere.
StorageFacts DeviceStorage(const std::string& folder);

}  // namespace platform

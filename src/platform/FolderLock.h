#pragma once
// FolderLock: one process's exclusive hold on a folder, so that two programs
// never write the same tree at once. The hold is an flock(2) on the lock
// file kFileName inside the folder; the system releases it when the process
// ends, however it ends, so a crash never leaves the folder held. The lock
// file itself stays: removing it while held would let a third process lock
// a new file of the same name.

#include <optional>
#include <string>

namespace platform {

class FolderLock {
public:
    static constexpr const char* kFileName = ".lock";

    // Takes the hold on `folder`, which must exist. None while another
    // holder has it, in this process or another. Throws std::system_error
    // when the lock file cannot be opened or locked for another reason.
    static std::optional<FolderLock> TryLock(const std::string& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Releases the hold.
    ~FolderLock();

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace platform

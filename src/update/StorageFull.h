#pragma once
// IsStorageFullError: whether a system error number says the storage is full.

#include <cerrno>

// No space left on the device, or the quota used up.
inline bool IsStorageFullError(int code) { return code == ENOSPC || code == EDQUOT; }

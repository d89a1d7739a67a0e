#pragma once
// WriteFileAtomically: a file replaced whole or not at all. The bytes go to a
// new temporary file beside the target, which is then renamed over it, so a
// crash or a full disk leaves the old file (or none) and never half a file.

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Writes `bytes` to `path` (created, or replaced whole), readable by all as
// a file made by open() would be. The folder must exist. A failure raises
// std::system_error naming the reason; the temporary file is removed then.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace platform

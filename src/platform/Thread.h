#pragma once
// Thread identity: a small sequential 32-bit id per thread, as the engine's
// managed thread ids are, and the engine's main thread.

#include <cstdint>

namespace platform {

// Id of the calling thread; the first thread that asks gets 1.
std::int32_t CurrentManagedThreadId();

// The player marks its main thread at start; until then the first thread
// that asks counts as the main thread.
void MarkMainThread();
bool IsMainThread();

}  // namespace platform

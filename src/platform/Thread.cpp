/*
 * Numbers threads in the order they first ask, and remembers one number as the main thread's.
 */
#include "platform/Thread.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<std::int32_t> g_nextId{1};
std::atomic<std::int32_t> g_mainId{0};
}  // namespace

std::int32_t CurrentManagedThreadId() {
    // Initialised once per thread, so later calls return the same id.
    thread_local const std::int32_t id = g_nextId.fetch_add(1);
    return id;
}

void MarkMainThread() { g_mainId.store(CurrentManagedThreadId()); }

bool IsMainThread() {
    std::int32_t expected = 0;
    const std::int32_t self = CurrentManagedThreadId();
    // Claims the role only while it is 0, which no early id equals, as ids start at 1.
    g_mainId.compare_exchange_strong(expected, self);
    return g_mainId.load() == self;
}

}  // namespace platform

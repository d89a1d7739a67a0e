#pragma once
// Event: a list of callbacks that callers add to and remove from by handle.
// Invoke calls a snapshot of the list, so a handler may add or remove
// handlers (itself included) while it runs.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    // Adds a handler; the handle removes it again.
    Handle Add(Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handlers.emplace_back(++m_lastHandle, std::move(handler));
        return m_lastHandle;
    }

    // Removes the handler with this handle; an unknown handle is ignored.
    void Remove(Handle handle) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_handlers, [handle](const auto& entry) { return entry.first == handle; });
    }

    void Clear() {
        std::lock_guard lock(m_mutex);
        m_handlers.clear();
    }

    std::size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_handlers.size();
    }

    void Invoke(Args... args) const {
        std::vector<std::pair<Handle, Handler>> snapshot;
        {
            std::lock_guard lock(m_mutex);
            snapshot = m_handlers;
        }
        for (const auto& entry : snapshot) entry.second(args...);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<Handle, Handler>> m_handlers;
    Handle m_lastHandle = 0;
};

}  // namespace platform

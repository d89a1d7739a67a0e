#pragma once
// Event: a list of callbacks that callers add to and remove from by handle.
// Any thread may add, remove and invoke.
//
// Invoke calls the handlers outside the event's lock, so a handler may add or
// remove handlers (itself included) while it runs: one added during an Invoke
// is called from the next Invoke on, one removed is not called again, not
// even by the Invoke that is running.
//
// Remove (and Clear) return only once no call of the handler is in flight on
// another thread, so that whatever the handler uses may go right after. A
// handler that removes itself does not wait for its own call. A handler must
// not remove one whose call on another thread may be waiting for it.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
// The handler calls of every event that this thread is inside, innermost last.
inline std::vector<const void*>& EventCallsOfThisThread() {
    thread_local std::vector<const void*> calls;
    return calls;
}
}  // namespace detail

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; the handle removes it again.
    Handle Add(Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handlers.push_back(std::make_shared<Entry>(++m_lastHandle, std::move(handler)));
        return m_lastHandle;
    }

    // Removes the handler with this handle; an unknown handle is ignored.
    void Remove(Handle handle) {
        std::unique_lock lock(m_mutex);
        const auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                                     [handle](const auto& entry) { return entry->handle == handle; });
        if (it == m_handlers.end()) return;
        const std::shared_ptr<Entry> entry = *it;
        m_handlers.erase(it);
        Retire(lock, *entry);
    }

    void Clear() {
        std::unique_lock lock(m_mutex);
        const auto entries = std::exchange(m_handlers, {});
        for (const auto& entry : entries) Retire(lock, *entry);
    }

    std::size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_handlers.size();
    }

    void Invoke(Args... args) const {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard lock(m_mutex);
            snapshot = m_handlers;
        }
        for (const auto& entry : snapshot) {
            if (!Enter(*entry)) continue;
            const Call call(*this, *entry);
            entry->handler(args...);
        }
    }

private:
    struct Entry {
        Entry(Handle h, Handler f) : handle(h), handler(std::move(f)) {}
        const Handle handle;
        const Handler handler;
        bool removed = false;  // guarded by m_mutex, like calls
        int calls = 0;         // calls in flight, on any thread
    };

    // One call in flight: counted from Enter to the end of this object's life.
    class Call {
    public:
        Call(const Event& event, Entry& entry) : m_event(event), m_entry(entry) {
            detail::EventCallsOfThisThread().push_back(&entry);
        }
        ~Call() {
            detail::EventCallsOfThisThread().pop_back();
            std::lock_guard lock(m_event.m_mutex);
            --m_entry.calls;
            if (m_entry.removed) m_event.m_callEnded.notify_all();
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        const Event& m_event;
        Entry& m_entry;
    };

    // Counts a call of the entry unless it has been removed.
    bool Enter(Entry& entry) const {
        std::lock_guard lock(m_mutex);
        if (entry.removed) return false;
        ++entry.calls;
        return true;
    }

    // Marks a removed entry and waits until only this thread's own calls of it are left.
    void Retire(std::unique_lock<std::mutex>& lock, Entry& entry) {
        entry.removed = true;
        const auto& mine = detail::EventCallsOfThisThread();
        const auto own = std::count(mine.begin(), mine.end(), &entry);
        m_callEnded.wait(lock, [&] { return entry.calls == own; });
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_callEnded;
    std::vector<std::shared_ptr<Entry>> m_handlers;
    Handle m_lastHandle = 0;
};

}  // namespace platform

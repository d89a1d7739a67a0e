#pragma once
// ThreadQueue<T>: a bounded first-in-first-out queue between any number of
// producer and consumer threads, with waiting or non-waiting push and pop.
// The log worker uses it; ITreadQueueData marks payload types meant for it.
//
// Calls (a wait time in milliseconds: negative waits without limit, 0 does
// not wait, positive waits at most that long):
//   ThreadQueue(capacity)  empty queue with `capacity` free places.
//   Push(item, nBlockMS)   waits for a free place; false if none came in time
//                          (the item is dropped); else appends it and wakes
//                          one waiting Pop.
//   Pop(nBlockMS)          waits for an item; none if none came in time; else
//                          takes the oldest item and frees one place.
//   GetSize()              items held right now.
//
// Free and used places are two counting semaphores; the container has its
// own lock, held only to append or take, so a waiter never holds it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/TCK.h"

// Marker for the payload types queued between threads.
class ITreadQueueData {
public:
    virtual ~ITreadQueueData() = default;
};

template <class T>
class ThreadQueue {
public:
    explicit ThreadQueue(std::size_t capacity)
        : m_hReadyPop(0), m_hReadyPush(capacity), m_nMaxSize(capacity) {}

    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    bool Push(T item, int nBlockMS) {
        if (!m_hReadyPush.Acquire(nBlockMS)) return false;
        {
            std::lock_guard lock(lockObj);
            TCK::CHECK(m_dqMsg.size() < m_nMaxSize, "ThreadQueue push past capacity");
            m_dqMsg.push_back(std::move(item));
        }
        m_hReadyPop.Release();
        return true;
    }

    std::optional<T> Pop(int nBlockMS) {
        if (!m_hReadyPop.Acquire(nBlockMS)) return std::nullopt;
        std::optional<T> item;
        {
            std::lock_guard lock(lockObj);
            TCK::CHECK(!m_dqMsg.empty(), "ThreadQueue pop from an empty container");
            item.emplace(std::move(m_dqMsg.front()));
            m_dqMsg.pop_front();
        }
        m_hReadyPush.Release();
        return item;
    }

    std::size_t GetSize() const {
        std::lock_guard lock(lockObj);
        return m_dqMsg.size();
    }

private:
    // Counting semaphore on a mutex and a condition variable, so that timed
    // and unlimited waits follow one well-understood path.
    class Semaphore {
    public:
        explicit Semaphore(std::size_t count) : m_nCount(count) {}

        bool Acquire(int nBlockMS) {
            std::unique_lock lock(m_mutex);
            const auto available = [this] { return m_nCount > 0; };
            if (nBlockMS < 0) {
                m_cv.wait(lock, available);
            } else if (nBlockMS == 0 ? !available()
                                     : !m_cv.wait_for(lock, std::chrono::milliseconds(nBlockMS), available)) {
                return false;
            }
            --m_nCount;
            return true;
        }

        void Release() {
            {
                std::lock_guard lock(m_mutex);
                ++m_nCount;
            }
            m_cv.notify_one();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        std::size_t m_nCount;
    };

    Semaphore m_hReadyPop;   // items available
    Semaphore m_hReadyPush;  // free places
    mutable std::mutex lockObj;
    const std::size_t m_nMaxSize;
    std::deque<T> m_dqMsg;
};

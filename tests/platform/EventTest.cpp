/*
 * Tests how an event behaves when its handlers change while it is being invoked. Remove from
 * another thread waits until a running call has finished, while a handler may remove itself or
 * others without waiting for itself. A removed handler is not called again, and one added during
 * an invoke first runs in the next. Gates and futures with time limits fix the order of the
 * threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace platform::test {
namespace {

using namespace std::chrono_literals;

// A gate one thread waits at until another opens it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(m_mutex);
        // The flag stays set, so a Wait that begins after Open returns at once.
        m_bOpen = true;
        m_opened.notify_all();
    }
    // False when the gate stayed shut for `limit`.
    bool Wait(std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m_mutex);
        // The condition is checked again after each wake-up, so a spurious one does not count as
        // opening.
        return m_opened.wait_for(lock, limit, [this] { return m_bOpen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_bOpen = false;
};

TEST(Event, RemoveWaitsForACallAnotherThreadIsMaking) {
    Event<> event;
    Gate entered, release;
    const auto handle = event.Add([&] {
        entered.Open();
        release.Wait();
    });
    std::thread invoker([&] { event.Invoke(); });
    // Remove must not start until the handler is running, or there would be no call for it to wait
    // for.
    ASSERT_TRUE(entered.Wait());

    auto removed = std::async(std::launch::async, [&] { event.Remove(handle); });
    EXPECT_EQ(removed.wait_for(100ms), std::future_status::timeout);  // the call is still running
    release.Open();
    EXPECT_EQ(removed.wait_for(5s), std::future_status::ready);
    invoker.join();
    EXPECT_EQ(event.Count(), 0u);
}

TEST(Event, HandlersMayRemoveThemselvesAndOthersWhileTheyRun) {
    struct Case {
        const char* name;
        bool clear;  // Clear instead of Remove
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"remove: itself and the next handler", false, {"first"}},
        {"clear from inside a handler", true, {"first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Event<> event;
        std::vector<std::string> calls;
        // The handler captures these by reference, because their values are known only after Add
        // returns.
        Event<>::Handle first = 0, second = 0;
        first = event.Add([&] {
            calls.push_back("first");
            if (c.clear) {
                event.Clear();
            } else {
                event.Remove(first);  // its own call: no wait
                event.Remove(second);
            }
        });
        second = event.Add([&] { calls.push_back("second"); });
        // Runs on its own thread so that a self-wait shows up as a timeout.
        auto invoked = std::async(std::launch::async, [&] { event.Invoke(); });
        ASSERT_EQ(invoked.wait_for(5s), std::future_status::ready) << "a handler removing itself waited for itself";
        EXPECT_EQ(calls, c.expected);  // a handler removed during the Invoke is not called by it
        event.Invoke();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(Event, HandlersAddedDuringAnInvokeRunFromTheNextOne) {
    Event<int> event;
    std::vector<int> calls;
    event.Add([&](int n) {
        calls.push_back(n);
        // Invoke(1) records 1 and adds the second handler; Invoke(2) records 2 and then 10 * 2 =
        // 20. The check on n keeps the second round from adding another.
        if (n == 1) event.Add([&](int m) { calls.push_back(10 * m); });
    });
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 20}));
}

}  // namespace
}  // namespace platform::test

/*
 * Checks a bounded first-in, first-out queue shared between threads. Push reports whether the item
 * went in, and Pop gives an optional that is empty when nothing arrived in time. The second
 * argument of Push and the argument of Pop are the wait: 0 gives up at once, a positive value
 * waits for a while, and -1 waits until the other side acts. The single-threaded tests fix
 * capacity and order, and the later ones run real threads against each other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ThreadQueue.h"

namespace {

TEST(ThreadQueue, CapacityTwoRefusesAThirdUntilAPop) {
    ThreadQueue<std::string> queue(2);
    EXPECT_TRUE(queue.Push("a", 0));
    EXPECT_TRUE(queue.Push("b", 0));
    EXPECT_FALSE(queue.Push("c", 0));
    EXPECT_FALSE(queue.Push("c", 1)) << "a short wait on a full queue also gives up";
    EXPECT_EQ(queue.GetSize(), 2u);

    EXPECT_EQ(queue.Pop(0), "a");
    EXPECT_TRUE(queue.Push("c", 0));
    EXPECT_EQ(queue.Pop(0), "b");
    EXPECT_EQ(queue.Pop(0), "c");
    EXPECT_EQ(queue.GetSize(), 0u);
}

TEST(ThreadQueue, PopOnEmptyGivesNone) {
    ThreadQueue<int> queue(2);
    EXPECT_EQ(queue.Pop(0), std::nullopt);
    EXPECT_EQ(queue.Pop(1), std::nullopt);
}

TEST(ThreadQueue, CarriesMoveOnlyItems) {
    ThreadQueue<std::unique_ptr<int>> queue(1);
    ASSERT_TRUE(queue.Push(std::make_unique<int>(7), 0));
    const auto item = queue.Pop(0);
    ASSERT_TRUE(item && *item);
    EXPECT_EQ(**item, 7);
}

TEST(ThreadQueue, WaitingCallsWakeWhenThePeerActs) {
    ThreadQueue<int> queue(1);
    std::optional<int> popped;
    std::thread consumer([&] { popped = queue.Pop(-1); });
    // Either thread may get there first, and the result is the same. The consumer's variable is
    // read after join, which makes its write visible here.
    ASSERT_TRUE(queue.Push(1, -1));
    consumer.join();
    EXPECT_EQ(popped, 1);

    // Fills the single slot, so the producer's push of 3 cannot succeed until 2 has been taken
    // out.
    ASSERT_TRUE(queue.Push(2, 0));
    bool pushed = false;
    std::thread producer([&] { pushed = queue.Push(3, -1); });
    EXPECT_EQ(queue.Pop(-1), 2);
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.Pop(0), 3);
}

// Every item arrives exactly once, and one consumer sees each producer's
// items in the order they were pushed.
TEST(ThreadQueue, ManyProducersAndConsumersLoseNothing) {
    constexpr int kProducers = 4, kConsumers = 3, kPerProducer = 5000;
    ThreadQueue<int> queue(8);
    std::vector<std::vector<int>> received(kConsumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            while (true) {
                // The unlimited wait is expected to return an item, so the optional is
                // dereferenced directly.
                const int item = *queue.Pop(-1);
                if (item < 0) return;
                received[c].push_back(item);
            }
        });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // The value carries its producer: item 7 of producer 2 is 2 * 5000 + 7 = 10007, and
            // 10007 / 5000 gives 2 again.
            for (int i = 0; i < kPerProducer; ++i) queue.Push(p * kPerProducer + i, -1);
        });
    }
    for (auto& t : producers) t.join();
    // The end marks go in after the producers have been joined, so they queue up behind the real
    // items. One is needed per consumer, since a consumer returns on the first it takes.
    for (int c = 0; c < kConsumers; ++c) queue.Push(-1, -1);
    for (auto& t : threads) t.join();

    std::vector<int> count(kProducers * kPerProducer, 0);
    for (const auto& items : received) {
        // Starts below the smallest item, so that item 0 of producer 0 also counts as an increase.
        std::vector<int> last(kProducers, -1);
        for (int item : items) {
            ++count[item];
            EXPECT_GT(item, last[item / kPerProducer]);
            last[item / kPerProducer] = item;
        }
    }
    for (int n : count) ASSERT_EQ(n, 1);
}

}  // namespace

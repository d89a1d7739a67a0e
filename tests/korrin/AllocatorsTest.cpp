/*
 * Checks the pools that keep objects and arrays for reuse. An array pool files its free arrays by
 * length, or by the power of two at or below it, and hands out the oldest first; the object pool
 * does the same for single objects made by a given factory. The global pools put one static pool
 * per type behind the same calls. Most checks compare pointers, since getting the same object back
 * is what proves reuse.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korrin/Allocators.h"

namespace korrintest {
namespace {

using namespace Korrin::ContainerUtilities;

// The results have lower bounds: rounding up never gives less than 2, so 0 and 1 both give 2, and
// rounding down never gives less than 1, so 0 gives 1. Between powers the two differ: 6 goes up to
// 8 and down to 4.
TEST(ArrayAllocatorPowers, Table) {
    struct Case {
        int value, next, floor;
        bool power;
    };
    const Case cases[] = {
        {0, 2, 1, false}, {1, 2, 1, true},  {2, 2, 2, true},   {3, 4, 2, false},
        {6, 8, 4, false}, {8, 8, 8, true},  {9, 16, 8, false}, {65536, 65536, 65536, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ArrayAllocator<int>::NextPowerOfTwo(c.value), c.next);
        EXPECT_EQ(ArrayAllocator<int>::FloorPowerOfTwo(c.value), c.floor);
        EXPECT_EQ(ArrayAllocator<int>::IsPowerOfTwo(c.value), c.power);
    }
    EXPECT_FALSE(ArrayAllocator<int>::IsPowerOfTwo(-4));
}

TEST(ArrayAllocator, AnArrayHandedBackAsPowerOfTwoIsFiledUnderItsFloor) {
    ArrayAllocator<int> pool;
    auto six = std::make_shared<std::vector<int>>(6, 7);
    pool.DeAllocate(six, true);
    // Rounding down keeps the promise of the key: an array filed under 4 has at least 4 elements.
    // Filed under 8, this one would be too short.
    EXPECT_EQ(pool.FreeCount(4), 1u);
    EXPECT_EQ(*six, std::vector<int>(6, 0)) << "its elements are cleared";
    // 3 rounds up to 4; the length-6 array filed under 4 answers it.
    EXPECT_EQ(pool.Allocate(3, true), six);
    pool.DeAllocate(six, true);
    // An exact request for 4 also gets the array of 6, so a caller must not take size() for the
    // length it asked for.
    EXPECT_EQ(pool.Allocate(4, false), six);
    EXPECT_NE(pool.Allocate(4, false), six) << "handed out once";
    EXPECT_EQ(pool.Allocate(-1, false), nullptr);
    EXPECT_EQ(pool.Allocate(5, true)->size(), 8u);
}

TEST(ArrayAllocator, AnEmptyArrayNeverAnswersARequestForOne) {
    ArrayAllocator<int> pool;
    // The floor of 0 is 1, so filing by floor alone would put the empty array among those of
    // length 1 and hand it to the next request.
    pool.DeAllocate(std::make_shared<std::vector<int>>(), true);
    const Array<int> one = pool.Allocate(1, false);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->size(), 1u);
}

TEST(ArrayAllocator, TrimKeepsTheOldestPerLengthAndNoHugeArrays) {
    ArrayAllocator<char> pool;
    // The test keeps its own references, so trimmed arrays stay alive and no new array can reuse
    // an address compared below.
    std::vector<Array<char>> small;
    for (int i = 0; i < 2050; ++i) {
        small.push_back(std::make_shared<std::vector<char>>(2));
        pool.DeAllocate(small.back(), false);
    }
    pool.DeAllocate(std::make_shared<std::vector<char>>(65536), false);
    pool.DeAllocate(std::make_shared<std::vector<char>>(65535), false);
    pool.Trim();
    // Of 2050 arrays the two handed back last are dropped. The huge limit lies between 65535,
    // which stays, and 65536, which goes.
    EXPECT_EQ(pool.FreeCount(2), 2048u);
    EXPECT_EQ(pool.FreeCount(65536), 0u);
    EXPECT_EQ(pool.FreeCount(65535), 1u);
    EXPECT_EQ(pool.Allocate(2, false), small.front()) << "the oldest stay";
    pool.ReleaseAllFreeBuffer();
    EXPECT_EQ(pool.FreeCount(2), 0u);
    EXPECT_EQ(pool.FreeCount(65535), 0u);
}

TEST(CommonAllocator, ReusesHandedBackObjectsInOrderAfterTheHandBackAction) {
    CommonAllocator<std::string> pool;
    int made = 0;
    pool.Set([&] { ++made; return std::make_shared<std::string>("new"); },
             [](const std::shared_ptr<std::string>& s) { s->clear(); });
    const auto a = pool.Allocate();
    const auto b = pool.Allocate();
    EXPECT_EQ(*a, "new");
    EXPECT_EQ(made, 2);
    pool.DeAllocate(a);
    pool.DeAllocate(b);
    // Null is ignored, so the count below stays at 2.
    pool.DeAllocate(nullptr);
    EXPECT_EQ(pool.FreeCount(), 2u);
    EXPECT_TRUE(a->empty());
    // Keeps `a`, the older one, and drops `b`; the second Allocate after this therefore has to
    // call the factory.
    pool.Trim(1);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(made, 2);
    EXPECT_NE(pool.Allocate(), b);
    EXPECT_EQ(made, 3);
}

TEST(GlobalAllocator, OnePoolPerType) {
    // The pool is static and outlives a test, so it is emptied first; an older list would
    // otherwise be handed out before this one.
    GlobalAllocator<std::vector<int>>::Clear();
    const auto list = GlobalAllocator<std::vector<int>>::Allocate();
    GlobalAllocator<std::vector<int>>::DeAllocate(list);
    EXPECT_EQ(GlobalAllocator<std::vector<int>>::Allocate(), list);
    // The request for 3 is rounded up to 4, so the array goes back under 4 and answers the exact
    // request.
    const auto array = GlobalArrayAllocator<float>::Allocate(3, true);
    GlobalArrayAllocator<float>::DeAllocate(array, true);
    EXPECT_EQ(GlobalArrayAllocator<float>::Allocate(4, false), array);
}

}  // namespace
}  // namespace korrintest

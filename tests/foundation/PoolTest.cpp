/*
 * Checks how pooled objects travel between a pool and its users, and how the shared PoolMgr finds
 * a pool by type. An object goes out through Acquire and comes back through Release or its own
 * Dispose, being recycled on the way. The tests follow this through three counts, where the total
 * is the available plus the used. PoolMgr is global state, so its tests destroy it before and
 * after themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ConcurrentPool.h"
#include "foundation/PerfSample.h"
#include "foundation/PoolMgr.h"
#include "foundation/RecyclableObject.h"
#include "support/ConsoleCapture.h"

namespace {

using ObjectPool::ConcurrentPool;

struct Item : ObjectPool::RecyclableObject {
    int nRecycled = 0;
    // Stays null unless a factory sets it, so items made elsewhere are not counted as unbound.
    int* pUnbound = nullptr;

    void Recycle() override { ++nRecycled; }
    void Bind(ObjectPool::ReleaseInstanceDelegate releaser) override {
        // An empty releaser means the object is being cut loose from its pool. It has to be tested
        // before the next line moves it away.
        if (!releaser && pUnbound != nullptr) ++*pUnbound;
        RecyclableObject::Bind(std::move(releaser));
    }
};

// A pool that records the objects it makes, in creation order.
struct RecordingPool {
    std::vector<Item*> made;
    int nUnbound = 0;
    // Declared last because its constructor already runs the factory, which writes to made and
    // nUnbound. Members are built in declaration order and destroyed in reverse, so both also
    // outlive the pool.
    ConcurrentPool<Item> pool;

    explicit RecordingPool(int initialCount)
        : pool("items",
               [this](ConcurrentPool<Item>&) {
                   auto item = std::make_unique<Item>();
                   item->pUnbound = &nUnbound;
                   // Only a raw pointer is kept; ownership leaves with the returned unique_ptr, so
                   // these pointers are good for comparing while the pool keeps the objects.
                   made.push_back(item.get());
                   return item;
               },
               initialCount) {}
};

// Groups the three numbers so that one comparison checks them together.
struct Counts {
    int count, available, inUse;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const ConcurrentPool<Item>& pool) {
    return {pool.Count(), pool.AvailableCount(), pool.InUseCount()};
}

TEST(ConcurrentPool, AcquireHandsOutTheObjectStoredLastAndReleasedComesBackFirst) {
    RecordingPool r(3);
    ASSERT_EQ(r.made.size(), 3u);
    EXPECT_EQ(CountsOf(r.pool), (Counts{3, 3, 0}));

    Item* first = r.pool.Acquire();
    // Storage works as a stack: made[2] was stored last and leaves first.
    EXPECT_EQ(first, r.made[2]);
    EXPECT_TRUE(first->IsAcquired());
    // The emptied slot still counts as available.
    EXPECT_EQ(CountsOf(r.pool), (Counts{4, 3, 1}));

    r.pool.Release(first);
    EXPECT_EQ(first->nRecycled, 1);
    EXPECT_EQ(CountsOf(r.pool), (Counts{3, 3, 0}));
    EXPECT_EQ(r.pool.Acquire(), first);
}

TEST(ConcurrentPool, SlotsRefillWhileObjectsCirculate) {
    RecordingPool r(2);
    Item* a = r.pool.Acquire();
    Item* b = r.pool.Acquire();
    Item* fresh = r.pool.Acquire();  // the slots are spent: a new object
    EXPECT_EQ(r.made.size(), 3u);
    // Three objects exist, yet the total is 5: two spent slots still counted as available plus
    // three objects in use.
    EXPECT_EQ(CountsOf(r.pool), (Counts{5, 2, 3}));

    // Released in the order a, b, fresh, so they come back as fresh, then b.
    for (Item* item : {a, b, fresh}) r.pool.Release(item);
    EXPECT_EQ(CountsOf(r.pool), (Counts{3, 3, 0}));
    EXPECT_EQ(r.pool.Acquire(), fresh);
    EXPECT_EQ(r.pool.Acquire(), b);
}

TEST(ConcurrentPool, DisposingAnObjectReturnsItOnce) {
    // With no initial count the pool starts empty, so the first Acquire has to make its object.
    ConcurrentPool<Item> pool("empty");
    Item* item = pool.Acquire();
    EXPECT_TRUE(item->IsPooled());
    EXPECT_EQ(CountsOf(pool), (Counts{1, 0, 1}));

    item->Dispose();
    // The second Dispose finds the object already returned and must do nothing; nRecycled stays 1.
    item->Dispose();
    EXPECT_EQ(item->nRecycled, 1);
    EXPECT_FALSE(item->IsAcquired());
    EXPECT_EQ(CountsOf(pool), (Counts{1, 1, 0}));
    // Stored once, so two users never share it.
    Item* again = pool.Acquire();
    EXPECT_EQ(again, item);
    // The single stored object is out again, so this call has to give a different one.
    EXPECT_NE(pool.Acquire(), item);
}

TEST(ConcurrentPool, ReleaseTakesOnlyObjectsItHandedOut) {
    RecordingPool r(1);
    Item foreign;
    EXPECT_THROW(r.pool.Release(&foreign), CheckException);
    EXPECT_THROW(r.pool.Release(r.made[0]), CheckException);  // stored, never handed out

    Item* item = r.pool.Acquire();
    r.pool.Release(item);
    // A second Release of the same object throws and leaves the counts as they were, unlike a
    // second Dispose, which is silent.
    EXPECT_THROW(r.pool.Release(item), CheckException);
    EXPECT_EQ(CountsOf(r.pool), (Counts{1, 1, 0}));
    EXPECT_FALSE(foreign.TryRelease());
}

TEST(ConcurrentPool, DisposeUnbindsStoredObjectsAndKeepsThoseInUse) {
    RecordingPool r(3);
    Item* inUse = r.pool.Acquire();
    r.pool.Dispose();
    // Of three objects one is out, so two are unbound.
    EXPECT_EQ(r.nUnbound, 2);
    EXPECT_TRUE(r.pool.IsEmpty());
    EXPECT_EQ(CountsOf(r.pool), (Counts{1, 0, 1}));

    EXPECT_TRUE(inUse->IsPooled());
    // An object that was out during the pool's Dispose is still bound, and goes back into that
    // same pool.
    inUse->Dispose();
    EXPECT_EQ(CountsOf(r.pool), (Counts{1, 1, 0}));
}

class PoolMgrTest : public ::testing::Test {
protected:
    void SetUp() override { PoolMgr::Destroy(); }
    void TearDown() override {
        PoolMgr::Destroy();
        // The sampling switch is a static of PerfSample, so it is turned off here for the tests
        // that follow.
        PerfSample::_IsEnable = false;
    }
};

TEST_F(PoolMgrTest, GetPoolMakesADefaultPoolNamedAfterTheType) {
    auto& pool = PoolMgr::Inst().GetPool<Item>();
    // The expected name contains the enclosing namespace, so moving Item elsewhere changes this
    // string.
    EXPECT_EQ(pool.ToString(), "(anonymous namespace)::Item");
    EXPECT_EQ(pool.AvailableCount(), PoolMgr::conDefaultCap);
    EXPECT_EQ(&PoolMgr::Inst().GetPool<Item>(), &pool);

    Item* item = PoolMgr::Inst().Get<Item>();
    EXPECT_EQ(pool.InUseCount(), 1);
    item->Dispose();
    EXPECT_EQ(pool.InUseCount(), 0);
}

TEST_F(PoolMgrTest, InitPoolNamesThePoolAndRefusesASecondOne) {
    auto& pool = PoolMgr::Inst().InitPool<Item>("tagged", 2);
    EXPECT_EQ(pool.ToString(), "tagged");
    EXPECT_EQ(pool.AvailableCount(), 2);
    // A type has one pool: the second InitPool throws, and GetPool goes on returning the first.
    EXPECT_THROW(PoolMgr::Inst().InitPool<Item>("again", 1), CheckException);
    EXPECT_EQ(&PoolMgr::Inst().GetPool<Item>(), &pool);
}

TEST_F(PoolMgrTest, LogOutWritesOneLinePerPool) {
    PoolMgr::Inst().InitPool<PerfSample>("samples", 3);
    PoolMgr::Inst().Get<PerfSample>();

    // Capturing starts after the pool is set up, so the text compared is what LogOut writes.
    testsupport::ConsoleCapture console;
    PoolMgr::Inst().LogOut();
    // The sample taken above is never returned, hence UseCount 1. FreeCount stays 3 because the
    // emptied slot still counts. The line carries the type's name and not "samples".
    EXPECT_EQ(console.Texts(), std::vector<std::string>{"[PerfSample] New FreeCount:3 UseCount:1"});
}

TEST_F(PoolMgrTest, PerfSampleIsMadeOnlyWhileSamplingIsOn) {
    EXPECT_EQ(PerfSample::_Create("off"), nullptr);

    PerfSample::_IsEnable = true;
    PerfSample* sample = PerfSample::_Create("on");
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->IsSample());
    auto& pool = PoolMgr::Inst().GetPool<PerfSample>();
    EXPECT_EQ(pool.InUseCount(), 1);

    sample->Dispose();
    // Dispose both ends the sampling and returns the object to its pool.
    EXPECT_FALSE(sample->IsSample());
    EXPECT_EQ(pool.InUseCount(), 0);
}

}  // namespace

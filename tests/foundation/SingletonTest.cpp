/*
 * Checks the life of singletons, from the first Inst to their removal, and adds small tests for a
 * tick clock and message headers. Inst makes an object on demand and enters it in the registry
 * that CAutoSingleton keeps; DestroyIns removes one object and AutoFree the whole registry. Call
 * counters in the test types show which hooks ran.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/CLogicSingleton.h"
#include "foundation/DTTick.h"
#include "foundation/MsgHeader.h"

namespace {

struct Calls {
    int nPreInit = 0;
    int nPreDestroy = 0;
    int nDeleted = 0;
};

// Each Tag makes a separate type, with its own singleton and its own static counters.
template <class Tag>
struct Counted : CLogicSingleton<Counted<Tag>> {
    static inline Calls calls;
    ~Counted() override { ++calls.nDeleted; }
    void PreInit() override { ++calls.nPreInit; }
    void PreDestroy() override { ++calls.nPreDestroy; }
};

using First = Counted<struct FirstTag>;
using Second = Counted<struct SecondTag>;

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // Must come before the counters are cleared, since freeing leftover singletons runs
        // PreDestroy and the destructors, which count.
        CAutoSingleton::AutoFree();
        First::calls = {};
        Second::calls = {};
    }
};

TEST_F(SingletonTest, InstMakesOneObjectAndRunsPreInitOnce) {
    First& a = First::Inst();
    First& b = First::Inst();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(First::calls.nPreInit, 1);
    EXPECT_EQ(CAutoSingleton::AutoIns(), std::vector<CAutoSingleton*>{&a});
}

TEST_F(SingletonTest, AutoFreeDestroysEverySingleton) {
    First::Inst();
    Second::Inst();
    CAutoSingleton::AutoFree();
    EXPECT_FALSE(First::IsExist());
    EXPECT_FALSE(Second::IsExist());
    EXPECT_TRUE(CAutoSingleton::AutoIns().empty());
    for (const Calls& calls : {First::calls, Second::calls}) {
        EXPECT_EQ(calls.nPreDestroy, 1);
        EXPECT_EQ(calls.nDeleted, 1);
    }
}

TEST_F(SingletonTest, DestroyInsOnAnotherObjectLeavesTheStoredOne) {
    First& stored = First::Inst();
    {
        First other;
        // PreDestroy runs on the object it is called on, which is why the count below is 1, but
        // the stored singleton and its registry entry remain.
        other.DestroyIns();
    }
    EXPECT_TRUE(First::IsExist());
    EXPECT_EQ(&First::Inst(), &stored);
    EXPECT_EQ(First::calls.nPreDestroy, 1);
    EXPECT_EQ(CAutoSingleton::AutoIns().size(), 1u);
}

// A destroyed singleton leaves the registry, so AutoFree never reaches it
// again, and the next Inst makes and registers a new one.
TEST_F(SingletonTest, DestroyInsFreesAndTheNextInstStartsOver) {
    First::Inst().DestroyIns();
    EXPECT_FALSE(First::IsExist());
    EXPECT_EQ(First::calls.nDeleted, 1);
    EXPECT_TRUE(CAutoSingleton::AutoIns().empty());

    First::Inst();
    // Second also leaves the registry, so AutoFree below has just First to free. That brings
    // First's counts to 2.
    Second::Inst().DestroyInsOut();
    EXPECT_EQ(First::calls.nPreInit, 2);
    EXPECT_EQ(CAutoSingleton::AutoIns(), std::vector<CAutoSingleton*>{&First::Inst()});
    CAutoSingleton::AutoFree();
    EXPECT_EQ(First::calls.nPreDestroy, 2);
    EXPECT_EQ(First::calls.nDeleted, 2);
}

TEST(DTTick, TimeIsTheSecondsSinceCreation) {
    std::int64_t now = 5'000'000'000;
    // The source refers to the local variable now, so it has to be unset again before this test
    // returns.
    DTTick::SetTickSource([&] { return now; });
    const DTTick tick;
    EXPECT_FLOAT_EQ(tick.time(), 0.0f);
    // Ten million ticks make a second, so this adds 1.5 seconds.
    now += 15'000'000;
    EXPECT_FLOAT_EQ(tick.time(), 1.5f);
    EXPECT_EQ(tick.TimeText(), "1.50");
    DTTick::SetTickSource(nullptr);

    const DTTick steady;
    EXPECT_GE(steady.time(), 0.0f);
}

TEST(MsgHeader, MessageTypeReadsTheHeaderUnsigned) {
    EXPECT_EQ(MsgCommDef(MsgCommDef::DWTYPE).GetMsgType(), 1001u);
    Msg msg;
    msg.header.dwType = 0xFFFF;
    // The top bit must not be taken as a sign: a signed 16-bit reading of 0xFFFF would be -1.
    EXPECT_EQ(msg.GetMsgType(), 65535u);
    MsgCommonHeader common;
    common.msgFlag = msgflag_compress | msgflag_encrypt;
    EXPECT_EQ(common.msgFlag, 3);
}

}  // namespace

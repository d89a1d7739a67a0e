/*
 * Checks a queue that runs commands strictly in order: the action of a command runs first, then
 * its finishFunc is tested, and the next command starts only when that passes. A wait that
 * outlasts the call becomes a routine on the shared CoroutineRoot, which tests once a frame.
 * Enqueue with true also starts the queue, while false only stores the command until something
 * starts it. Since the routine lives in the root and not in the queue, several tests check that
 * clearing or destroying a queue takes it along.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KorrinFixture.h"
#include "korrin/CoroutineRoot.h"
#include "korrin/QueueCommands.h"
#include "platform/Time.h"

namespace korrintest {
namespace {

using Korrin::Common::Command;
using Korrin::Common::CoroutineRoot;
using Korrin::Common::QueueCommands;

// A command whose action logs "name@frame"; it waits while `passes` fails.
std::shared_ptr<Command> MakeCommand(std::vector<std::string>& log, const std::string& name,
                                     std::function<bool()> passes = nullptr) {
    auto command = std::make_shared<Command>();
    // The log is held by reference and must outlive the command, which may run frames after this
    // call; the name is copied.
    command->cmd = [&log, name](Command&) {
        log.push_back(name + "@" + std::to_string(platform::Time::FrameCount()));
    };
    // Without a finishFunc the command passes as soon as its action has run.
    if (passes) command->finishFunc = [passes](Command&) { return passes(); };
    return command;
}

using QueueCommandsTest = KorrinTest;

// Excute runs "first" and "second" in frame 1, and frames 2 and 3 only test the flag. It is set
// after frame 3, so frame 4 passes "second" and runs "third" at once, without losing a frame.
TEST_F(QueueCommandsTest, ACommandWaitingForAFlagHoldsBackTheOnesAfterIt) {
    std::vector<std::string> log;
    bool flag = false;
    int tests = 0;
    QueueCommands queue;
    queue.Enqueue(MakeCommand(log, "first"), false);
    queue.Enqueue(MakeCommand(log, "second", [&] { ++tests; return flag; }), false);
    queue.Enqueue(MakeCommand(log, "third"), false);
    Frames(1);
    queue.Excute();
    EXPECT_EQ(log, (std::vector<std::string>{"first@1", "second@1"}));
    EXPECT_TRUE(queue.isRunning());
    EXPECT_TRUE(queue.MoveNext());
    Frames(2);
    // Taken as a snapshot because starting the wait can itself test more than once; only the
    // growth per frame is fixed.
    const int testsWhileWaiting = tests;
    EXPECT_EQ(log.size(), 2u);
    flag = true;  // set after frame 3
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first@1", "second@1", "third@4"}));
    EXPECT_EQ(tests, testsWhileWaiting + 1) << "one test a frame";
    EXPECT_FALSE(queue.isRunning());
    EXPECT_FALSE(queue.MoveNext());
    EXPECT_EQ(CoroutineRoot::Instance()->Count(), 0u);
}

// No frame is run in this test: both entries carry frame 0, so commands that pass at once need no
// routine.
TEST_F(QueueCommandsTest, CommandsThatPassAtOnceRunInsideTheCall) {
    std::vector<std::string> log;
    QueueCommands queue;
    queue.Enqueue(MakeCommand(log, "a", [] { return true; }), true);
    queue.Enqueue(MakeCommand(log, "b"), true);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0"}));
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(QueueCommandsTest, ClearStopsTheWaitingRoutineAndHandsTheRestToTheOwner) {
    std::vector<std::string> log;
    int tests = 0;
    QueueCommands queue;
    queue.Enqueue(MakeCommand(log, "waits", [&] { ++tests; return false; }), true);
    queue.Enqueue(MakeCommand(log, "next"), false);
    Frames(1);
    std::size_t handedBack = 0;
    // "waits" has already left the queue when it started, so the owner gets back only "next",
    // which has not run.
    queue.Clear([&](QueueCommands::Queue& rest) { handedBack = rest.size(); });
    const int testsAtClear = tests;
    Frames(3);
    EXPECT_EQ(handedBack, 1u);
    EXPECT_EQ(tests, testsAtClear) << "the waiting command is not tested again";
    EXPECT_EQ(log, (std::vector<std::string>{"waits@0"}));
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(CoroutineRoot::Instance()->Count(), 0u);
}

TEST_F(QueueCommandsTest, ACommandThatPassesOnItsFirstTickKeepsTheQueueInOrder) {
    // "quick" still waits at the queue's own step but passes at the first
    // tick of its routine, so that routine ends inside the call that started
    // it and the queue goes on to "slow" from there.
    std::vector<std::string> log;
    // The first test, in the queue's own step, gives 1 and fails; the second, in the routine's
    // first tick, gives 2 and passes. Both happen inside Excute.
    int quickTests = 0;
    bool slowDone = false;
    QueueCommands queue;
    queue.Enqueue(MakeCommand(log, "quick", [&] { return ++quickTests >= 2; }), false);
    queue.Enqueue(MakeCommand(log, "slow", [&] { return slowDone; }), false);
    queue.Excute();
    ASSERT_EQ(log, (std::vector<std::string>{"quick@0", "slow@0"}));
    // The end of quick's routine must not mark the queue as idle once slow's has started, or
    // "late" would run right away in frame 0.
    EXPECT_TRUE(queue.isRunning()) << "the queue waits on slow's routine";
    queue.Enqueue(MakeCommand(log, "late"), true);
    EXPECT_EQ(log.size(), 2u) << "late waits for slow";
    slowDone = true;
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"quick@0", "slow@0", "late@1"}));
}

TEST_F(QueueCommandsTest, AQueueDestroyedWhileWaitingIsNeverCalledBack) {
    std::vector<std::string> log;
    bool flag = false;
    auto queue = std::make_unique<QueueCommands>();
    queue->Enqueue(MakeCommand(log, "waits", [&] { return flag; }), true);
    queue->Enqueue(MakeCommand(log, "after"), false);
    queue.reset();
    // Set after the queue is gone: a routine still alive would now pass, call into the destroyed
    // queue and run "after".
    flag = true;
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"waits@0"}));
    EXPECT_EQ(CoroutineRoot::Instance()->Count(), 0u);
}

TEST_F(QueueCommandsTest, AQueueThatOutlivedItsRootLeavesTheNextRootsRoutinesAlone) {
    std::vector<std::string> log;
    auto queue = std::make_unique<QueueCommands>();
    queue->Enqueue(MakeCommand(log, "waits", [] { return false; }), true);
    ASSERT_TRUE(queue->isRunning());
    Korrin::Common::Singletons::DestroyAll();
    Frames(1);
    // The next root numbers its routines from zero again, as the old one did.
    auto other = std::make_shared<Command>();
    other->finishFunc = [](Command&) { return false; };
    // This routine can get the very number the old queue still remembers. The queue must neither
    // take it for its own nor stop it when destroyed.
    int id = CoroutineRoot::Instance()->StartCoroutineEx(other);
    EXPECT_FALSE(queue->isRunning()) << "its routine went with its root";
    queue.reset();
    Frames(1);
    EXPECT_TRUE(CoroutineRoot::Instance()->IsCoroutineRunning(id));
    CoroutineRoot::Instance()->StopCoroutine(id, false);
}

// A queue can be queued as a command itself. The inner one is started on its own, and the outer
// one waits until the inner has no work left.
TEST_F(QueueCommandsTest, AQueueIsACommandThatWaitsWhileItHasWork) {
    std::vector<std::string> log;
    bool flag = false;
    auto inner = std::make_shared<QueueCommands>();
    inner->Enqueue(MakeCommand(log, "inner", [&] { return flag; }), true);
    QueueCommands outer;
    outer.Enqueue(inner, false);
    outer.Enqueue(MakeCommand(log, "outer"), true);
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"inner@0"}));
    flag = true;
    Frames(2);
    ASSERT_EQ(log.size(), 2u);
    // Only the start is compared, because the frame depends on which of the two routines the root
    // ticks first.
    EXPECT_EQ(log[1].rfind("outer@", 0), 0u);
}

}  // namespace
}  // namespace korrintest

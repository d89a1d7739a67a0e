/*
 * These tests drive coroutines through CoroutineRoot, a single object that registers a controller
 * under an id for each routine it starts. A routine takes its first step inside the start call and
 * further ones as Frames advances the engine. When a body ends or a stop is carried out, the end
 * callback may run and the controller is unregistered, after which queries by its id answer false.
 * The tests count steps and callbacks against frames to fix that timing, and also cover pausing,
 * the waiting starters, errors, pooled controllers and the destruction of the root.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "KorrinFixture.h"
#include "korrin/CoroutineRoot.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace korrintest {
namespace {

using Korrin::Common::CoroutineController;
using Korrin::Common::CoroutineRoot;
using Korrin::Common::CoroutineState;
using platform::Routine;
using platform::Time;

// Counts its steps; waits a frame after each, forever.
Routine Forever(int* steps) {
    while (true) {
        ++*steps;
        co_yield nullptr;
    }
}

Routine EndsAtOnce(int* steps) {
    ++*steps;
    // Without this statement the function would not be a coroutine at all.
    co_return;
}

class CoroutineRootTest : public KorrinTest {
protected:
    // Instance makes a root when there is none, while Live, used further down, reports null in
    // that case.
    CoroutineRoot& Root() { return *CoroutineRoot::Instance(); }
};

TEST_F(CoroutineRootTest, LivesOnItsOwnSurvivingObjectAndNumbersRoutinesFromZero) {
    CoroutineRoot& root = Root();
    ASSERT_NE(root.GetGameObject(), nullptr);
    EXPECT_EQ(root.GetGameObject()->Name(), "[CoroutineRoot]");
    platform::SceneManager::AddToBuild("Next", [](platform::Scene&) {});
    // The load is carried out during the following frame, so the root is checked after that.
    ASSERT_TRUE(platform::SceneManager::LoadScene("Next"));
    Frames(1);
    ASSERT_EQ(CoroutineRoot::Live(), &root) << "it survives scene loads";
    int steps = 0;
    EXPECT_EQ(root.StartCoroutineEx(Forever(&steps)), 0);
    // The routine ends during the call, yet it uses up id 1, so the next start gets 2.
    EXPECT_EQ(root.StartCoroutineEx(EndsAtOnce(&steps)), 1);
    EXPECT_EQ(root.StartCoroutineEx(Forever(&steps)), 2);
    // The first step ran inside each call.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(root.Count(), 2u);
    EXPECT_TRUE(root.IsCoroutineRunning(0));
    EXPECT_FALSE(root.CoroutineStateEquals(1, CoroutineState::Finished)) << "an ended routine is unregistered";
    // NULL_ID and ids without a controller answer false for whatever state is asked.
    EXPECT_FALSE(root.CoroutineStateEquals(CoroutineRoot::NULL_ID, CoroutineState::Ready));
    EXPECT_FALSE(root.IsCoroutineRunning(99));
}

TEST_F(CoroutineRootTest, FirstTickThatEndsTheBodyRunsTheEndCallbackInsideTheCall) {
    int steps = 0;
    int ended = 0;
    // The third argument asks for a tick before the engine takes over. The body ends in that tick,
    // so the callback runs and the controller is removed before the id is even returned.
    const int id = Root().StartCoroutineEx(EndsAtOnce(&steps), [&] { ++ended; }, true);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Root().IsCoroutineRunning(id));
    // Done needs a registered controller, so it is false here although the body has ended.
    EXPECT_FALSE(Root().IsCoroutineDone(id));
    EXPECT_EQ(Root().GetCoroutineController(id), nullptr);
    EXPECT_EQ(Root().Count(), 0u);
}

TEST_F(CoroutineRootTest, FirstTickThatWaitsHandsTheRoutineToTheEngine) {
    int steps = 0;
    int ended = 0;
    const int id = Root().StartCoroutineEx(Forever(&steps), [&] { ++ended; }, true);
    // Ticked once, then stepped again by the engine routine's first step.
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(Root().IsCoroutineRunning(id));
    // One step a frame brings the count from 2 to 4.
    Frames(2);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(ended, 0);
}

TEST_F(CoroutineRootTest, StopEndsTheRoutineAtItsNextStepWithTheEndCallbackOnlyWhenAsked) {
    for (const bool callEnd : {false, true}) {
        SCOPED_TRACE(callEnd ? "callEnd" : "no callEnd");
        int steps = 0;
        int ended = 0;
        // The body steps once in this call and once in the frame below, so steps is 2 when the
        // stop comes.
        int id = Root().StartCoroutineEx(Forever(&steps), [&] { ++ended; });
        const int started = id;
        Frames(1);
        // A successful stop sets the id passed in to NULL_ID, hence the copy kept in started. The
        // stop only marks the controller as done; the callback and the removal wait for the next
        // step.
        ASSERT_TRUE(Root().StopCoroutine(id, callEnd));
        EXPECT_EQ(id, CoroutineRoot::NULL_ID);
        EXPECT_TRUE(Root().IsCoroutineDone(started)) << "done between the stop and the next step";
        EXPECT_EQ(ended, 0);
        Frames(1);
        EXPECT_EQ(steps, 2) << "the body is not stepped after the stop";
        EXPECT_EQ(ended, callEnd ? 1 : 0);
        EXPECT_FALSE(Root().IsCoroutineDone(started));
        EXPECT_FALSE(Root().StopCoroutine(id, callEnd)) << "NULL_ID";
        int gone = started;
        EXPECT_FALSE(Root().StopCoroutine(gone, callEnd)) << "no longer registered";
        // A refused stop leaves the caller's id as it was.
        EXPECT_EQ(gone, started);
    }
}

TEST_F(CoroutineRootTest, PausedRoutinesWaitUntilResumed) {
    int steps = 0;
    const int id = Root().StartCoroutineEx(Forever(&steps));
    const auto controller = Root().GetCoroutineController(id);
    controller->Pause();
    EXPECT_TRUE(Root().IsCoroutinePaused(id));
    // Three paused frames add no steps to the one made at the start, and they are not caught up
    // after the resume.
    Frames(3);
    EXPECT_EQ(steps, 1);
    controller->Resume();
    EXPECT_TRUE(Root().IsCoroutineRunning(id));
    Frames(2);
    EXPECT_EQ(steps, 3) << "one step in each frame after the resume";
}

TEST_F(CoroutineRootTest, TheStartersRunTheirCallWhenTheirWaitIsOver) {
    // Each case wraps one starter in the same signature, so a single loop can time them. The flag
    // is there for the predicate case, and the others ignore it.
    struct Case {
        const char* name;
        std::function<void(CoroutineRoot&, std::function<void()> call, bool& flag)> start;
        float timeScale;
        int setFlagBeforeFrame;  // 0: never
        int callFrame;           // frames run before the call, -1: never within 8 frames
    };
    // The clock moves 0.25 s before each frame.
    const Case cases[] = {
        {"wait 0 frames: at once", [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitFrames(0, call); },
         1.f, 0, 0},
        {"wait 2 frames: after two ends of frame",
         [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitFrames(2, call); }, 1.f, 0, 2},
        {"wait 1 s scaled", [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitTime(1.f, call, false); },
         1.f, 0, 4},
        {"wait 1 s scaled while paused",
         [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitTime(1.f, call, false); }, 0.f, 0, -1},
        {"wait 1 s of real time while paused",
         [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitTime(1.f, call, true); }, 0.f, 0, 4},
        {"predicate: the frame it holds",
         [](CoroutineRoot& r, auto call, bool& flag) { r.StartCoroutineWaitPredicate([&flag] { return flag; }, call); },
         1.f, 3, 3},
        {"no predicate: at once",
         [](CoroutineRoot& r, auto call, bool&) { r.StartCoroutineWaitPredicate(nullptr, call); }, 1.f, 0, 0},
        {"yield an instruction",
         [](CoroutineRoot& r, auto call, bool&) {
             // Half a second at 0.25 s a frame is two frames. The callback gets the instruction
             // back, and testing it shows it was passed on.
             r.StartCoroutineYield(platform::WaitForSeconds{0.5f}, [call](const auto& yield) {
                 if (yield) call();
             });
         },
         1.f, 0, 2},
        {"no instruction: at once",
         [](CoroutineRoot& r, auto call, bool&) {
             // Without an instruction there is nothing to wait for; the callback runs inside the
             // call with an empty value.
             r.StartCoroutineYield(std::nullopt, [call](const auto& yield) {
                 if (!yield) call();
             });
         },
         1.f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Time::SetTimeScale(c.timeScale);
        bool flag = false;
        int calledAfter = -1;
        int frames = 0;
        // The call notes how many frames have been started, so 0 means it ran inside the starter
        // itself.
        c.start(Root(), [&] { calledAfter = frames; }, flag);
        // The loop ends at the first call, or after 8 frames for the case that is never called.
        for (; frames < 8 && calledAfter < 0;) {
            // The flag is raised just before the frame is run, so with 3 the predicate first holds
            // in the third frame.
            if (frames + 1 == c.setFlagBeforeFrame) flag = true;
            ++frames;
            Frames(1);
        }
        EXPECT_EQ(calledAfter, c.callFrame);
        // A finished wait unregisters itself; the scaled wait with time stopped is still
        // registered.
        EXPECT_EQ(Root().Count(), c.callFrame < 0 ? 1u : 0u);
        // A leftover routine holds references to this round's locals, so it is removed before they
        // go out of scope. Ids are tried upwards from 0 until none is left.
        int leftover = 0;
        while (Root().Count() > 0) Root().RemoveCoroutineController(leftover++);
    }
}

TEST_F(CoroutineRootTest, AsyncOperationStarterWaitsForTheOperation) {
    // The using declaration makes Complete public, so the test can finish the operation itself.
    class Operation final : public platform::AsyncOperation {
    public:
        using AsyncOperation::Complete;
    };
    const auto operation = std::make_shared<Operation>();
    std::shared_ptr<platform::AsyncOperation> seen;
    Root().StartCoroutineAsyncOperation(operation, [&](const auto& done) { seen = done; });
    Frames(2);
    EXPECT_EQ(seen, nullptr);
    operation->Complete();
    // Completion is noticed at the routine's next step, not inside Complete.
    Frames(1);
    EXPECT_EQ(seen, operation);
}

TEST_F(CoroutineRootTest, RepeatCallsAfterEachIntervalAndEndsWithTheRemainingTime) {
    struct Case {
        const char* name;
        double frame;
        bool unscaled;
        float timeScale;
    };
    // With 0.125 s frames the calls come at 0.25, 0.5 and 0.75 s and the end at 1 s. With 0.1 s
    // frames an interval is first reached after three frames, so they come near 0.3, 0.6 and 0.9 s
    // before the end.
    const Case cases[] = {
        {"0.1 s frames", 0.1, false, 1.f},
        {"0.125 s frames", 0.125, false, 1.f},
        {"unscaled while the game is paused", 0.125, true, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Time::SetTimeScale(c.timeScale);
        // Two frames of this length pass first, so the clock already moves in such steps when the
        // routine starts.
        Frames(2, c.frame);
        struct Call {
            float elapsed, remaining;
            bool ended;
        };
        std::vector<Call> calls;
        Root().StartCoroutineRepeat(1.f, 0.25f, [&](float e, float r, bool end) { calls.push_back({e, r, end}); },
                                    c.unscaled);
        // Twenty frames are at least 2 s, well past the 1 s duration, so an extra call after the
        // end would be caught.
        Frames(20, c.frame);
        ASSERT_FALSE(calls.empty());
        ASSERT_TRUE(calls.back().ended);
        EXPECT_LE(calls.back().remaining, 0.f);
        // The end is noticed on a frame, so the time can overrun, but by less than one frame.
        EXPECT_GT(calls.back().remaining, -static_cast<float>(c.frame));
        // The closing call passes the remaining time in both arguments, so its first one is not
        // the elapsed time.
        EXPECT_EQ(calls.back().elapsed, calls.back().remaining);
        ASSERT_EQ(calls.size(), 4u) << "three intervals of at least 0.25 s, then the end";
        float last = 0.f;
        // The last entry is the closing call, which follows other rules, so the loop stops before
        // it.
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_FALSE(calls[i].ended);
            // The gap is measured from the previous call: a late call delays the next one rather
            // than shortening its interval. The small tolerance covers float rounding.
            EXPECT_GE(calls[i].elapsed - last, 0.25f - 1e-6f);
            EXPECT_NEAR(calls[i].elapsed + calls[i].remaining, 1.f, 1e-5f);
            last = calls[i].elapsed;
        }
        EXPECT_EQ(Root().Count(), 0u);
    }
}

TEST_F(CoroutineRootTest, AnErrorInABodyLeavesItsControllerRegisteredAndUnfinished) {
    int ended = 0;
    // The lambda captures nothing, since captures would live in the lambda object and not in the
    // coroutine's own frame.
    auto failing = []() -> Routine {
        co_yield nullptr;
        throw std::runtime_error("body failed");
    };
    const int id = Root().StartCoroutineEx(failing(), [&] { ++ended; });
    // The start call ran up to the yield, so the throw comes in a later frame. It ends up in the
    // log and does not come out of Frames.
    Frames(2);
    EXPECT_TRUE(m_log.Has(platform::LogType::Exception, "body failed"));
    EXPECT_EQ(ended, 0);
    ASSERT_NE(Root().GetCoroutineController(id), nullptr);
    // The normal ending is skipped by the error: no callback runs, and the id stays registered as
    // running.
    EXPECT_TRUE(Root().IsCoroutineRunning(id));
}

TEST_F(CoroutineRootTest, AControllerHandedBackIsNeverSteppedByItsEarlierRoutine) {
    int firstSteps = 0;
    int secondSteps = 0;
    const int first = Root().StartCoroutineEx(Forever(&firstSteps));
    const std::shared_ptr<CoroutineController> controller = Root().GetCoroutineController(first);
    // Removing the controller returns it to the pool even though the test still holds a pointer to
    // it, and the first routine has not ended yet.
    Root().RemoveCoroutineController(first);
    const int second = Root().StartCoroutineEx(Forever(&secondSteps));
    ASSERT_EQ(Root().GetCoroutineController(second), controller) << "the pool hands the controller out again";
    Frames(3);
    EXPECT_EQ(firstSteps, 1);
    // One step at the start and three frames make 4; a step by the first routine would raise the
    // count further.
    EXPECT_EQ(secondSteps, 4) << "one step a frame, by its own routine only";
}

TEST_F(CoroutineRootTest, AControllerKeptPastItsRootNeverCallsIntoIt) {
    int steps = 0;
    int ended = 0;
    const int id = Root().StartCoroutineEx(Forever(&steps), [&] { ++ended; });
    // The shared pointer keeps the controller alive after the root that registered it is gone.
    const std::shared_ptr<CoroutineController> controller = Root().GetCoroutineController(id);
    CoroutineRoot::Destroy();
    Frames(1);  // the root is freed at the end of the frame
    EXPECT_EQ(CoroutineRoot::Live(), nullptr);
    EXPECT_EQ(steps, 1) << "its routines stopped with it";
    // Stop only requests the end; the tick below carries it out and runs the callback, with no
    // root left to unregister from.
    controller->Stop(true);
    EXPECT_EQ(controller->TickOnce(), CoroutineState::Finished);
    EXPECT_EQ(ended, 1);
    // A new root starts its ids again.
    EXPECT_EQ(Root().StartCoroutineEx(Forever(&steps)), 0);
}

}  // namespace
}  // namespace korrintest

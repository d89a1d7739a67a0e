/*
 * Drives coroutines frame by frame and checks when they resume, what ends them and what happens to
 * those waiting on them. Routines start on a Host component, run at once to their first co_yield,
 * and go on when a later frame finds the wait over. They report through counters and frame numbers
 * owned by the test, so the expected values follow from the number of frames run. Later tests tie
 * a routine to the lifetime of an owner other than the component that runs it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <stdexcept>
#include <type_traits>

#include "PlayerFixture.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace platform::test {
namespace {

// Routines are handed over by move, both to StartCoroutine and to a parent that yields them.
static_assert(!std::is_copy_constructible_v<Routine> && std::is_move_constructible_v<Routine>);

// Runs a callback in its first Update and counts LateUpdates, so a resume can
// tell where in the frame it happened.
class Host : public Component {
public:
    std::function<void(Host&)> m_onFirstUpdate;
    int m_nLateUpdates = 0;

protected:
    void Update() override {
        // The exchange empties the member before the call, so the callback runs once, and it stays
        // alive as a temporary until the call returns.
        if (m_onFirstUpdate) std::exchange(m_onFirstUpdate, nullptr)(*this);
    }
    void LateUpdate() override { ++m_nLateUpdates; }
};

// A resume before LateUpdate of frame n sees n - 1 late updates; one at the end of that frame sees
// n.
struct Resume {
    int frame = 0;  // 0: never resumed
    int lateUpdates = 0;
};

// The wait is a by-value parameter, so it is kept in the coroutine's own frame. Host and out are
// plain pointers and must still be valid at the resume.
Routine ResumeAfter(WaitInstruction wait, const Host* host, Resume* out) {
    co_yield std::move(wait);
    *out = {Time::FrameCount(), host->m_nLateUpdates};
}

// Started in frame 1, it records 2 and 3 and ends in frame 3.
Routine TwoFrames(std::vector<int>* frames) {
    co_yield nullptr;
    frames->push_back(Time::FrameCount());
    co_yield nullptr;
    frames->push_back(Time::FrameCount());
}

// The using-declarations make both calls public, so a test can play the part of the engine and
// finish the operation itself.
class Operation final : public AsyncOperation {
public:
    using AsyncOperation::Complete;
    using AsyncOperation::SetProgress;
};

struct Context {
    bool flag = false;
    std::shared_ptr<Operation> operation = std::make_shared<Operation>();
    std::vector<int> innerFrames;
};

TEST(RoutineWaits, EachWaitResumesOnTheFirstFrameItIsOver) {
    struct Case {
        const char* name;
        // Called inside the host's first Update, so a deadline is counted from frame 1.
        std::function<WaitInstruction(Context&, Host&)> wait;
        // Runs after the clock has moved and before the frame, so a condition set for frame n is
        // already seen in frame n.
        std::function<void(Context&, int frame)> beforeFrame;
        // A scaled second yielded in frame 1 needs four more frames at scale 1 and ends in frame
        // 5. At scale 2 a frame is worth 0.5 s, so two more are enough and it ends in frame 3. At
        // scale 0 it does not end.
        float timeScale;
        Resume expected;
    };
    // The routine yields in Update of frame 1; the clock moves 0.25 s before
    // each frame, so frame n starts n * 0.25 s after the player.
    const Case cases[] = {
        {"next frame, before LateUpdate", [](Context&, Host&) { return WaitForNextFrame{}; }, nullptr, 1.f, {2, 1}},
        {"end of the same frame, after LateUpdate", [](Context&, Host&) { return WaitForEndOfFrame{}; }, nullptr,
         1.f, {1, 1}},
        {"seconds: first frame at or past the deadline", [](Context&, Host&) { return WaitForSeconds{1.f}; },
         nullptr, 1.f, {5, 4}},
        {"seconds at double speed", [](Context&, Host&) { return WaitForSeconds{1.f}; }, nullptr, 2.f, {3, 2}},
        {"seconds never pass while paused", [](Context&, Host&) { return WaitForSeconds{1.f}; }, nullptr, 0.f,
         {0, 0}},
        {"zero seconds still wait a frame", [](Context&, Host&) { return WaitForSeconds{0.f}; }, nullptr, 1.f,
         {2, 1}},
        {"real seconds ignore the pause", [](Context&, Host&) { return WaitForSecondsRealtime{1.f}; }, nullptr, 0.f,
         {5, 4}},
        {"until", [](Context& c, Host&) { return WaitUntil{[&c] { return c.flag; }}; },
         [](Context& c, int frame) { c.flag = frame >= 3; }, 1.f, {3, 2}},
        {"while", [](Context& c, Host&) { return WaitWhile{[&c] { return !c.flag; }}; },
         [](Context& c, int frame) { c.flag = frame >= 4; }, 1.f, {4, 3}},
        {"asynchronous operation", [](Context& c, Host&) { return std::shared_ptr<AsyncOperation>(c.operation); },
         [](Context& c, int frame) {
             // Completed just before frame 3 runs, so the waiting routine goes on in that same
             // frame.
             if (frame == 3) c.operation->Complete();
         },
         1.f, {3, 2}},
        {"nested routine resumes its parent the moment it ends",
         [](Context& c, Host&) {
             return std::shared_ptr<IEnumerator>(std::make_shared<Routine>(TwoFrames(&c.innerFrames)));
         },
         nullptr, 1.f, {3, 2}},
        {"started routine", [](Context& c, Host& h) { return h.StartCoroutine(TwoFrames(&c.innerFrames)); }, nullptr,
         1.f, {3, 2}},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<ManualClock>();
        // The player takes ownership of the clock, so this raw pointer is valid only as long as
        // the player is.
        ManualClock* clock = owned.get();
        // A new player per case starts the frame count again, which lets the table give frame
        // numbers counted from 1.
        Player player(std::move(owned));
        Context context;
        Resume resumed;
        auto* host = GameObject::Create("host")->AddComponent<Host>();
        host->m_onFirstUpdate = [&](Host& h) { h.StartCoroutine(ResumeAfter(c.wait(context, h), &h, &resumed)); };
        Time::SetTimeScale(c.timeScale);
        // The latest resume expected is in frame 5. Eight frames leave some slack and still end
        // the loop for the paused case, whose frame stays 0.
        for (int frame = 1; frame <= 8 && resumed.frame == 0; ++frame) {
            clock->Advance(0.25);
            if (c.beforeFrame) c.beforeFrame(context, frame);
            player.RunFrame();
        }
        EXPECT_EQ(resumed.frame, c.expected.frame);
        EXPECT_EQ(resumed.lateUpdates, c.expected.lateUpdates);
        // Only the two cases that run TwoFrames fill this; there the inner routine must have used
        // frames 2 and 3 before its parent went on.
        if (!context.innerFrames.empty()) {
            EXPECT_EQ(context.innerFrames, (std::vector<int>{2, 3}));
        }
    }
}

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(what); }

// Counts once when started and once per frame after that, so n frames leave the count at 1 + n.
Routine Counter(int* count) {
    for (;;) {
        ++*count;
        co_yield nullptr;
    }
}

Routine FailsAfterAFrame(int* reached) {
    co_yield nullptr;
    Fail("routine failed");
    ++*reached;
}

Routine FailsAtOnce() {
    Fail("failed before the first wait");
    // Not reached, but the co_yield is what makes this function a coroutine. Without it the
    // exception would leave the call to FailsAtOnce itself, before StartCoroutine got a routine to
    // run.
    co_yield nullptr;
}

// The child's exception must not let the parent continue, so reached has to stay 0.
Routine WaitsOnFailingChild(int* reached) {
    co_yield FailsAfterAFrame(reached);
    ++*reached;
}

// Takes the address of the handle because the body begins inside StartCoroutine, before there is a
// handle to pass. It may be read only after the first wait.
Routine StopsItself(Component* owner, const Coroutine* self, int* count) {
    ++*count;
    co_yield nullptr;
    owner->StopCoroutine(*self);
    ++*count;  // runs on to the next wait, then no further
    co_yield nullptr;
    ++*count;
}

Routine DestroysItsObject(Component* owner, int* count) {
    ++*count;
    co_yield nullptr;
    // Destroy does not cut the routine off here: it runs on to the next co_yield and is not
    // resumed from there.
    Object::Destroy(owner->GetGameObject());
    co_yield nullptr;
    ++*count;
}

// A hand-written enumerator that waits one frame `frames` times.
class Countdown final : public IEnumerator {
public:
    Countdown(int frames, int* ticks) : m_nLeft(frames), m_ticks(ticks) {}
    bool MoveNext() override {
        // Ticks count calls, not waits. With two frames left the calls return true, true, false,
        // which makes three ticks.
        ++*m_ticks;
        return m_nLeft-- > 0;
    }
    const WaitInstruction& Current() const override { return m_current; }

private:
    int m_nLeft;
    int* m_ticks;
    WaitInstruction m_current = WaitForNextFrame{};
};

class RoutineTest : public PlayerTest {
protected:
    // This initializer runs after the PlayerTest base has been constructed. The host gets no
    // callback here, so its Update does nothing.
    Host* m_host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAtOnce) {
    int count = 0;
    const Coroutine routine = m_host->StartCoroutine(Counter(&count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(routine.IsRunning());
    Frames(2);
    EXPECT_EQ(count, 3);
}

TEST_F(RoutineTest, ExceptionsAreLoggedAndStopOnlyTheirRoutine) {
    int count = 0, reached = 0;
    m_host->StartCoroutine(Counter(&count));
    const Coroutine failing = m_host->StartCoroutine(FailsAfterAFrame(&reached));
    const Coroutine parent = m_host->StartCoroutine(WaitsOnFailingChild(&reached));
    const Coroutine atOnce = m_host->StartCoroutine(FailsAtOnce());
    EXPECT_FALSE(atOnce.IsRunning());
    EXPECT_EQ(m_log.Count(LogType::Exception), 1);

    // The counter goes from 1 to 4. The two delayed failures add one log entry each to the one
    // from the start: a child's exception is logged once, not again for its parent.
    Frames(3);
    EXPECT_FALSE(failing.IsRunning());
    EXPECT_FALSE(parent.IsRunning());  // a failing nested routine ends its parent too
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(m_log.Count(LogType::Exception), 3);
    EXPECT_TRUE(m_log.Has(LogType::Exception, "routine failed"));
}

TEST_F(RoutineTest, StoppedRoutinesDoNotResume) {
    int a = 0, b = 0, self = 0;
    const Coroutine first = m_host->StartCoroutine(Counter(&a));
    m_host->StartCoroutine(Counter(&b));
    Coroutine selfHandle;
    // The assignment happens after the routine has reached its first wait, a frame before it reads
    // the handle.
    selfHandle = m_host->StartCoroutine(StopsItself(m_host, &selfHandle, &self));
    Frames(1);
    m_host->StopCoroutine(first);
    EXPECT_FALSE(first.IsRunning());
    // Counter a stops at 2, from its start and one frame. Counter b has its start and three
    // frames, so 4. The self-stopping routine reached 2 in frame 1 and stays there.
    Frames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(self, 2);

    m_host->StopAllCoroutines();
    Frames(1);
    EXPECT_EQ(b, 4);
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutines) {
    int count = 0;
    GameObject* object = m_host->GetGameObject();
    const Coroutine routine = m_host->StartCoroutine(Counter(&count));
    object->SetActive(false);
    EXPECT_FALSE(routine.IsRunning());
    // A start on an inactive object gives back a handle that is not running, and the body is not
    // entered, so count stays at 1.
    EXPECT_FALSE(m_host->StartCoroutine(Counter(&count)).IsRunning());
    EXPECT_TRUE(m_log.Has(LogType::Error, "Coroutine couldn't be started because the game object 'host' is inactive!"));
    // Activating the object again does not revive the routine that was stopped.
    object->SetActive(true);
    Frames(2);
    EXPECT_EQ(count, 1);

    int destroying = 0;
    const Coroutine doomed = m_host->StartCoroutine(DestroysItsObject(m_host, &destroying));
    // The object and m_host are gone after the frames below, so the check goes through a weak
    // reference and m_host must not be used again.
    const auto weakObject = WeakRef(object);
    Frames(3);
    EXPECT_TRUE(weakObject.expired());
    EXPECT_FALSE(doomed.IsRunning());
    EXPECT_EQ(destroying, 1);
}

Routine StartsAnotherAtEndOfFrame(Host* other, Resume* out) {
    co_yield WaitForEndOfFrame{};
    other->StartCoroutine(ResumeAfter(WaitForEndOfFrame{}, other, out));
}

// The second wait is yielded while frame 1 is handling its end-of-frame waits, on a host that is
// still to be visited. Resuming it in the same pass would record frame 1 instead of 2.
TEST_F(RoutineTest, EndOfFrameWaitYieldedAtEndOfFrameWaitsForTheNextFrame) {
    auto* later = GameObject::Create("later")->AddComponent<Host>();  // walked after m_host
    Resume resumed;
    m_host->StartCoroutine(StartsAnotherAtEndOfFrame(later, &resumed));
    Frames(2);
    EXPECT_EQ(resumed.frame, 2);
}

TEST_F(RoutineTest, HandWrittenEnumeratorsRunLikeRoutines) {
    int ticks = 0;
    const Coroutine routine = m_host->StartCoroutine(std::make_unique<Countdown>(2, &ticks));
    EXPECT_EQ(ticks, 1);
    Frames(2);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(routine.IsRunning());
}

// Each yield in its plain form, without spelling out the WaitInstruction.
Routine YieldsEveryForm(std::shared_ptr<Operation> operation, int* ticks, std::vector<int>* frames, int* steps) {
    co_yield nullptr;
    ++*steps;
    co_yield operation;
    ++*steps;
    // The countdown's first MoveNext runs as soon as it is yielded and its second, a frame later,
    // returns false. That is one frame of waiting and two ticks.
    co_yield std::make_unique<Countdown>(1, ticks);
    ++*steps;
    co_yield TwoFrames(frames);
    ++*steps;
}

TEST_F(RoutineTest, YieldsTakeTheirPlainForms) {
    auto operation = std::make_shared<Operation>();
    int ticks = 0, steps = 0;
    std::vector<int> frames;
    const Coroutine routine = m_host->StartCoroutine(YieldsEveryForm(operation, &ticks, &frames, &steps));
    Frames(2);
    EXPECT_EQ(steps, 1);  // waiting for the operation
    operation->Complete();
    Frames(1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(ticks, 1);  // the enumerator started at once
    // Frame 4 ends the countdown and starts TwoFrames, which records frames 5 and 6. Its end in
    // frame 6 also carries the parent through its last step.
    Frames(3);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(frames, (std::vector<int>{5, 6}));
    EXPECT_FALSE(routine.IsRunning());
}

// A component whose member routines run on another component's runner. Each
// resume touches the owner, so a resume after it was freed is a use after free.
class Owner final : public Component {
public:
    // The coroutine holds a plain this pointer, which does not keep the owner alive. Whoever
    // starts it on another component has to pass the owner's token.
    Routine Ticks(int* resumes) {
        for (;;) {
            ++m_nTicks;
            ++*resumes;
            co_yield nullptr;
        }
    }
    Routine WaitsOnTicks(int* resumes) {
        ++*resumes;
        co_yield Ticks(resumes);
        ++m_nTicks;
        ++*resumes;
    }
    Routine AsksEachFrame(int* resumes) {
        // The predicate returns false each time, so the routine stays in this wait and resumes
        // counts how often the predicate was asked.
        WaitUntil wait{[this, resumes] {
            ++m_nTicks;
            ++*resumes;
            return false;
        }};
        co_yield wait;
        ++m_nTicks;
    }

    int m_nTicks = 0;
};

TEST_F(RoutineTest, RoutinesOfAGoneOwnerAreDroppedWithoutResuming) {
    // Each kind of wait is paired with each way of ending the owner, because a dropped routine can
    // be suspended in a frame wait, a nested routine or a predicate.
    struct Kind {
        const char* name;
        Routine (Owner::*routine)(int*);
    };
    struct End {
        const char* name;
        std::function<void(Owner*)> end;
    };
    const Kind kinds[] = {
        {"waiting a frame", &Owner::Ticks},
        {"in a nested routine", &Owner::WaitsOnTicks},
        {"on a predicate", &Owner::AsksEachFrame},
    };
    const End ends[] = {
        {"component destroyed", [](Owner* owner) { Object::Destroy(owner); }},
        {"game object destroyed", [](Owner* owner) { Object::Destroy(owner->GetGameObject()); }},
        {"freed before the next frame",
         [](Owner* owner) {
             Object::Destroy(owner->GetGameObject());
             // Frees the marked objects right away, so the next frame finds the owner's memory
             // already released.
             Object::DestroyMarked();
         }},
    };
    int hostTicks = 0;
    m_host->StartCoroutine(Counter(&hostTicks));
    for (const auto& kind : kinds) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(kind.name) + ", " + end.name);
            auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
            int resumes = 0;
            // The host runs the routine, but the token ties it to the owner, whose end must stop
            // it while the host lives on.
            const Coroutine routine = m_host->StartCoroutine((owner->*kind.routine)(&resumes), owner->Token());
            Frames(2);
            ASSERT_TRUE(routine.IsRunning());
            const int before = resumes;
            end.end(owner);
            // The handle reads as ended before another frame runs, even where the owner is only
            // marked for destruction.
            EXPECT_FALSE(routine.IsRunning());
            Frames(3);
            EXPECT_EQ(resumes, before);
        }
    }
    // Three kinds times three ends make nine rounds of 2 + 3 frames, plus the count from the
    // start: 46.
    EXPECT_EQ(hostTicks, 1 + 5 * 9);  // the runner's own routine went on throughout
}

Routine WaitsFor(Coroutine other, int* resumed) {
    co_yield other;
    *resumed = Time::FrameCount();
}

TEST_F(RoutineTest, OwnerTokensDecideWhetherARoutineStartsAndWhenItsWaitersGoOn) {
    int resumes = 0;
    auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
    // Copied while the owner exists, so it can still be passed to StartCoroutine once the owner is
    // gone.
    const LifetimeToken ownerToken = owner->Token();
    Lifetime life;
    const Coroutine ofOwner = m_host->StartCoroutine(owner->Ticks(&resumes), ownerToken);
    const Coroutine ofLife = m_host->StartCoroutine(Counter(&resumes), life.Token());
    int waiterResumed = 0;
    m_host->StartCoroutine(WaitsFor(ofOwner, &waiterResumed));
    EXPECT_EQ(resumes, 2);

    life.End();  // any owner with a Lifetime, not only engine objects
    Object::Destroy(owner);
    Frames(2);
    EXPECT_FALSE(ofLife.IsRunning());
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(waiterResumed, 1);  // the dropped routine reads as ended at once

    const Coroutine late = m_host->StartCoroutine(Counter(&resumes), ownerToken);
    // A default token, tied to no owner, is treated like that of a gone one.
    const Coroutine unowned = m_host->StartCoroutine(Counter(&resumes), LifetimeToken{});
    EXPECT_FALSE(late.IsRunning());
    EXPECT_FALSE(unowned.IsRunning());
    EXPECT_EQ(resumes, 2);  // a gone owner's routine never begins
}

TEST(AsyncOperation, CompletionHandlersRunOnceAndLateOnesAtOnce) {
    Operation operation;
    int calls = 0;
    // Adding 100 would reveal a handler that ran before the operation counted as done.
    operation.AddCompleted([&](AsyncOperation& done) { calls += done.IsDone() ? 1 : 100; });
    // Progress is capped at 1, and reaching it does not complete the operation; that takes
    // Complete, whose second call has no effect.
    operation.SetProgress(2.f);
    EXPECT_FLOAT_EQ(operation.Progress(), 1.f);
    EXPECT_FALSE(operation.IsDone());
    operation.Complete();
    operation.Complete();
    EXPECT_EQ(calls, 1);
    operation.AddCompleted([&](AsyncOperation&) { ++calls; });
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace platform::test

#pragma once
// Routines as the engine runs them: the IEnumerator a routine implements, the
// wait instructions it yields, asynchronous operations it can wait for, the
// Coroutine handle StartCoroutine returns, and the per-component runner that
// resumes routines each frame. Routines are written as C++ coroutines with
// platform::Routine (Routine.h); hand-written enumerators implement
// IEnumerator directly.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "platform/Event.h"
#include "platform/Lifetime.h"

namespace platform {

class IEnumerator;

// Wait one frame (what `co_yield nullptr` means).
struct WaitForNextFrame {};
// Wait until the end of the current frame, after every Update and LateUpdate.
struct WaitForEndOfFrame {};
// Wait `seconds` of scaled time (stops while the time scale is 0).
struct WaitForSeconds {
    float seconds = 0.f;
};
// Wait `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds = 0.f;
};
// Wait until the predicate returns true; checked once per frame.
struct WaitUntil {
    std::function<bool()> predicate;
};
// Wait while the predicate returns true; checked once per frame.
struct WaitWhile {
    std::function<bool()> predicate;
};

// An operation that finishes later; routines may yield it to wait until it
// is done. Progress and completion change on the main thread only.
class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return m_bDone; }
    // 0 to 1; 1 once done.
    float Progress() const { return m_fProgress; }

    // `handler` runs once when the operation completes, at once if it already has.
    void AddCompleted(std::function<void(AsyncOperation&)> handler);

protected:
    void SetProgress(float progress);
    // Marks the operation done and runs the completion handlers; later calls do nothing.
    void Complete();

private:
    bool m_bDone = false;
    float m_fProgress = 0.f;
    Event<AsyncOperation&> m_completed;
};

namespace detail {
struct RoutineTask;
}

// Handle of a started routine. It reads as not running once the routine
// finished, failed or was stopped, or its component or owner is gone. A routine that
// yields it resumes in the first frame pass that finds it not running.
class Coroutine {
public:
    Coroutine() = default;
    bool IsRunning() const;

private:
    friend class CoroutineRunner;
    explicit Coroutine(std::weak_ptr<detail::RoutineTask> task) : m_task(std::move(task)) {}
    std::weak_ptr<detail::RoutineTask> m_task;
};

// What a routine waits for. A yielded enumerator is a nested routine: it
// starts at once and its parent resumes the moment it ends. A null operation
// or enumerator waits one frame.
using WaitInstruction = std::variant<WaitForNextFrame, WaitForEndOfFrame, WaitForSeconds, WaitForSecondsRealtime,
                                     WaitUntil, WaitWhile, std::shared_ptr<AsyncOperation>,
                                     std::shared_ptr<IEnumerator>, Coroutine>;

class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    // Runs the routine to its next wait; false once it has ended. May throw
    // what the routine threw.
    virtual bool MoveNext() = 0;
    // The wait the last MoveNext stopped at.
    virtual const WaitInstruction& Current() const = 0;
};

// The routines of one component. Waits are tested from the frame after the
// one they were yielded in (end of frame: the next end-of-frame pass), so a
// routine resumes at most once per pass. Exceptions stop the routine and are
// logged at this boundary.
//
// Each routine carries the lifetime token of its owner, the object whose
// member it is (a routine stops with the object that started it). Once the
// owner is gone the routine, nested routines included, is dropped without
// resuming again and without testing its wait.
class CoroutineRunner {
public:
    enum class Pass { Frame, EndOfFrame };

    CoroutineRunner();
    CoroutineRunner(const CoroutineRunner&) = delete;
    CoroutineRunner& operator=(const CoroutineRunner&) = delete;
    ~CoroutineRunner();

    // Runs `routine` to its first wait now, then keeps it until it ends or
    // `owner` is gone. Nothing starts for an owner that is already gone.
    Coroutine Start(std::shared_ptr<IEnumerator> routine, LifetimeToken owner);
    // Stops a routine of this runner; other handles are ignored.
    void Stop(const Coroutine& routine);
    void StopAll();
    std::size_t Count() const { return m_tasks.size(); }

    // Resumes the routines whose wait is over. The player opens each frame's
    // end-of-frame pass with BeginEndOfFramePass before resuming any runner.
    void Resume(Pass pass);
    static void BeginEndOfFramePass();

private:
    std::vector<std::shared_ptr<detail::RoutineTask>> m_tasks;
};

}  // namespace platform

#pragma once
// CoroutineController: the state of one routine that CoroutineRoot runs: its
// body (an enumerator whose steps yield wait instructions), its end callback
// and the housekeeping callback that hands it back to the root's pool. The
// root drives it with Start() as an engine routine, or ticks it once at
// once with TickOnce(). Main thread only.
//
//   Ready --first step--> Running <-Pause/Resume-> Paused
//   Running/Paused --body ends, or Stop--> Finished --Call--> unregistered
//
// A controller is pooled: Start() ends quietly once the controller was
// handed back (its id changed), so a pooled-and-reused controller is never
// stepped by a routine of its earlier life.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Coroutine.h"
#include "platform/Routine.h"

namespace Korrin::Common {

enum class CoroutineState { Ready = 0, Running = 1, Paused = 2, Finished = 3 };

class CoroutineController : public std::enable_shared_from_this<CoroutineController> {
public:
    using CallBack = std::function<void()>;
    using DoneCall = std::function<void(CoroutineController&)>;

    CoroutineController() = default;
    CoroutineController(std::shared_ptr<platform::IEnumerator> enumerator, CallBack callBack);

    // A fresh body and end callback, state Ready, the flags at their defaults.
    void Reset(std::shared_ptr<platform::IEnumerator> enumerator, CallBack callBack);
    void SetDoneCall(DoneCall doneCall) { _doneCall = std::move(doneCall); }
    // Back to a new controller's values (id -1, Ready, no body or callbacks).
    void Clear();

    // With `runCallBack`, the end callback (dropped first when onceCall);
    // then the housekeeping callback, dropped first, with this controller.
    void Call(bool runCallBack);

    // The engine routine that steps the body (see the class comment); hand
    // it to a component's StartCoroutine.
    platform::Routine Start();
    // A Running or Paused routine becomes Finished; it ends at its next
    // step, running the end callback only when `callEnd`.
    void Stop(bool callEnd);
    void Pause();
    void Resume();
    void ReStart() { state = CoroutineState::Ready; }
    // Steps the body once now; when that ends it, Call(true). The state after.
    CoroutineState TickOnce();

    bool isDone() const { return state == CoroutineState::Finished; }
    bool isRunning() const { return state == CoroutineState::Running; }
    bool isPaused() const { return state == CoroutineState::Paused; }
    // Setting true forces that state; false changes nothing.
    void isDone(bool value) { Force(value, CoroutineState::Finished); }
    void isRunning(bool value) { Force(value, CoroutineState::Running); }
    void isPaused(bool value) { Force(value, CoroutineState::Paused); }

    std::int32_t id = -1;
    bool callEndWithBrake = false;
    bool onceCall = true;
    std::shared_ptr<platform::IEnumerator> _enumerator;
    CallBack _callBack;
    DoneCall _doneCall;
    CoroutineState state = CoroutineState::Ready;

private:
    static platform::Routine Run(std::shared_ptr<CoroutineController> self);
    void Force(bool value, CoroutineState forced) {
        if (value) state = forced;
    }
};

}  // namespace Korrin::Common

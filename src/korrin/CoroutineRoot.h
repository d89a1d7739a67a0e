#pragma once
// CoroutineRoot: the package's routine runner, a persistent component on
// "[CoroutineRoot]". Every routine it starts gets an id (0, 1, 2, ... for the
// life of the component, never reused) that callers keep instead of objects,
// to stop, pause, resume or query it. A routine can be ticked once at start,
// so a wait that is already over finishes inside the call. An ended routine
// is unregistered at once and its controller pooled, so its id then reads as
// not registered: every query answers false. Main thread only.
//
// How the engine's forms map here: a `ref id` is an int& that StopCoroutine
// sets to NULL_ID (-1; NULL itself is a C macro); a body is a
// std::shared_ptr<platform::IEnumerator> (or a platform::Routine); a missing
// yield instruction is std::nullopt and a missing operation null.
//
// The end callbacks run on the main thread inside a frame step (or inside
// the starting call); a callback into an object that may be gone by then
// must be guarded by that object's lifetime token (platform::Guarded).

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "korrin/Allocators.h"
#include "korrin/CoroutineController.h"
#include "korrin/IDGen.h"
#include "korrin/Singleton.h"
#include "platform/Coroutine.h"
#include "platform/Routine.h"

namespace Korrin::Common {

class CoroutineRoot : public SingletonComponent<CoroutineRoot> {
public:
    using EnumeratorPtr = std::shared_ptr<platform::IEnumerator>;
    using CallBack = CoroutineController::CallBack;
    using YieldCall = std::function<void(const std::optional<platform::WaitInstruction>&)>;
    using AsyncCall = std::function<void(const std::shared_ptr<platform::AsyncOperation>&)>;
    // (elapsed, remaining, ended)
    using RepeatCall = std::function<void(float, float, bool)>;

    static constexpr int NULL_ID = -1;
    // The one end-of-frame instruction every frame wait yields.
    static inline const platform::WaitInstruction ms_waitFrame = platform::WaitForEndOfFrame{};

    // Registers `enumerator` under a new id and runs it on this component
    // (its first step runs inside this call). With `tickNow` it is first
    // stepped once; when that ends it, `call` has run and the id returned is
    // already unregistered.
    int StartCoroutineEx(EnumeratorPtr enumerator, CallBack call = nullptr, bool tickNow = false);
    int StartCoroutineEx(platform::Routine enumerator, CallBack call = nullptr, bool tickNow = false);

    // The six starters run their body with no end callback and no first tick.
    int StartCoroutineYield(std::optional<platform::WaitInstruction> yield, YieldCall call);
    int StartCoroutineAsyncOperation(std::shared_ptr<platform::AsyncOperation> asyncOperation, AsyncCall call);
    int StartCoroutineWaitFrames(int delayFrames, CallBack call);
    int StartCoroutineWaitTime(float delayTime, CallBack call, bool unscaleTime);
    int StartCoroutineWaitPredicate(std::function<bool()> predicate, CallBack call);
    int StartCoroutineRepeat(float totalTime, float interval, RepeatCall call, bool unscaleTime);

    // Stops a registered routine (it ends at its next step, running its end
    // callback only when `callEnd`) and sets `id` to NULL_ID; false for
    // NULL_ID or an id that is not registered.
    bool StopCoroutine(int& id, bool callEnd);
    std::shared_ptr<CoroutineController> GetCoroutineController(int id) const;
    bool IsCoroutineRunning(int id) const { return CoroutineStateEquals(id, CoroutineState::Running); }
    bool IsCoroutinePaused(int id) const { return CoroutineStateEquals(id, CoroutineState::Paused); }
    bool IsCoroutineDone(int id) const { return CoroutineStateEquals(id, CoroutineState::Finished); }
    // False for NULL_ID or an id that is not registered.
    bool CoroutineStateEquals(int id, CoroutineState state) const;
    static bool IsNull(int id) { return id == NULL_ID; }

    // A pooled controller under a new id, registered.
    std::shared_ptr<CoroutineController> AllocateCoroutineController(EnumeratorPtr enumerator, CallBack call);
    // Unregisters the controller and hands it back to the pool.
    void RemoveCoroutineController(const std::shared_ptr<CoroutineController>& controller);
    void RemoveCoroutineController(int id);

    // The bodies of the six starters, for StartCoroutineEx.
    static platform::Routine RunCoroutineWaitYield(std::optional<platform::WaitInstruction> yield, YieldCall func);
    static platform::Routine RunCoroutineWaitYieldAsyncOperation(std::shared_ptr<platform::AsyncOperation> asyncOperation,
                                                                 AsyncCall func);
    // `func` runs in the step after the `frames`-th end of frame (at once for 0 or less).
    static platform::Routine RunCoroutineWaitFrames(int frames, CallBack func);
    static platform::Routine RunCoroutineWaitTime(float seconds, CallBack func, bool unscaleTime);
    static platform::Routine RunCoroutineWaitPredicate(std::function<bool()> predicate, CallBack func);
    // Calls func(elapsed, remaining, false) each time at least `interval` has
    // passed, and func(remaining, remaining, true) once `totalTime` is used up.
    static platform::Routine RunCoroutineRepeat(float totalTime, float interval, RepeatCall func, bool unscaleTime);

    // Registered routines (those that have not ended).
    std::size_t Count() const { return m_coroutineController.size(); }

protected:
    void Initialize() override;

private:
    IDGen m_idGen;
    std::unordered_map<int, std::shared_ptr<CoroutineController>> m_coroutineController;
    ContainerUtilities::CommonAllocator<CoroutineController> _coroutineControllerPool;
    // Removes an ended controller from the live root; set by Initialize.
    static inline CoroutineController::DoneCall ms_autoDeAllocate;
};

}  // namespace Korrin::Common

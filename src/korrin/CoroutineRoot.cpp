/*
 * Starts routines under integer ids and keeps each one's controller in a map until it ends. Every
 * start goes through StartCoroutineEx, which takes a controller from the pool, registers it and
 * passes its Start() routine to the engine. When the body ends or a stop is noticed, the
 * controller's Call invokes the hand-back set up in Initialize, which unregisters it and returns
 * it to the pool. Initialize therefore has to run before the first start. The wait and repeat
 * helpers are small bodies fed through the same path.
 */
#include "korrin/CoroutineRoot.h"

#include <utility>

#include "platform/Lifetime.h"
#include "platform/Time.h"

namespace Korrin::Common {

void CoroutineRoot::Initialize() {
    // Clear puts the id back to -1, which is how a Run left over from an earlier use notices that
    // the controller is no longer its own.
    _coroutineControllerPool.Set([] { return std::make_shared<CoroutineController>(); },
                                 [](const std::shared_ptr<CoroutineController>& controller) { controller->Clear(); });
    // Controllers may outlive this component (a caller keeps one): the
    // hand-back never reaches a destroyed root.
    ms_autoDeAllocate = platform::Guarded(Token(), [this](CoroutineController& controller) {
        RemoveCoroutineController(controller.id);
    });
}

std::shared_ptr<CoroutineController> CoroutineRoot::AllocateCoroutineController(EnumeratorPtr enumerator,
                                                                                CallBack call) {
    std::shared_ptr<CoroutineController> controller = _coroutineControllerPool.Allocate();
    controller->Reset(std::move(enumerator), std::move(call));
    controller->id = m_idGen.getNewID();
    // Each controller gets its own copy, since Call empties the one it holds.
    controller->SetDoneCall(ms_autoDeAllocate);
    m_coroutineController[controller->id] = controller;
    return controller;
}

void CoroutineRoot::RemoveCoroutineController(const std::shared_ptr<CoroutineController>& controller) {
    if (controller) RemoveCoroutineController(controller->id);
}

void CoroutineRoot::RemoveCoroutineController(int id) {
    const auto it = m_coroutineController.find(id);
    // An id that is no longer registered is ignored, so a second removal does nothing.
    if (it == m_coroutineController.end()) return;
    // Taken out of the map before pooling: the local pointer keeps the controller alive through
    // the erase, and the entry is gone before the pool gets it.
    const std::shared_ptr<CoroutineController> controller = std::move(it->second);
    m_coroutineController.erase(it);
    _coroutineControllerPool.DeAllocate(controller);
}

int CoroutineRoot::StartCoroutineEx(EnumeratorPtr enumerator, CallBack call, bool tickNow) {
    const std::shared_ptr<CoroutineController> controller =
        AllocateCoroutineController(std::move(enumerator), std::move(call));
    // Copied now, because a body that ends within the tick hands the controller back and its id no
    // longer holds this value.
    const int id = controller->id;
    if (tickNow) {
        // The callbacks have already run and the controller is unregistered, so no engine routine
        // is started and the returned id finds nothing.
        if (controller->TickOnce() == CoroutineState::Finished) return id;
        // TickOnce left the state at Running, and Run steps only a controller that is Ready.
        controller->state = CoroutineState::Ready;
    }
    StartCoroutine(controller->Start());
    return id;
}

int CoroutineRoot::StartCoroutineEx(platform::Routine enumerator, CallBack call, bool tickNow) {
    return StartCoroutineEx(std::make_shared<platform::Routine>(std::move(enumerator)), std::move(call), tickNow);
}

int CoroutineRoot::StartCoroutineYield(std::optional<platform::WaitInstruction> yield, YieldCall call) {
    // The call is made by the body itself and is not passed as the end callback, so stopping the
    // routine during the wait drops it even with callEnd true. The other wait and repeat starters
    // work the same way.
    return StartCoroutineEx(RunCoroutineWaitYield(std::move(yield), std::move(call)));
}

int CoroutineRoot::StartCoroutineAsyncOperation(std::shared_ptr<platform::AsyncOperation> asyncOperation,
                                                AsyncCall call) {
    return StartCoroutineEx(RunCoroutineWaitYieldAsyncOperation(std::move(asyncOperation), std::move(call)));
}

int CoroutineRoot::StartCoroutineWaitFrames(int delayFrames, CallBack call) {
    return StartCoroutineEx(RunCoroutineWaitFrames(delayFrames, std::move(call)));
}

int CoroutineRoot::StartCoroutineWaitTime(float delayTime, CallBack call, bool unscaleTime) {
    return StartCoroutineEx(RunCoroutineWaitTime(delayTime, std::move(call), unscaleTime));
}

int CoroutineRoot::StartCoroutineWaitPredicate(std::function<bool()> predicate, CallBack call) {
    return StartCoroutineEx(RunCoroutineWaitPredicate(std::move(predicate), std::move(call)));
}

int CoroutineRoot::StartCoroutineRepeat(float totalTime, float interval, RepeatCall call, bool unscaleTime) {
    return StartCoroutineEx(RunCoroutineRepeat(totalTime, interval, std::move(call), unscaleTime));
}

bool CoroutineRoot::StopCoroutine(int& id, bool callEnd) {
    const std::shared_ptr<CoroutineController> controller = GetCoroutineController(id);
    if (!controller) return false;
    // Only marks the controller; it stays registered until its routine next resumes. The caller's
    // id is cleared at once, but is left alone when nothing was found.
    controller->Stop(callEnd);
    id = NULL_ID;
    return true;
}

std::shared_ptr<CoroutineController> CoroutineRoot::GetCoroutineController(int id) const {
    if (IsNull(id)) return nullptr;
    const auto it = m_coroutineController.find(id);
    return it == m_coroutineController.end() ? nullptr : it->second;
}

bool CoroutineRoot::CoroutineStateEquals(int id, CoroutineState state) const {
    const std::shared_ptr<CoroutineController> controller = GetCoroutineController(id);
    // An unknown id matches no state, Finished included. Finished is seen only briefly, for
    // example from within the end callback, as the hand-back follows it.
    return controller && controller->state == state;
}

platform::Routine CoroutineRoot::RunCoroutineWaitYield(std::optional<platform::WaitInstruction> yield, YieldCall func) {
    if (yield) {
        platform::WaitInstruction wait = *yield;
        co_yield wait;
    }
    if (func) func(yield);
}

platform::Routine CoroutineRoot::RunCoroutineWaitYieldAsyncOperation(
    std::shared_ptr<platform::AsyncOperation> asyncOperation, AsyncCall func) {
    if (asyncOperation) {
        platform::WaitInstruction wait = asyncOperation;
        co_yield wait;
    }
    if (func) func(asyncOperation);
}

platform::Routine CoroutineRoot::RunCoroutineWaitFrames(int frames, CallBack func) {
    if (!func) co_return;
    // With frames 3 it yields three times and calls on the fourth step; zero or a negative count
    // calls on the first step.
    for (int remaining = frames; remaining > 0; --remaining) co_yield ms_waitFrame;
    func();
}

platform::Routine CoroutineRoot::RunCoroutineWaitTime(float seconds, CallBack func, bool unscaleTime) {
    if (!func) co_return;
    platform::WaitInstruction wait = unscaleTime ? platform::WaitInstruction(platform::WaitForSecondsRealtime{seconds})
                                                 : platform::WaitInstruction(platform::WaitForSeconds{seconds});
    co_yield wait;
    func();
}

platform::Routine CoroutineRoot::RunCoroutineWaitPredicate(std::function<bool()> predicate, CallBack func) {
    // Tested before the first yield, so a condition that already holds costs no frame; no
    // predicate counts as one that holds.
    if (predicate) {
        while (!predicate()) co_yield ms_waitFrame;
    }
    if (func) func();
}

platform::Routine CoroutineRoot::RunCoroutineRepeat(float totalTime, float interval, RepeatCall func,
                                                    bool unscaleTime) {
    if (!func) co_return;
    float remaining = totalTime;
    float elapsed = 0.f;
    float sinceLast = 0.f;
    // With totalTime 1, interval 0.5 and frames of 0.25, the third step calls func(0.5, 0.5,
    // false) and the fifth, with nothing remaining, makes the final call. The first step counts no
    // time, as the current frame's delta passed before the start.
    for (bool first = true;; first = false) {
        const float dt =
            first ? 0.f : (unscaleTime ? platform::Time::UnscaledDeltaTime() : platform::Time::DeltaTime());
        remaining -= dt;
        // Checked before the interval, so on the last step the final call replaces an interval
        // call that is also due. A totalTime of zero or less goes straight here.
        if (remaining <= 0.f) {
            func(remaining, remaining, true);
            co_return;
        }
        sinceLast += dt;
        if (sinceLast >= interval) {
            // Adds the time really passed, not the interval, so elapsed keeps any overshoot. An
            // interval of zero or less calls on every step before the last.
            elapsed += sinceLast;
            sinceLast = 0.f;
            func(elapsed, remaining, false);
        }
        co_yield ms_waitFrame;
    }
}

}  // namespace Korrin::Common

/*
 * Steps an enumerator body on behalf of an engine routine and reports its end through Call. Stop,
 * Pause and Resume only change the state; Run reads it after each wait and acts on it then.
 * Because controllers are reused, Run also compares the id it began with after every point where
 * other code may have run.
 */
#include "korrin/CoroutineController.h"

#include <utility>

namespace Korrin::Common {

CoroutineController::CoroutineController(std::shared_ptr<platform::IEnumerator> enumerator, CallBack callBack)
    : _enumerator(std::move(enumerator)), _callBack(std::move(callBack)) {}

void CoroutineController::Reset(std::shared_ptr<platform::IEnumerator> enumerator, CallBack callBack) {
    _enumerator = std::move(enumerator);
    _callBack = std::move(callBack);
    callEndWithBrake = false;
    onceCall = true;
    state = CoroutineState::Ready;
}

void CoroutineController::Clear() {
    Reset(nullptr, nullptr);
    _doneCall = nullptr;
    id = -1;
}

void CoroutineController::Call(bool runCallBack) {
    if (runCallBack && _callBack) {
        if (onceCall) {
            // Emptied before the call, so a callback that gives this controller a new body and
            // callback does not have the new one wiped afterwards.
            std::exchange(_callBack, nullptr)();
        } else {
            // A copy: the callback may reset this controller.
            CallBack callBack = _callBack;
            callBack();
        }
    }
    // Moved out first because the hand-back may Clear this controller, which would otherwise
    // destroy the function while it runs.
    if (_doneCall) std::exchange(_doneCall, nullptr)(*this);
}

platform::Routine CoroutineController::Start() { return Run(shared_from_this()); }

platform::Routine CoroutineController::Run(std::shared_ptr<CoroutineController> self) {
    const std::int32_t startedAs = self->id;
    if (self->state != CoroutineState::Ready || !self->_enumerator) co_return;
    self->state = CoroutineState::Running;
    while (true) {
        // Held here: a step may reset the controller's body.
        const std::shared_ptr<platform::IEnumerator> body = self->_enumerator;
        if (!body || !body->MoveNext()) {
            // The step itself may have handed the controller back; its state and callbacks then
            // belong to another use.
            if (self->id != startedAs) co_return;
            self->state = CoroutineState::Finished;
            self->Call(true);
            co_return;
        }
        // Resumes here once the engine has waited for the body's instruction.
        platform::WaitInstruction wait = body->Current();
        // A pause or stop made during this wait takes effect only once the wait is over.
        co_yield wait;
        while (self->id == startedAs && self->state == CoroutineState::Paused) co_yield nullptr;
        if (self->id != startedAs) co_return;
        if (self->state == CoroutineState::Finished) {
            // A stopped body is not stepped again; the hand-back runs whether or not the end
            // callback does.
            self->Call(self->callEndWithBrake);
            co_return;
        }
    }
}

void CoroutineController::Stop(bool callEnd) {
    callEndWithBrake = callEnd;
    if (state == CoroutineState::Running || state == CoroutineState::Paused) state = CoroutineState::Finished;
}

void CoroutineController::Pause() {
    if (state == CoroutineState::Running) state = CoroutineState::Paused;
}

void CoroutineController::Resume() {
    if (state == CoroutineState::Paused) state = CoroutineState::Running;
}

CoroutineState CoroutineController::TickOnce() {
    if (state != CoroutineState::Finished) {
        state = CoroutineState::Running;
        const std::shared_ptr<platform::IEnumerator> body = _enumerator;
        if (!body || !body->MoveNext()) state = CoroutineState::Finished;
        // Still in progress: the state stays Running, which Run refuses, so a caller that goes on
        // with Start() must set Ready first.
        if (state != CoroutineState::Finished) return state;
    }
    Call(true);
    return CoroutineState::Finished;
}

}  // namespace Korrin::Common


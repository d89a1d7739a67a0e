#include "platform/Coroutine.h"

#include <algorithm>

#include "platform/Guard.h"
#include "platform/Time.h"

namespace platform {

namespace detail {
// One started routine: a stack of enumerators, nested routines on top, and
// the wait of the top one.
struct RoutineTask {
    LifetimeToken owner;
    std::vector<std::shared_ptr<IEnumerator>> stack;
    WaitInstruction wait;
    int armedFrame = 0;
    std::uint64_t armedEndOfFramePass = 0;
    double deadline = 0.0;
    bool ended = false;  // finished, failed or stopped
};
}  // namespace detail

namespace {

using detail::RoutineTask;

std::uint64_t g_endOfFramePasses = 0;

void Arm(RoutineTask& task, const WaitInstruction& wait) {
    task.wait = wait;
    task.armedFrame = Time::FrameCount();
    task.armedEndOfFramePass = g_endOfFramePasses;
    if (const auto* seconds = std::get_if<WaitForSeconds>(&wait)) {
        task.deadline = Time::TimeAsDouble() + seconds->seconds;
    } else if (const auto* realtime = std::get_if<WaitForSecondsRealtime>(&wait)) {
        task.deadline = Time::RealtimeSinceStartupAsDouble() + realtime->seconds;
    }
}

// Ends the task once its owner is gone; true when it has ended.
bool EndIfOwnerGone(RoutineTask& task) {
    if (!task.owner.Alive()) task.ended = true;
    return task.ended;
}

// Runs the task until its top enumerator waits or the task ends. A nested
// enumerator starts at once; its parent resumes the moment it ends.
void Step(RoutineTask& task) {
    while (!EndIfOwnerGone(task)) {
        const std::shared_ptr<IEnumerator> top = task.stack.back();
        const bool more = top->MoveNext();
        if (EndIfOwnerGone(task)) return;  // stopped from inside, or its owner went
        if (!more) {
            task.stack.pop_back();
            task.ended = task.stack.empty();
            continue;
        }
        const WaitInstruction& wait = top->Current();
        if (const auto* nested = std::get_if<std::shared_ptr<IEnumerator>>(&wait); nested && *nested) {
            task.stack.push_back(*nested);
            continue;
        }
        Arm(task, wait);
        return;
    }
}

// Whether the task's wait is over in this pass. Nothing but an end-of-frame
// wait is over in the frame it was yielded in.
class WaitOver {
public:
    WaitOver(const RoutineTask& task, CoroutineRunner::Pass pass)
        : m_task(task), m_bEndOfFrame(pass == CoroutineRunner::Pass::EndOfFrame) {}

    bool operator()(const WaitForEndOfFrame&) const {
        return m_bEndOfFrame && m_task.armedEndOfFramePass < g_endOfFramePasses;
    }
    bool operator()(const WaitForNextFrame&) const { return Later(); }
    bool operator()(const WaitForSeconds&) const { return Later() && Time::TimeAsDouble() >= m_task.deadline; }
    bool operator()(const WaitForSecondsRealtime&) const {
        return Later() && Time::RealtimeSinceStartupAsDouble() >= m_task.deadline;
    }
    bool operator()(const WaitUntil& wait) const { return Later() && (!wait.predicate || wait.predicate()); }
    bool operator()(const WaitWhile& wait) const { return Later() && (!wait.predicate || !wait.predicate()); }
    bool operator()(const std::shared_ptr<AsyncOperation>& operation) const {
        return Later() && (!operation || operation->IsDone());
    }
    bool operator()(const std::shared_ptr<IEnumerator>&) const { return Later(); }
    bool operator()(const Coroutine& routine) const { return Later() && !routine.IsRunning(); }

private:
    bool Later() const { return !m_bEndOfFrame && Time::FrameCount() > m_task.armedFrame; }

    const RoutineTask& m_task;
    bool m_bEndOfFrame;
};

}  // namespace

void AsyncOperation::AddCompleted(std::function<void(AsyncOperation&)> handler) {
    if (m_bDone) {
        handler(*this);
    } else {
        m_completed.Add(std::move(handler));
    }
}

void AsyncOperation::SetProgress(float progress) {
    if (!m_bDone) m_fProgress = std::clamp(progress, 0.f, 1.f);
}

void AsyncOperation::Complete() {
    if (m_bDone) return;
    m_bDone = true;
    m_fProgress = 1.f;
    m_completed.Invoke(*this);
    m_completed.Clear();
}

bool Coroutine::IsRunning() const {
    const auto task = m_task.lock();
    return task && !task->ended && task->owner.Alive();
}

CoroutineRunner::CoroutineRunner() = default;

CoroutineRunner::~CoroutineRunner() { StopAll(); }

Coroutine CoroutineRunner::Start(std::shared_ptr<IEnumerator> routine, LifetimeToken owner) {
    if (!routine || !owner.Alive()) return {};
    auto task = std::make_shared<RoutineTask>();
    task->owner = std::move(owner);
    task->stack.push_back(std::move(routine));
    // Listed before the first step, so that the routine can stop itself.
    m_tasks.push_back(task);
    if (!Guard([&] { Step(*task); })) task->ended = true;
    if (task->ended) std::erase(m_tasks, task);
    return Coroutine(task);
}

void CoroutineRunner::Stop(const Coroutine& routine) {
    const auto task = routine.m_task.lock();
    const auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (!task || it == m_tasks.end()) return;
    task->ended = true;
    m_tasks.erase(it);
}

void CoroutineRunner::StopAll() {
    for (const auto& task : m_tasks) task->ended = true;
    m_tasks.clear();
}

void CoroutineRunner::Resume(Pass pass) {
    // A snapshot: routines may start, stop or end others while they run.
    const auto tasks = m_tasks;
    for (const auto& task : tasks) {
        if (EndIfOwnerGone(*task)) continue;
        const bool ok = Guard([&] {
            if (std::visit(WaitOver(*task, pass), task->wait)) Step(*task);
        });
        if (!ok) task->ended = true;
    }
    std::erase_if(m_tasks, [](const auto& task) { return task->ended; });
}

void CoroutineRunner::BeginEndOfFramePass() { ++g_endOfFramePasses; }

}  // namespace platform

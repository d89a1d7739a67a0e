/*
 * Runs queued commands one after another, using a coroutine only for a command that has to wait.
 * Excute drains the queue until a command's test fails, then starts a routine on CoroutineRoot
 * whose end callback is Excute again, which carries on with the rest.
 */
#include "korrin/QueueCommands.h"

#include "korrin/CoroutineRoot.h"

namespace Korrin::Common {

const platform::WaitInstruction& Command::Current() const {
    static const platform::WaitInstruction kNone;
    return kNone;
}

// m_lifetime is declared before _endCall, so its token exists when the callback is bound; keep
// that order.
QueueCommands::QueueCommands() : _endCall(platform::Guarded(m_lifetime.Token(), [this] { Excute(); })) {}

QueueCommands::~QueueCommands() {
    // Ended first, so that nothing set off by stopping the routine can call Excute on a dying
    // queue.
    m_lifetime.End();
    if (CoroutineRoot* root = ControllerRoot()) root->StopCoroutine(_controller, false);
}

void QueueCommands::Enqueue(CommandPtr command, bool excuteNow) {
    if (command) m_queueCmds.push_back(std::move(command));
    if (excuteNow) Excute();
}

void QueueCommands::Excute() {
    // Tested on each turn because an action may itself enqueue with `excuteNow` and start a
    // routine.
    while (!isRunning()) {
        const CommandPtr command = PopFirst();
        if (!command) return;
        if (command->cmd) command->cmd(*command);
        // With A (no test), B (test fails) and C queued, A and B run in this call, and C runs once
        // B's routine ends.
        if (!command->MoveNext()) continue;
        CoroutineRoot& root = *CoroutineRoot::Instance();
        const int id = root.StartCoroutineEx(command, _endCall, true);
        // A routine that ended inside the call has already run Excute for the
        // rest of the queue, which may have started the next command's
        // routine: only a routine still registered is the one to wait on.
        if (root.GetCoroutineController(id)) {
            _controller = id;
            m_controllerRoot = platform::WeakRef(&root);
        }
        return;
    }
}

QueueCommands::CommandPtr QueueCommands::PopFirst() {
    if (m_queueCmds.empty()) return nullptr;
    CommandPtr head = std::move(m_queueCmds.front());
    m_queueCmds.pop_front();
    return head;
}

void QueueCommands::Clear(const std::function<void(Queue&)>& access) {
    if (CoroutineRoot* root = ControllerRoot()) root->StopCoroutine(_controller, false);
    _controller = -1;
    if (access) access(m_queueCmds);
    m_queueCmds.clear();
}

bool QueueCommands::isRunning() const {
    const CoroutineRoot* root = ControllerRoot();
    return root && root->IsCoroutineRunning(_controller);
}

CoroutineRoot* QueueCommands::ControllerRoot() const {
    const std::shared_ptr<CoroutineRoot> root = m_controllerRoot.lock();
    // Comparing with Live() rejects an old root that something still keeps alive.
    return root && root.get() == CoroutineRoot::Live() ? root.get() : nullptr;
}

bool QueueCommands::MoveNext() { return !m_queueCmds.empty() || isRunning(); }

}  // namespace Korrin::Common

#pragma once
// Command and QueueCommands: sequential work on the routine runner. A
// Command is an enumerator that "still waits" while its test fails (and
// never without one); QueueCommands runs its commands strictly in order:
// each command's action runs when it reaches the head, and the next one
// only once the head's test passes. A test that already passes costs no
// frame. Main thread only.
//
//   auto queue = std::make_shared<QueueCommands>();
//   auto load = std::make_shared<Command>();
//   load->cmd = [](Command&) { StartLoad(); };
//   load->finishFunc = [](Command&) { return LoadDone(); };
//   queue->Enqueue(load, true);
//
// The queue's routine calls back into the queue only while the queue lives;
// a destroyed queue stops its routine. The routine's id is asked only of the
// root it was started on, so a queue that outlived its root (the package's
// test reset) never touches a routine of the next root under the same id.

#include <any>
#include <deque>
#include <functional>
#include <memory>

#include "platform/Coroutine.h"
#include "platform/Lifetime.h"

namespace Korrin::Common {

class CoroutineRoot;

class Command : public platform::IEnumerator {
public:
    // False without a test, else whether the test still fails.
    bool MoveNext() override { return finishFunc ? !finishFunc(*this) : false; }
    // Always none: a waiting command is tested again the next frame.
    const platform::WaitInstruction& Current() const override;
    void Reset() {}

    std::any data;
    std::function<void(Command&)> cmd;
    std::function<bool(Command&)> finishFunc;
};

class QueueCommands : public Command {
public:
    using CommandPtr = std::shared_ptr<Command>;
    using Queue = std::deque<CommandPtr>;

    QueueCommands();
    QueueCommands(const QueueCommands&) = delete;
    QueueCommands& operator=(const QueueCommands&) = delete;
    // Stops the waiting routine without its end callback.
    ~QueueCommands() override;

    // Appends `command` (null is ignored); with `excuteNow`, Excute().
    void Enqueue(CommandPtr command, bool excuteNow);
    // Unless the head's routine is running: runs commands from the head
    // until one still waits, which then waits on a routine of CoroutineRoot.
    void Excute();
    // The head, dequeued, or null.
    CommandPtr PopFirst();
    // Stops the waiting routine without its end callback, hands the queue to
    // `access` (when given, so that the owner can pool the commands) and
    // empties it. The waiting command does not run again.
    void Clear(const std::function<void(Queue&)>& access = nullptr);
    // The routine waiting on the head command is running.
    bool isRunning() const;
    // True while commands are queued or a routine waits.
    bool MoveNext() override;

    // Excute, bound once; guarded by this queue's life.
    const std::function<void()>& excute() const { return _endCall; }
    std::size_t Count() const { return m_queueCmds.size(); }

private:
    // The root of the waiting routine while it is the live one, else null.
    CoroutineRoot* ControllerRoot() const;

    Queue m_queueCmds;
    int _controller = -1;
    std::weak_ptr<CoroutineRoot> m_controllerRoot;
    platform::Lifetime m_lifetime;
    std::function<void()> _endCall;
};

}  // namespace Korrin::Common

#pragma once
// Player: the engine's frame loop. It owns the clock, and each RunFrame
//   1. advances time from the clock;
//   2. runs the frame tasks (finished network work reaches the main thread here);
//   3. calls Start on components that have not started, then Update;
//   4. resumes routines whose wait is over, then calls LateUpdate;
//   5. resumes end-of-frame routines;
//   6. destroys what was marked (OnDestroy runs).
// One player exists at a time; it marks its thread as the main thread.

#include <functional>
#include <memory>

#include "platform/Event.h"
#include "platform/Time.h"

namespace platform {

class Player {
public:
    explicit Player(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // Destroys every game object (OnDestroy runs) and resets scenes and time.
    ~Player();

    // The running player; null when none.
    static Player* Current();
    Clock& GetClock() const { return *m_clock; }

    void RunFrame();
    // Runs frames until `until` holds (checked before each frame), quitting is
    // requested, or `maxFrames` frames ran (negative: no limit). On a real
    // clock each frame is paced to the target frame rate; a manual clock never
    // sleeps. Returns whether `until` held.
    bool Run(const std::function<bool()>& until, int maxFrames = -1);

    // A task run every frame at step 2; an exception from it is logged.
    using FrameTasks = Event<>;
    static FrameTasks::Handle AddFrameTask(std::function<void()> task);
    static void RemoveFrameTask(FrameTasks::Handle handle);

private:
    std::unique_ptr<Clock> m_clock;
};

}  // namespace platform

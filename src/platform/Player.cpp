/*
 * Drives the engine one frame at a time: RunFrame goes through its phases in a fixed order, and
 * Run repeats it with pacing. The component phases each walk a fresh snapshot through ForEachLive,
 * so a component added in one phase can join the next.
 */
#include "platform/Player.h"

#include <stdexcept>

#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/Thread.h"

namespace platform {
namespace {

Player* g_current = nullptr;

Player::FrameTasks& Tasks() {
    static Player::FrameTasks tasks;
    return tasks;
}

// Calls `call` on each component that is still live when its turn comes.
template <class F>
void ForEachLive(F&& call) {
    // The snapshot owns its components, so one destroyed by an earlier call can still be asked for
    // its state at its turn.
    for (const auto& component : detail::ActiveComponents()) {
        const GameObject* object = component->GetGameObject();
        if (!component->IsDestroyed() && object && object->ActiveInHierarchy()) call(*component);
    }
}

}  // namespace

Player::Player(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
    if (!m_clock) throw std::invalid_argument("Player needs a clock");
    if (g_current) throw std::logic_error("Only one Player may run at a time");
    g_current = this;
    MarkMainThread();
    Time::Reset(m_clock.get());
}

Player::~Player() {
    SceneManager::Reset();
    Time::Reset(nullptr);
    // Cleared last, so Current() still answers while OnDestroy runs.
    g_current = nullptr;
}

Player* Player::Current() { return g_current; }

void Player::RunFrame() {
    Time::BeginFrame();
    Tasks().Invoke();
    ForEachLive([](Component& c) {
        if (c.m_bStarted || !c.m_bAwoken || !c.m_bEnabled) return;
        // Set before the call, so a Start that throws is not repeated next frame.
        c.m_bStarted = true;
        Guard([&] { c.Start(); });
    });
    ForEachLive([](Component& c) {
        if (c.m_bStarted && c.m_bEnabled) Guard([&] { c.Update(); });
    });
    ForEachLive([](Component& c) { c.m_routines.Resume(CoroutineRunner::Pass::Frame); });
    ForEachLive([](Component& c) {
        if (c.m_bStarted && c.m_bEnabled) Guard([&] { c.LateUpdate(); });
    });
    CoroutineRunner::BeginEndOfFramePass();
    ForEachLive([](Component& c) { c.m_routines.Resume(CoroutineRunner::Pass::EndOfFrame); });
    Object::DestroyMarked();
}

bool Player::Run(const std::function<bool()>& until, int maxFrames) {
    for (int frame = 0; maxFrames < 0 || frame < maxFrames; ++frame) {
        if (until && until()) return true;
        if (Application::IsQuitRequested()) return false;
        const double start = m_clock->Now();
        RunFrame();
        // Measured from the frame's start, so its own work counts: at rate 50, a frame begun at
        // 2.00 s waits until 2.02 s.
        if (const int rate = Time::TargetFrameRate(); rate > 0) m_clock->SleepUntil(start + 1.0 / rate);
    }
    // The last frame may have made the condition true, so it is asked once more.
    return until && until();
}

Player::FrameTasks::Handle Player::AddFrameTask(std::function<void()> task) {
    return Tasks().Add([task = std::move(task)] { Guard(task); });
}

void Player::RemoveFrameTask(FrameTasks::Handle handle) { Tasks().Remove(handle); }

}  // namespace platform

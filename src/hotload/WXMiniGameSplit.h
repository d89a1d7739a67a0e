#pragma once
// WXMiniGameSplit: the mini-game platform's hook in the hot-start chain.
// This build runs no mini-game: WXMiniGameInit calls back at once, and the
// mini-game's preload routine is offered but never started. Main thread.

#include <functional>

#include "platform/Coroutine.h"
#include "platform/Lifetime.h"
#include "platform/Routine.h"

class WXMiniGameSplit {
public:
    // Starts a routine on a runner for the owner named by the token (the
    // core's _StartCoroutine).
    using RoutineStarter = std::function<platform::Coroutine(platform::Routine, platform::LifetimeToken)>;

    static bool USEWXMINIGAME() { return false; }

    // Keeps the routine starter; raises std::invalid_argument
    // "coroutineStartHander is null" without one.
    void RegisterCoroutine(RoutineStarter starter);
    // Keeps `loadSuc` and calls it at once.
    void WXMiniGameInit(std::function<void()> loadSuc);
    // The mini-game's preloads, one kind after another, each waited for
    // frame by frame: the shader registry's shaders, the tables, the
    // interface objects, the avatars; then the kept `loadSuc`.
    platform::Routine CoPreLoadShader();

private:
    RoutineStarter m_coroutineStartHander;
    std::function<void()> m_LoadSuc;
};

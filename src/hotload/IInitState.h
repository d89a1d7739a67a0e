#pragma once
// IInitState: the base of every start-up state, the layer's own and those the
// game logic installs, and EM_GameState, the state numbers that index the
// core's state table.

#include <cstdint>

enum class EM_GameState : std::int32_t {
    emState_Logo = 0,
    emState_CheckVer = 1,
    emState_Demo = 2,
    emState_Login = 3,
    emState_Game = 4,
    emState_End = 5,  // no slot: the table has five slots, 0 to 4
};

// Name of a state number as written ("emState_Logo").
const char* EM_GameStateName(EM_GameState state);

class IInitState {
public:
    enum class EM_StateStep : std::int32_t { emStateStep_Enter = 0, emStateStep_Leave = 1 };

    virtual ~IInitState() = default;

    // A derived state calls the base EnterState first, and reports that it
    // is done by reaching the base LeaveState.
    virtual void EnterState() { m_emStateStep = EM_StateStep::emStateStep_Enter; }
    virtual void LeaveState() { m_emStateStep = EM_StateStep::emStateStep_Leave; }
    virtual void Update() {}
    virtual bool IsLeave() { return m_emStateStep == EM_StateStep::emStateStep_Leave; }

    EM_StateStep m_emStateStep = EM_StateStep::emStateStep_Enter;
};

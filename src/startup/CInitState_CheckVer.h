#pragma once
// CInitState_CheckVer: start-up state 1 (version check and updates). This
// build only enters it: the entry is logged so that a run can tell it reached
// state 1; the check itself is not part of this build yet.

#include "startup/IInitState.h"

class CInitState_CheckVer : public IInitState {
public:
    // The entry log line.
    static constexpr const char* kEnterLog = "CInitState_CheckVer EnterState";

    void EnterState() override;

    // The game logic's hand-over (through CAppCore::LeaveState_Hybrid): the
    // splash title becomes static string 30 and the state reaches Leave.
    virtual void LeaveState_Hybrid();
};

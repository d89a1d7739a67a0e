#pragma once
// What the start-up layer and the game logic promise each other at the
// hand-over: the game logic's entry object installs states 2 to 4 and ends
// state 1; the core's state table and switches are what it drives the game
// through afterwards. The layer's side is CAppCore, which implements
// IStartupStateTable.

#include <memory>

#include "hotload/IInitState.h"

// Asset path of the game logic's entry template object, loaded through the
// asset package and instantiated once by state 1 after the hot start.
inline constexpr const char* kGameLogicEntryAsset = "LoadResSetIInitState";

// The core's state table as the game logic sees it.
class IStartupStateTable {
public:
    virtual ~IStartupStateTable() = default;

    virtual EM_GameState CurState() const = 0;
    // Replaces a slot; the game logic fills emState_Demo, emState_Login and emState_Game.
    virtual void SetIInitState(EM_GameState state, std::shared_ptr<IInitState> initState) = 0;
    // Ends state 1 once the states are installed; the next frame enters state 2.
    virtual void LeaveState_Hybrid() = 0;
    virtual void StartDemo() = 0;
    virtual void StartLogin() = 0;
    virtual void ForceLoginStateWithOutEnter() = 0;
    virtual void QuitDemo() = 0;
    virtual bool IsDemo() const = 0;
};

// What a component of the entry object does when the object is
// instantiated: create the three states, install them in the order demo,
// login, game, then call LeaveState_Hybrid.
class IGameLogicEntry {
public:
    virtual ~IGameLogicEntry() = default;
    virtual void InstallStates(IStartupStateTable& table) = 0;
};

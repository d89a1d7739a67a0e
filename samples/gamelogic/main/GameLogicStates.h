#pragma once
// The game logic's own start-up states: the demo (state 2), the login with
// the game servers and notices of the version file (state 3) and the game
// (state 4), each showing its screen while it is the core's current state.

#include <string>

#include "hotload/IGameLogicContract.h"

namespace gamelogic {

// The builds the screens name.
struct Versions {
    std::string mainModule;  // this module's
    std::string plugIn;      // the first-pass plug-in's; empty when it is not there
};

// Creates the three states and installs them in the order demo, login, game.
void InstallStates(IStartupStateTable& table, const Versions& versions);

// "Game logic B — demo" and the like.
std::string ScreenTitle(const Versions& versions, const std::string& screen);

}  // namespace gamelogic

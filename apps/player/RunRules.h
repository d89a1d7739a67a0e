#pragma once
// The player's rules for a run: when the --until point is reached, how a
// run ends and with which exit code, and which button answers a dialog.

#include <optional>
#include <string>

#include "PlayerOptions.h"
#include "startup/IInitState.h"

namespace player {

// Whether the run has reached `until` with the core in `state` (none: no
// core yet). state1: state 1 entered; hotstart: state 1 has begun the
// hot-start chain (or the run is already past it); handover: the game
// logic's first state entered.
bool UntilReached(UntilPoint until, std::optional<EM_GameState> state, bool hotStartBegun);

// What is known after a frame.
struct FrameOutcome {
    bool untilReached = false;
    bool installRequested = false;  // the host was asked to install a package
    bool quitRequested = false;     // the application asked to quit
    bool userQuit = false;          // the q key or an interrupt
    bool timeUp = false;            // --max-seconds ran out
};

struct RunEnd {
    int exitCode = 0;
    std::string reason;
};

// How the run ends after this frame, or none when it goes on. Reaching the
// point wins; the host's install request quits the application too, so it
// is told apart from a plain quit.
std::optional<RunEnd> EndOfRun(const FrameOutcome& outcome, UntilPoint until);

// The number (from 1) of the button that answers a message box with
// `buttonCount` buttons, given the OK and Cancel buttons' numbers when they
// show; none in ask mode or when the box has no button. A box without the
// asked-for button is answered with the one it has.
std::optional<int> AnswerButton(AnswerMode mode, int buttonCount, std::optional<int> okNumber,
                                std::optional<int> cancelNumber);

// "state1", "hotstart", "handover".
const char* UntilName(UntilPoint until);

}  // namespace player

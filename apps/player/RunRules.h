#pragma once
// The player's rules for a run: when the --until point is reached, how a
// run ends and with which exit code, which control answers a dialog, and
// when an automatically answered dialog has come back too often.

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "ExitCodes.h"
#include "PlayerOptions.h"
#include "hotload/IInitState.h"
#include "ui/TextScreen.h"

namespace player {

// The player's own outcomes, above the codes all the programs share
// (cli::kExitSuccess: the --until point; kExitFailure: a start-up error;
// kExitUsage: the command line).
enum PlayerExitCode : int {
    kExitQuit = 3,            // the application quit: a dialog's answer, the q key, an interrupt
    kExitEndedOtherwise = 4,  // the host was asked to install a package, or the time limit ran out
    kExitDialogRepeated = 5,  // an automatically answered dialog kept coming back
    kExitFolderInUse = 6,     // another player holds the persistent-data folder
};

// Whether the run has reached `until` with the core in `state` (none: no
// core yet). state1: state 1 entered; hotstart: state 1 has begun the
// hot-start chain (or the run is already past it); handover: the game
// logic's first state entered and no dialog on the screen (the game logic
// may ask first: the agreement, a message box).
bool UntilReached(UntilPoint until, std::optional<EM_GameState> state, bool hotStartBegun, bool dialogOnScreen);

// What is known after a frame.
struct FrameOutcome {
    bool untilReached = false;
    bool installRequested = false;  // the host was asked to install a package
    bool quitRequested = false;     // the application asked to quit
    bool userQuit = false;          // the q key or an interrupt
    bool dialogRepeated = false;    // an answered dialog came back too often
    bool timeUp = false;            // --max-seconds ran out
};

struct RunEnd {
    int exitCode = 0;
    std::string reason;
};

// How the run ends after this frame, or none when it goes on. The host's
// install request quits the application too, so it is told apart from a
// plain quit; a quit wins over reaching the point in the same frame.
std::optional<RunEnd> EndOfRun(const FrameOutcome& outcome, UntilPoint until);

// A control of the message box: a numbered button (from 1) or its close button.
struct DialogControl {
    enum class Kind { Button, Close };
    Kind kind = Kind::Button;
    int number = 0;  // of a button

    static DialogControl Button(int number) { return {Kind::Button, number}; }
    static DialogControl Close() { return {Kind::Close, 0}; }
    friend bool operator==(const DialogControl&, const DialogControl&) = default;
};

// The buttons a message box shows: how many are numbered, which numbers OK
// and Cancel have (none when hidden), and whether it has a close button.
struct DialogButtons {
    int count = 0;
    std::optional<int> ok;
    std::optional<int> cancel;
    bool closable = false;
};

// The control that answers a message box, or none in ask mode or when it
// has nothing to press. OK presses the OK button. Cancel presses the Cancel
// button, else the close button (which answers like Cancel); a box that
// offers no refusal is answered with the one button it has. Buttons the box
// does not name count OK first and Cancel last.
std::optional<DialogControl> AnswerControl(AnswerMode mode, const DialogButtons& buttons);

// Counts the automatic answers of a run. A dialog answered kMaxSameAnswers
// times with the same control has come back too often when it shows again:
// answering it once more would only go round in circles.
class RepeatedAnswers {
public:
    static constexpr int kMaxSameAnswers = 3;

    // Records that `dialog` is answered with `control`; false instead when
    // it already was kMaxSameAnswers times.
    bool Record(const ui::DialogState& dialog, const DialogControl& control);

private:
    // Title, text, captions and the control's kind and number.
    using Key = std::tuple<std::string, std::string, std::string, int, int>;
    std::map<Key, int> m_counts;
};

// "state1", "hotstart", "handover".
const char* UntilName(UntilPoint until);

}  // namespace player

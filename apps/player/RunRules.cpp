/*
 * Decides, without input or output, how a player run proceeds: whether the target point is
 * reached, whether a frame ends the run, which control answers a dialog, and when the same answer
 * has been given too often. Apart from the answer counter, which keeps its counts between calls,
 * the functions depend on their arguments alone. The order of the checks is the rule in most of
 * them, so moving a line changes an outcome.
 */
#include "RunRules.h"

namespace player {

bool UntilReached(UntilPoint until, std::optional<EM_GameState> state, bool hotStartBegun, bool dialogOnScreen) {
    if (!state) return false;
    switch (until) {
        case UntilPoint::State1:
            // The state comparisons rely on EM_GameState's enumerators rising in the order a run
            // passes through them; a state skipped between two calls then still counts as reached.
            return *state >= EM_GameState::emState_CheckVer;
        case UntilPoint::Handover:
            return *state >= EM_GameState::emState_Demo && !dialogOnScreen;
        case UntilPoint::HotStart:
            return hotStartBegun || *state >= EM_GameState::emState_Demo;
    }
    return false;
}

std::optional<RunEnd> EndOfRun(const FrameOutcome& outcome, UntilPoint until) {
    if (outcome.installRequested) return RunEnd{kExitEndedOtherwise, "the host was asked to install a package"};
    if (outcome.userQuit) return RunEnd{kExitQuit, "quit by the user"};
    // An application that quits in the frame it reached the point (a refused
    // agreement leaves the demo's screen bare) has quit.
    if (outcome.quitRequested) return RunEnd{kExitQuit, "the application quit"};
    if (outcome.untilReached) return RunEnd{cli::kExitSuccess, std::string("reached ") + UntilName(until)};
    if (outcome.dialogRepeated) return RunEnd{kExitDialogRepeated, "a dialog kept coming back"};
    // Tested after the target point, so a run that gets there in its last permitted frame still
    // ends as a success.
    if (outcome.timeUp) return RunEnd{kExitEndedOtherwise, "time limit"};
    return std::nullopt;
}

std::optional<DialogControl> AnswerControl(AnswerMode mode, const DialogButtons& buttons) {
    if (mode == AnswerMode::Ask) return std::nullopt;
    if (mode == AnswerMode::Cancel) {
        if (buttons.cancel) return DialogControl::Button(*buttons.cancel);
        if (buttons.closable) return DialogControl::Close();
    }
    if (buttons.ok) return DialogControl::Button(*buttons.ok);
    if (buttons.cancel) return DialogControl::Button(*buttons.cancel);
    // With three buttons and no known OK or Cancel, OK mode presses 1 and Cancel mode presses 3.
    if (buttons.count > 0) return DialogControl::Button(mode == AnswerMode::Ok ? 1 : buttons.count);
    if (buttons.closable) return DialogControl::Close();
    return std::nullopt;
}

bool RepeatedAnswers::Record(const ui::DialogState& dialog, const DialogControl& control) {
    std::string captions;
    // The newline after each caption keeps the captions "ab", "c" apart from "a", "bc", which
    // would otherwise share one key.
    for (const std::string& caption : dialog.buttons) captions += caption + '\n';
    // A new key starts at 0, so three calls return true and the fourth returns false without
    // raising the count.
    int& count = m_counts[{dialog.title, dialog.text, captions, static_cast<int>(control.kind), control.number}];
    if (count >= kMaxSameAnswers) return false;
    ++count;
    return true;
}

const char* UntilName(UntilPoint until) {
    switch (until) {
        case UntilPoint::State1:
            return "state1";
        case UntilPoint::HotStart:
            return "hotstart";
        case UntilPoint::Handover:
            return "handover";
    }
    return "";
}

}  // namespace player

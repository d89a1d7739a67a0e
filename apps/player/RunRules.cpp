#include "RunRules.h"

namespace player {

bool UntilReached(UntilPoint until, std::optional<EM_GameState> state, bool hotStartBegun) {
    if (!state) return false;
    switch (until) {
        case UntilPoint::State1:
            return *state >= EM_GameState::emState_CheckVer;
        case UntilPoint::Handover:
            return *state >= EM_GameState::emState_Demo;
        case UntilPoint::HotStart:
            return hotStartBegun || *state >= EM_GameState::emState_Demo;
    }
    return false;
}

std::optional<RunEnd> EndOfRun(const FrameOutcome& outcome, UntilPoint until) {
    if (outcome.untilReached) return RunEnd{0, std::string("reached ") + UntilName(until)};
    if (outcome.installRequested) return RunEnd{3, "the host was asked to install a package"};
    if (outcome.userQuit) return RunEnd{2, "quit by the user"};
    if (outcome.quitRequested) return RunEnd{2, "the application quit"};
    if (outcome.timeUp) return RunEnd{3, "time limit"};
    return std::nullopt;
}

std::optional<int> AnswerButton(AnswerMode mode, int buttonCount, std::optional<int> okNumber,
                                std::optional<int> cancelNumber) {
    if (mode == AnswerMode::Ask || buttonCount <= 0) return std::nullopt;
    const std::optional<int> wanted = mode == AnswerMode::Ok ? okNumber : cancelNumber;
    const std::optional<int> other = mode == AnswerMode::Ok ? cancelNumber : okNumber;
    if (wanted) return wanted;
    if (other) return other;
    // Buttons the box does not name: OK comes first, Cancel last.
    return mode == AnswerMode::Ok ? 1 : buttonCount;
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

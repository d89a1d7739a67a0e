#pragma once
// EventPrinter: the headless player's output, one plain line per event, made
// by comparing each frame's screen snapshot and core state with the last
// frame's: titles, details, progress steps, the waiting indicator, dialogs
// shown (with " close: [x]" when they have a close button) and closed,
// states entered; plus the lines for what the player
// itself does (buttons pressed, host calls, the end of the run).

#include <optional>
#include <string>
#include <vector>

#include "hotload/IInitState.h"
#include "ui/TextScreen.h"

namespace player {

class EventPrinter {
public:
    // The events between the last snapshot (an empty screen and no core at
    // first) and this one, in a fixed order: state, title, detail, progress,
    // waiting, dialog. `state` is none while no core exists. `titlesSet` are
    // the titles shown during the frame in order, the snapshot's last, so
    // that a title replaced within the frame gets its line too.
    std::vector<std::string> Step(const ui::ScreenState& screen, std::optional<EM_GameState> state,
                                  const std::vector<std::string>& titlesSet = {});

    // "pressed: [1] OK"
    static std::string Pressed(int number, const std::string& caption);
    // "pressed: [x] close": the message box's close button
    static std::string PressedClose();
    // "host: activity.SDKInit(\"ChannelGlobal\")"
    static std::string HostCall(const std::string& target, const std::string& method,
                                const std::vector<std::string>& args);
    // "end: exit 0 (reached state1)"
    static std::string End(int exitCode, const std::string& reason);

    // The text on one line: line breaks become "\n", tabs blanks.
    static std::string OneLine(const std::string& text);

private:
    ui::ScreenState m_last;
    std::optional<EM_GameState> m_lastState;
};

}  // namespace player

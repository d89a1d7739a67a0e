/*
 * Feeds an EventPrinter hand-built screen snapshots and compares the text lines it returns. The
 * printer remembers what it last saw, so a test carries one instance through its snapshots, and
 * the order of the Step calls decides which lines come out. The lines for the player's own actions
 * come from static functions that need no printer and no earlier call.
 */
#include <gtest/gtest.h>

#include "EventPrinter.h"

namespace {

using player::EventPrinter;
using Lines = std::vector<std::string>;

ui::ScreenState Screen(std::string title = {}, std::string detail = {}) {
    ui::ScreenState s;
    s.title = std::move(title);
    s.detail = std::move(detail);
    return s;
}

TEST(EventPrinter, OneLinePerChangeAcrossASequenceOfSnapshots) {
    ui::ScreenState waiting = Screen("Checking", "step 1");
    waiting.waitingVisible = true;
    waiting.waitTitle = "Please wait";
    ui::ScreenState progress = Screen("Checking", "step 2");
    progress.progressText = "[##........]  20%";
    progress.progress = 0.2f;
    // A copy of the progress snapshot, so showing it changes nothing but the dialog and the
    // expected list holds that one line.
    ui::ScreenState dialog = progress;
    dialog.dialog = ui::DialogState{"Notice", "No network.\r\nRetry?", {"OK", "Cancel"}};

    struct Step {
        ui::ScreenState screen;
        std::optional<EM_GameState> state;
        Lines expected;
    };
    // A row is judged against the rows before it, so inserting or moving one changes what later
    // rows expect. The second row brings both a state and a title, and the state line comes first;
    // the third repeats it and yields nothing.
    const std::vector<Step> steps = {
        {ui::ScreenState{}, std::nullopt, {}},
        {Screen("Checking"), EM_GameState::emState_Logo, {"state: 0 emState_Logo", "title: Checking"}},
        {Screen("Checking"), EM_GameState::emState_Logo, {}},
        {waiting, EM_GameState::emState_Logo, {"detail: step 1", "waiting: \"Please wait\""}},
        {progress, EM_GameState::emState_Logo, {"detail: step 2", "progress: [##........]  20%", "waiting: done"}},
        {dialog, EM_GameState::emState_Logo,
         {"dialog: \"Notice\" \"No network.\\nRetry?\" buttons: [1] OK [2] Cancel"}},
        {progress, EM_GameState::emState_CheckVer, {"state: 1 emState_CheckVer", "dialog: closed"}},
        // A text that goes away is no event; the same dialog shown again is.
        {dialog, EM_GameState::emState_CheckVer,
         {"dialog: \"Notice\" \"No network.\\nRetry?\" buttons: [1] OK [2] Cancel"}},
        {Screen(), EM_GameState::emState_CheckVer, {"dialog: closed"}},
    };
    EventPrinter printer;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("snapshot " + std::to_string(i));
        EXPECT_EQ(printer.Step(steps[i].screen, steps[i].state), steps[i].expected);
    }
}

// Titles replaced within one frame each get their line, in order; the
// snapshot's title closes the list.
TEST(EventPrinter, TitlesSetWithinAFrameEachGetALine) {
    EventPrinter printer;
    // "Checking" is both in the frame's list and in the snapshot, yet gives one line.
    EXPECT_EQ(printer.Step(Screen("Checking"), EM_GameState::emState_CheckVer, {"Checking"}),
              (Lines{"state: 1 emState_CheckVer", "title: Checking"}));
    // "Up to date" was replaced before the snapshot was taken, so the list is its one source.
    EXPECT_EQ(printer.Step(Screen("Entering"), EM_GameState::emState_CheckVer, {"Up to date", "Entering"}),
              (Lines{"title: Up to date", "title: Entering"}));
    // A title shown again after another one is a new line; an empty one is none.
    EXPECT_EQ(printer.Step(Screen("Entering"), EM_GameState::emState_CheckVer, {"", "Entering"}),
              (Lines{"title: Entering"}));
    // Without a list the unchanged snapshot title is silent, so the repeated line above came from
    // the list.
    EXPECT_EQ(printer.Step(Screen("Entering"), EM_GameState::emState_CheckVer), Lines{});
}

TEST(EventPrinter, ADialogWithACloseButtonSaysSo) {
    ui::ScreenState screen;
    // The fourth member, true here, adds "close: [x]" after the numbered buttons.
    screen.dialog = ui::DialogState{"Mobile Data", "Continue?", {"OK"}, true};
    EventPrinter printer;
    EXPECT_EQ(printer.Step(screen, std::nullopt),
              (Lines{"dialog: \"Mobile Data\" \"Continue?\" buttons: [1] OK close: [x]"}));
    EXPECT_EQ(EventPrinter::PressedClose(), "pressed: [x] close");
}

TEST(EventPrinter, LinesOfThePlayersOwnActions) {
    EXPECT_EQ(EventPrinter::Pressed(2, "Cancel"), "pressed: [2] Cancel");
    // Quotes inside an argument are kept as they are, not escaped, so the line is for reading and
    // not for parsing back.
    EXPECT_EQ(EventPrinter::HostCall("activity", "SdkEventReport", {"login", "{\"a\":1}"}),
              "host: activity.SdkEventReport(\"login\", \"{\"a\":1}\")");
    EXPECT_EQ(EventPrinter::HostCall("activity", "GetPackageName", {}), "host: activity.GetPackageName()");
    EXPECT_EQ(EventPrinter::End(3, "time limit"), "end: exit 3 (time limit)");
    // A lone line feed or carriage return becomes a backslash and an n, and a tab becomes a space.
    // The pair "\r\n" in the dialog text further up gives a single "\n".
    EXPECT_EQ(EventPrinter::OneLine("a\nb\rc\td"), "a\\nb\\nc d");
}

}  // namespace

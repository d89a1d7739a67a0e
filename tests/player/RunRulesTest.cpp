/*
 * Pins down when a player run ends, with which exit code, and how it answers dialogs.
 * UntilReached, EndOfRun and AnswerControl are driven from tables, each row giving the inputs and
 * the expected decision. RepeatedAnswers keeps counts between calls, so its test depends on the
 * order of the calls. The last test builds a real splash screen and feeds what is captured from it
 * into UntilReached.
 */
#include <gtest/gtest.h>

#include "RunRules.h"
#include "platform/PlayerFixture.h"
#include "platform/Scene.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUISplash.h"

namespace {

using player::AnswerMode;
using player::FrameOutcome;
using player::UntilPoint;

TEST(RunRules, UntilPoints) {
    struct Row {
        UntilPoint until;
        std::optional<EM_GameState> state;
        bool reached;
    };
    // The points mean "at or past", not equality: State1 is met in CheckVer and still met in
    // Login. An empty state is a run without a core, which has not reached State1.
    const Row rows[] = {
        {UntilPoint::State1, std::nullopt, false},
        {UntilPoint::State1, EM_GameState::emState_Logo, false},
        {UntilPoint::State1, EM_GameState::emState_CheckVer, true},
        {UntilPoint::State1, EM_GameState::emState_Login, true},
        {UntilPoint::Handover, EM_GameState::emState_CheckVer, false},
        {UntilPoint::Handover, EM_GameState::emState_Demo, true},
        {UntilPoint::Handover, EM_GameState::emState_Game, true},
        {UntilPoint::HotStart, EM_GameState::emState_CheckVer, false},
        {UntilPoint::HotStart, EM_GameState::emState_Game, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(player::UntilName(row.until)) + " at " +
                     (row.state ? EM_GameStateName(*row.state) : "no core"));
        // The two flags, hot-start hand-over and dialog on screen, stay off so that the state
        // alone decides.
        EXPECT_EQ(player::UntilReached(row.until, row.state, false, false), row.reached);
    }
    EXPECT_TRUE(player::UntilReached(UntilPoint::HotStart, EM_GameState::emState_CheckVer, true, false))
        << "state 1 handing over to the hot-start chain is the hot start";
}

TEST(RunRules, ExitCodes) {
    struct Row {
        FrameOutcome outcome;
        std::optional<int> exitCode;
    };
    // Together the rows fix a precedence: an install request beats quitting, quitting beats the
    // until point, a repeated dialog and the time limit, and the time limit gives way to the
    // others. An empty exit code means the run goes on.
    const Row rows[] = {
        {{}, std::nullopt},
        {{.untilReached = true, .timeUp = true}, cli::kExitSuccess},
        // Quitting in the frame that reached the point is quitting.
        {{.untilReached = true, .quitRequested = true}, player::kExitQuit},
        // The install request quits the application as well: it still ended otherwise.
        {{.installRequested = true, .quitRequested = true}, player::kExitEndedOtherwise},
        {{.quitRequested = true, .dialogRepeated = true, .timeUp = true}, player::kExitQuit},
        {{.userQuit = true}, player::kExitQuit},
        {{.dialogRepeated = true, .timeUp = true}, player::kExitDialogRepeated},
        {{.timeUp = true}, player::kExitEndedOtherwise},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const auto end = player::EndOfRun(rows[i].outcome, UntilPoint::State1);
        // Stops the test on a mismatch, so the dereference of exitCode below happens only when
        // both sides hold a value.
        ASSERT_EQ(end.has_value(), rows[i].exitCode.has_value());
        if (end) {
            EXPECT_EQ(end->exitCode, *rows[i].exitCode);
            EXPECT_FALSE(end->reason.empty());
        }
    }
    // The player's own outcomes never reuse the shared codes.
    for (const int code : {player::kExitQuit, player::kExitEndedOtherwise, player::kExitDialogRepeated,
                           player::kExitFolderInUse}) {
        EXPECT_GT(code, cli::kExitUsage);
    }
}

TEST(RunRules, DialogAnswers) {
    using player::DialogControl;
    // Button numbers count from 1, so button(2) is the second button.
    const auto button = DialogControl::Button;
    struct Row {
        AnswerMode mode;
        // Read in order: the number of buttons, which one is OK, which one refuses, and whether
        // there is a close control. With neither role known, OK takes button 1 and Cancel takes
        // button 2 of 2.
        player::DialogButtons buttons;
        // Empty when nothing is pressed, either because the mode is Ask or because the box has no
        // button and no close control.
        std::optional<DialogControl> pressed;
    };
    const Row rows[] = {
        {AnswerMode::Ok, {2, 1, 2, true}, button(1)},
        {AnswerMode::Cancel, {2, 1, 2, true}, button(2)},
        // OK only: the refusal is the close button; without one the box offers none.
        {AnswerMode::Cancel, {1, 1, std::nullopt, true}, DialogControl::Close()},
        {AnswerMode::Ok, {1, 1, std::nullopt, true}, button(1)},
        {AnswerMode::Cancel, {1, 1, std::nullopt, false}, button(1)},
        {AnswerMode::Ok, {1, std::nullopt, 1, false}, button(1)},
        {AnswerMode::Ok, {2, std::nullopt, std::nullopt, false}, button(1)},
        {AnswerMode::Cancel, {2, std::nullopt, std::nullopt, false}, button(2)},
        {AnswerMode::Ok, {0, std::nullopt, std::nullopt, true}, DialogControl::Close()},
        {AnswerMode::Ask, {2, 1, 2, true}, std::nullopt},
        {AnswerMode::Ok, {0, std::nullopt, std::nullopt, false}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(player::AnswerControl(rows[i].mode, rows[i].buttons), rows[i].pressed);
    }
}

TEST(RunRules, ADialogAnsweredThreeTimesAlikeHasComeBackTooOften) {
    using player::DialogControl;
    const ui::DialogState retry{"Notice", "No network.", {"OK"}, true};
    player::RepeatedAnswers answers;
    for (int i = 0; i < player::RepeatedAnswers::kMaxSameAnswers; ++i) {
        EXPECT_TRUE(answers.Record(retry, DialogControl::Button(1)));
    }
    // Another answer, or another dialog, counts on its own.
    EXPECT_TRUE(answers.Record(retry, DialogControl::Close()));
    EXPECT_TRUE(answers.Record({"Notice", "Another text.", {"OK"}}, DialogControl::Button(1)));
    // The calls in between did not reset the count. This pair of dialog and answer already stands
    // at kMaxSameAnswers, so one more is refused, and so is the one after it.
    EXPECT_FALSE(answers.Record(retry, DialogControl::Button(1)));
    EXPECT_FALSE(answers.Record(retry, DialogControl::Button(1)));
}

}  // namespace

namespace {

// Captures the screen anew on each call, so the answer follows the agreement being shown and
// hidden.
bool DialogOnScreen() { return ui::TextScreen::Capture().dialog.has_value(); }

// The hand-over waits for the dialogs the game logic's first state shows
// (the agreement on a fresh home) to be answered.
TEST(RunRules, HandoverWaitsForTheDialogOnScreen) {
    platform::test::LogCapture quiet;
    CUISplash* splash = CUISplash::CreateScreen();
    EXPECT_TRUE(player::UntilReached(UntilPoint::Handover, EM_GameState::emState_Demo, false, DialogOnScreen()));
    splash->ShowReadAgreement({}, {});
    EXPECT_FALSE(player::UntilReached(UntilPoint::Handover, EM_GameState::emState_Demo, false, DialogOnScreen()));
    // State1 does not wait for dialogs: it is met while the agreement is still up.
    EXPECT_TRUE(player::UntilReached(UntilPoint::State1, EM_GameState::emState_Demo, false, DialogOnScreen()));
    // Hiding the agreement stands in for answering it.
    splash->m_cUIReadAgreement.lock()->SetVisible(false);
    EXPECT_TRUE(player::UntilReached(UntilPoint::Handover, EM_GameState::emState_Demo, false, DialogOnScreen()));
    // Clears the scene, so the splash made here does not show up in the captures of a later test.
    platform::SceneManager::Reset();
}

}  // namespace

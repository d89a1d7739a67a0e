#include <gtest/gtest.h>

#include "RunRules.h"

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
        EXPECT_EQ(player::UntilReached(row.until, row.state, false), row.reached);
    }
    EXPECT_TRUE(player::UntilReached(UntilPoint::HotStart, EM_GameState::emState_CheckVer, true))
        << "state 1 handing over to the hot-start chain is the hot start";
}

TEST(RunRules, ExitCodes) {
    struct Row {
        FrameOutcome outcome;
        std::optional<int> exitCode;
    };
    const Row rows[] = {
        {{}, std::nullopt},
        {{.untilReached = true, .quitRequested = true, .timeUp = true}, 0},
        // The install request quits the application as well: it is still 3.
        {{.installRequested = true, .quitRequested = true}, 3},
        {{.quitRequested = true, .timeUp = true}, 2},
        {{.userQuit = true}, 2},
        {{.timeUp = true}, 3},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const auto end = player::EndOfRun(rows[i].outcome, UntilPoint::State1);
        ASSERT_EQ(end.has_value(), rows[i].exitCode.has_value());
        if (end) {
            EXPECT_EQ(end->exitCode, *rows[i].exitCode);
            EXPECT_FALSE(end->reason.empty());
        }
    }
}

TEST(RunRules, DialogAnswers) {
    struct Row {
        AnswerMode mode;
        int count;
        std::optional<int> ok, cancel;
        std::optional<int> pressed;
    };
    const Row rows[] = {
        {AnswerMode::Ok, 2, 1, 2, 1},
        {AnswerMode::Cancel, 2, 1, 2, 2},
        {AnswerMode::Cancel, 1, 1, std::nullopt, 1},  // OK only: the one button there is
        {AnswerMode::Ok, 1, std::nullopt, 1, 1},
        {AnswerMode::Ok, 2, std::nullopt, std::nullopt, 1},
        {AnswerMode::Cancel, 2, std::nullopt, std::nullopt, 2},
        {AnswerMode::Ask, 2, 1, 2, std::nullopt},
        {AnswerMode::Ok, 0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Row& r = rows[i];
        EXPECT_EQ(player::AnswerButton(r.mode, r.count, r.ok, r.cancel), r.pressed);
    }
}

}  // namespace

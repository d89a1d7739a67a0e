#pragma once
// Fixture of the platform tests: a player on a manual clock that moves only
// when the test says, with the console captured instead of echoed.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Console.h"
#include "platform/Player.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "support/ConsoleCapture.h"

namespace platform::test {

using LogCapture = testsupport::ConsoleCapture;

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : m_clock(new ManualClock), m_player(std::unique_ptr<Clock>(m_clock)) {}

    // Destroys every object while the test's fixture members, which OnDestroy
    // may still write to, are alive.
    void TearDown() override { SceneManager::Reset(); }

    // Moves the clock by `step` seconds before each of `count` frames.
    void Frames(int count, double step = 0.25) {
        for (int i = 0; i < count; ++i) {
            m_clock->Advance(step);
            m_player.RunFrame();
        }
    }

    LogCapture m_log;  // outlives the player, so teardown messages are captured too
    ManualClock* m_clock;
    Player m_player;
};

}  // namespace platform::test

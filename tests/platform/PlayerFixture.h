#pragma once
// Fixture of the platform tests: a player on a manual clock that moves only
// when the test says, with the console captured instead of echoed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/Player.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace platform::test {

// Console messages raised while it lives.
class LogCapture {
public:
    LogCapture() {
        Console::SetEcho(false);
        m_handle = Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, LogType type) { m_messages.emplace_back(type, text); });
    }
    ~LogCapture() {
        Console::LogMessageReceived().Remove(m_handle);
        Console::SetEcho(true);
    }
    int Count(LogType type) const {
        int count = 0;
        for (const auto& message : m_messages) count += message.first == type;
        return count;
    }
    bool Has(LogType type, const std::string& part) const {
        for (const auto& [t, text] : m_messages) {
            if (t == type && text.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    Console::LogMessageEvent::Handle m_handle = 0;
    std::vector<std::pair<LogType, std::string>> m_messages;
};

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

/*
 * Checks the frame clock, the manual clock and the player's run loop. Each frame samples the clock
 * once and derives scaled and unscaled time from that sample, so the frame facts stay fixed until
 * the next frame while the realtime reading goes on. Time is reached through static calls and one
 * Player may exist at a time, which is why the tests that build their own player do not use the
 * shared fixture.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "PlayerFixture.h"
#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/Thread.h"

namespace platform::test {
namespace {

class TimeTest : public PlayerTest {};

TEST_F(TimeTest, FrameFactsFollowTheClockAndTheScale) {
    struct Row {
        double advance;
        float scale;
        float time, deltaTime, unscaledTime, unscaledDeltaTime;
        int frameCount;
    };
    // Rows build on each other and must stay in order. In the second, 0.25 s at scale 2 gives a
    // delta of 0.5, so scaled time goes from 0.5 to 1.0 while unscaled time goes from 0.5 to 0.75.
    const Row rows[] = {
        {0.5, 1.f, 0.5f, 0.5f, 0.5f, 0.5f, 1},
        {0.25, 2.f, 1.0f, 0.5f, 0.75f, 0.25f, 2},
        {1.0, 0.f, 1.0f, 0.f, 1.75f, 1.0f, 3},  // paused: scaled time stands still
        {0.0, 1.f, 1.0f, 0.f, 1.75f, 0.f, 4},
    };
    EXPECT_EQ(Time::FrameCount(), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frameCount);
        Time::SetTimeScale(row.scale);
        Frames(1, row.advance);
        EXPECT_FLOAT_EQ(Time::GetTime(), row.time);
        EXPECT_FLOAT_EQ(Time::DeltaTime(), row.deltaTime);
        EXPECT_FLOAT_EQ(Time::UnscaledTime(), row.unscaledTime);
        EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), row.unscaledDeltaTime);
        EXPECT_EQ(Time::FrameCount(), row.frameCount);
    }
}

TEST_F(TimeTest, RealtimeIsReadLiveWhileFrameFactsStay) {
    Frames(1, 1.0);
    // The clock moves here without a frame: realtime reads 1 + 2 = 3, while unscaled time keeps
    // the 1 sampled by the last frame.
    m_clock->Advance(2.0);
    EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), 3.f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 1.f);
}

TEST_F(TimeTest, InvalidTimeScaleIsRefused) {
    Time::SetTimeScale(0.5f);
    Time::SetTimeScale(-1.f);
    Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    // The negative and the NaN scale each log a warning and leave the earlier 0.5 in place.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    EXPECT_EQ(m_log.Count(LogType::Warning), 2);
}

TEST(ManualClock, MovesOnlyForwardAndNeverSleeps) {
    ManualClock clock(5.0);
    clock.Advance(-1.0);
    clock.Set(4.0);
    EXPECT_DOUBLE_EQ(clock.Now(), 5.0);
    // Had this moved the clock to 1e9, the Set below would count as a step back and be ignored.
    clock.SleepUntil(1e9);  // returns at once
    clock.Set(7.5);
    clock.Advance(0.5);
    EXPECT_DOUBLE_EQ(clock.Now(), 8.0);
}

// A clock that records the waits the player asks for instead of sleeping.
class PacedClock final : public Clock {
public:
    explicit PacedClock(std::vector<double>* waits) : m_waits(waits) {}
    double Now() const override { return m_fNow; }
    void SleepUntil(double time) override {
        m_waits->push_back(time);
        // Jumping exactly to the requested time makes the next frame's delta exact.
        m_fNow = time;
    }

private:
    // Borrowed: the vector must outlive the player that owns this clock.
    std::vector<double>* m_waits;
    double m_fNow = 100.0;
};

TEST(PlayerRun, PacesFramesToTheTargetRateOnARealClock) {
    LogCapture log;
    std::vector<double> waits;
    Player player(std::make_unique<PacedClock>(&waits));
    Time::SetTargetFrameRate(4);
    EXPECT_FALSE(player.Run(nullptr, 3));
    // Four frames a second are 0.25 s apart, counted from the clock's start at 100.
    EXPECT_EQ(waits, (std::vector<double>{100.25, 100.5, 100.75}));
    EXPECT_EQ(Time::FrameCount(), 3);
    // The first frame has no time behind it, so three frames make only two steps of 0.25 s.
    EXPECT_FLOAT_EQ(Time::GetTime(), 0.5f);
}

class PlayerRunTest : public PlayerTest {};

TEST_F(PlayerRunTest, RunStopsWhenThePredicateHoldsOrQuitIsRequested) {
    // The predicate ends the run at frame 3, well before the limit of 10, and makes Run return
    // true; reaching the limit returns false.
    EXPECT_TRUE(m_player.Run([] { return Time::FrameCount() == 3; }, 10));
    EXPECT_EQ(Time::FrameCount(), 3);
    EXPECT_FALSE(m_player.Run([] { return false; }, 2));
    EXPECT_EQ(Time::FrameCount(), 5);

    Application::Quit();
    // A quit requested beforehand stops Run before its first frame, so the count stays at 5.
    EXPECT_FALSE(m_player.Run(nullptr));
    // The quit request is static and would otherwise end later runs too.
    Application::ClearQuitRequest();
    EXPECT_EQ(Time::FrameCount(), 5);
}

TEST_F(PlayerRunTest, OnePlayerAtATimeAndItOwnsTheMainThread) {
    EXPECT_EQ(Player::Current(), &m_player);
    EXPECT_TRUE(IsMainThread());
    // The second constructor throws and must leave the first player registered as current.
    EXPECT_THROW(Player(std::make_unique<ManualClock>()), std::logic_error);
    EXPECT_EQ(Player::Current(), &m_player);
}

// Records whether the frame task ran before its Update.
class TaskObserver : public Component {
public:
    const bool* m_delivered = nullptr;
    std::vector<bool> m_seen;

protected:
    void Update() override { m_seen.push_back(*m_delivered); }
};

TEST_F(PlayerRunTest, FrameTasksRunBeforeUpdateAndTheirFailuresAreLogged) {
    bool delivered = false;
    auto* observer = GameObject::Create("observer")->AddComponent<TaskObserver>();
    observer->m_delivered = &delivered;
    // Added before the delivering task, so the failure also shows that one throwing task does not
    // keep the next from running.
    const auto failing = Player::AddFrameTask([] { throw std::runtime_error("network task failed"); });
    const auto delivering = Player::AddFrameTask([&] { delivered = true; });
    Frames(1);
    Player::RemoveFrameTask(failing);
    Player::RemoveFrameTask(delivering);
    // Reset after both tasks are removed: the second Update sees false only if the delivering task
    // no longer runs, and the exception count stays at 1.
    delivered = false;
    Frames(1);
    EXPECT_EQ(observer->m_seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_log.Count(LogType::Exception), 1);
}

}  // namespace
}  // namespace platform::test

#pragma once
// Time: the clocks the player runs on (the steady clock, or a manual clock
// that tests move by hand) and the engine's time facts for the frame: scaled
// and real time, frame deltas, frame count, time scale, target frame rate.

#include <atomic>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds from an arbitrary origin; never goes back.
    virtual double Now() const = 0;
    // Blocks until Now() reaches `time`. Only a real clock waits.
    virtual void SleepUntil(double time) {}
};

class SteadyClock final : public Clock {
public:
    double Now() const override;
    void SleepUntil(double time) override;
};

// Moves only when told to; any thread may read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : m_fNow(start) {}
    double Now() const override { return m_fNow.load(); }
    // Negative steps are ignored: a clock never goes back.
    void Advance(double seconds);
    void Set(double time);

private:
    std::atomic<double> m_fNow;
};

// The time facts. Frame values are fixed when the frame starts; the real time
// since start-up is read from the player's clock whenever asked.
class Time {
public:
    // Scaled seconds since the player started, at the start of this frame.
    static float GetTime();
    static double TimeAsDouble();
    // Scaled seconds the last frame took.
    static float DeltaTime();
    static float UnscaledTime();
    static float UnscaledDeltaTime();
    // Real seconds since the player started, now (from any thread).
    static float RealtimeSinceStartup();
    static double RealtimeSinceStartupAsDouble();
    // Frames started so far; 0 before the first.
    static int FrameCount();

    // 1 runs at real speed, 0 pauses scaled time; negative values are refused.
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Frames per second the player paces itself to on a real clock; -1: as fast as it can.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int rate);

private:
    friend class Player;

    // Starts from zero on `clock` (null: no player; real time then comes from a steady clock).
    static void Reset(const Clock* clock);
    static void BeginFrame();
};

}  // namespace platform

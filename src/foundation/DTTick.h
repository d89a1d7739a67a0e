#pragma once
// DTTick: a stopwatch started at construction; time() is the seconds since.
// Ticks are 100 ns from the steady clock, so a change of the wall clock or of
// daylight saving time never shows as elapsed time. Tests replace the source.

#include <cstdint>
#include <functional>
#include <string>

class DTTick {
public:
    using TickSource = std::function<std::int64_t()>;

    DTTick();

    // Seconds elapsed since construction.
    float time() const;
    // The same with two decimals ("0.00"), as the time lines of the log give it.
    std::string TimeText() const;

    // The current tick count of the source in use.
    static std::int64_t Now();
    // Replaces the tick source; none restores the steady clock.
    static void SetTickSource(TickSource source);

private:
    std::int64_t m_dt;
};

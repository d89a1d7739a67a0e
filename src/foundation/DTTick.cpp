/*
 * Measures elapsed seconds by subtracting a tick count saved at construction from the current one,
 * which comes from a replaceable process-wide source or else the steady clock.
 */
#include "foundation/DTTick.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

constexpr double kTicksPerSecond = 10'000'000.0;

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

DTTick::TickSource& Source() {
    static DTTick::TickSource source;
    return source;
}

}  // namespace

DTTick::DTTick() : m_dt(Now()) {}

// The difference is taken in integers before the division: 25,000,000 ticks give 2.5.
float DTTick::time() const { return static_cast<float>(static_cast<double>(Now() - m_dt) / kTicksPerSecond); }

std::string DTTick::TimeText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", time());
    return text;
}

std::int64_t DTTick::Now() {
    if (const TickSource& source = Source()) return source();
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DTTick::SetTickSource(TickSource source) { Source() = std::move(source); }

/*
 * Keeps one set of time facts and moves it on once per frame from the installed clock. Reset
 * installs the clock and zeroes the facts; BeginFrame then measures the step since the last frame
 * and adds it to the totals. The getters return these stored values, except real time since
 * start-up, which reads the clock on each call.
 */
#include "platform/Time.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Console.h"

namespace platform {
namespace {

struct Facts {
    double time = 0.0;
    double deltaTime = 0.0;
    double unscaledTime = 0.0;
    double unscaledDeltaTime = 0.0;
    double start = 0.0;
    double lastFrame = 0.0;
    int frameCount = 0;
    float timeScale = 1.f;
    int targetFrameRate = -1;
};

// Real time when no player runs.
const Clock& FallbackClock() {
    // Built on first use, so it is ready when the initialiser of g_facts asks for it during
    // start-up.
    static const SteadyClock clock;
    return clock;
}

std::atomic<const Clock*> g_clock{nullptr};
// Takes a start reading before any Reset, so real time counts from program start and not from the
// clock's arbitrary origin.
Facts g_facts = [] {
    Facts facts;
    facts.start = facts.lastFrame = FallbackClock().Now();
    return facts;
}();

const Clock& CurrentClock() {
    const Clock* clock = g_clock.load();
    return clock ? *clock : FallbackClock();
}

}  // namespace

double SteadyClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(double time) {
    const double wait = time - Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void ManualClock::Advance(double seconds) {
    if (seconds > 0) m_fNow.store(m_fNow.load() + seconds);
}

void ManualClock::Set(double time) {
    if (time > m_fNow.load()) m_fNow.store(time);
}

float Time::GetTime() { return static_cast<float>(g_facts.time); }
double Time::TimeAsDouble() { return g_facts.time; }
float Time::DeltaTime() { return static_cast<float>(g_facts.deltaTime); }
float Time::UnscaledTime() { return static_cast<float>(g_facts.unscaledTime); }
float Time::UnscaledDeltaTime() { return static_cast<float>(g_facts.unscaledDeltaTime); }
float Time::RealtimeSinceStartup() { return static_cast<float>(RealtimeSinceStartupAsDouble()); }
double Time::RealtimeSinceStartupAsDouble() { return CurrentClock().Now() - g_facts.start; }
int Time::FrameCount() { return g_facts.frameCount; }
float Time::TimeScale() { return g_facts.timeScale; }
int Time::TargetFrameRate() { return g_facts.targetFrameRate; }
void Time::SetTargetFrameRate(int rate) { g_facts.targetFrameRate = rate; }

void Time::SetTimeScale(float scale) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(scale >= 0.f) || std::isinf(scale)) {
        Console::LogWarning("Time.timeScale must be a finite value of 0 or more; keeping " +
                            std::to_string(g_facts.timeScale));
        return;
    }
    g_facts.timeScale = scale;
}

void Time::Reset(const Clock* clock) {
    // The clock must be stored first, as the start reading below has to come from the new one.
    g_clock.store(clock);
    g_facts = Facts{};
    g_facts.start = g_facts.lastFrame = CurrentClock().Now();
}

void Time::BeginFrame() {
    const double now = CurrentClock().Now();
    g_facts.unscaledDeltaTime = now > g_facts.lastFrame ? now - g_facts.lastFrame : 0.0;
    g_facts.lastFrame = now;
    // With the last frame at 10.0, now 10.5 and a scale of 0.5, the real step is 0.5 and the
    // scaled step 0.25. A scale of 0 stops time while unscaledTime goes on.
    g_facts.deltaTime = g_facts.unscaledDeltaTime * g_facts.timeScale;
    g_facts.unscaledTime += g_facts.unscaledDeltaTime;
    g_facts.time += g_facts.deltaTime;
    ++g_facts.frameCount;
}

}  // namespace platform

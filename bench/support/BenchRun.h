#pragma once
// Shared pieces of the side-by-side benchmarks: the data folder, running a
// reference tool and our own side with time, CPU time and peak memory, the
// frame loop in the player's order, and the result table.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Player.h"
#include "platform/Time.h"

namespace benchsupport {

// $PREFLIGHT_BENCH_DATA, or bench-data beside the build folder this program was built in.
inline std::filesystem::path DataDir(const std::string& name) {
    std::filesystem::path root;
    if (const char* env = std::getenv("PREFLIGHT_BENCH_DATA")) {
        root = env;
    } else {
        // <build>/<config>/bench/bench_x -> <build>/bench-data
        root = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bench-data";
    }
    root /= name;
    std::filesystem::create_directories(root);
    return root;
}

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One side of a row: wall time, CPU time (user + system) and memory. For a
// reference tool the memory is its own peak RSS; for our side it is how far
// our process's peak RSS rose above its RSS at the start of the run.
struct Result {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
    int exitCode = 0;
};

inline double CpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs argv[0] with its arguments; the time is wall-clock, CPU and peak are
// the child's own (getrusage of that child).
inline Result RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Result result;
    result.seconds = Now() - start;
    result.cpuSeconds = CpuSeconds(usage);
    result.peakKiB = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long StatusKiB(const std::string& field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::string(line).rfind(field + ":", 0) == 0) kib = std::strtol(line + field.size() + 1, nullptr, 10);
    }
    std::fclose(status);
    return kib;
}

// Our process's peak RSS so far, in KiB.
inline long PeakRssKiB() { return StatusKiB("VmHWM"); }

// Measures one run of our side: the peak RSS is reset to the current RSS
// first (/proc/self/clear_refs), so each run shows its own growth (what the
// run itself made resident).
// `run` returns the exit code.
inline Result MeasureOurs(const std::function<int()>& run) {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    // Free memory the allocator still holds from earlier runs goes back to
    // the system first, so a run that reuses it still shows its growth.
    ::malloc_trim(0);
    const long startKiB = StatusKiB("VmRSS");
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const double start = Now();
    Result result;
    result.exitCode = run();
    result.seconds = Now() - start;
    ::getrusage(RUSAGE_SELF, &after);
    result.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    result.peakKiB = std::max(0L, PeakRssKiB() - startKiB);
    return result;
}

// Whether `run` replaces `best` as the best of several runs: the fastest,
// but a failed run is kept, so it shows.
inline bool Better(const Result& best, const Result& run) {
    if (best.exitCode != 0) return false;
    return run.exitCode != 0 || best.seconds == 0.0 || run.seconds < best.seconds;
}

inline void KeepBest(Result& best, const Result& run) {
    if (Better(best, run)) best = run;
}

// Calls its function in its Update, as a component of the game does.
class FrameDriver final : public platform::Component {
public:
    std::function<void()> m_fnUpdate;

protected:
    void Update() override {
        if (m_fnUpdate) m_fnUpdate();
    }
};

// Runs frames at `frameRate` (-1: uncapped) until `done`, or `limitSeconds`
// passed; returns the frame count. `perFrame` runs in a component's Update,
// so each frame goes in the player's order: received data is delivered
// first, then the components update. The rate is set here, as a new player
// resets it.
inline long RunFrames(platform::Player& player, const std::function<void()>& perFrame,
                      const std::function<bool()>& done, int frameRate = -1, double limitSeconds = 600.0) {
    platform::Time::SetTargetFrameRate(frameRate);
    platform::GameObject* object = platform::GameObject::Create("BenchFrameDriver");
    object->AddComponent<FrameDriver>()->m_fnUpdate = perFrame;
    const double deadline = Now() + limitSeconds;
    long frames = 0;
    player.Run([&] {
        if (done() || Now() > deadline) return true;
        ++frames;
        return false;
    });
    platform::Object::Destroy(object);
    return frames;
}

inline double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

inline void PrintHeader(const std::string& title) {
    std::printf("\n%s\n%-44s %9s %9s %8s %9s %9s %9s %9s\n", title.c_str(), "case", "ours s", "ref s", "ours/ref",
                "CPU ours", "CPU ref", "MiB ours", "MiB ref");
}

// Memory: ours is our peak RSS growth in the run, the reference its own peak RSS.
inline void PrintRow(const std::string& name, const Result& ours, const Result& ref) {
    std::printf("%-44s %9.3f %9.3f %7.2fx %9.3f %9.3f %9.1f %9.1f\n", name.c_str(), ours.seconds, ref.seconds,
                ours.seconds / ref.seconds, ours.cpuSeconds, ref.cpuSeconds, MiB(ours.peakKiB), MiB(ref.peakKiB));
}

}  // namespace benchsupport

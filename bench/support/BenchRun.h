#pragma once
// Shared pieces of the side-by-side benchmarks: the data folder, running a
// reference tool with its time and peak memory, our own peak memory, and the
// result table.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

struct Result {
    double seconds = 0.0;
    long peakKiB = 0;
    int exitCode = 0;
};

// Runs argv[0] with its arguments; the time is wall-clock, the peak its own RSS.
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
    result.peakKiB = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs frames at `frameRate` (-1: uncapped) until `done`, or `limitSeconds`
// passed; returns the frame count. The rate is set here, as a new player resets it.
inline long RunFrames(platform::Player& player, const std::function<void()>& perFrame,
                      const std::function<bool()>& done, int frameRate = -1, double limitSeconds = 600.0) {
    platform::Time::SetTargetFrameRate(frameRate);
    const double deadline = Now() + limitSeconds;
    long frames = 0;
    player.Run([&] {
        if (done() || Now() > deadline) return true;
        perFrame();
        ++frames;
        return false;
    });
    return frames;
}

inline void PrintHeader(const std::string& title) {
    std::printf("\n%s\n%-34s %10s %12s %10s\n", title.c_str(), "run", "seconds", "peak MiB", "vs ref");
}

inline void PrintRow(const std::string& name, double seconds, long peakKiB, double refSeconds) {
    std::printf("%-34s %10.3f %12.1f %9.2fx\n", name.c_str(), seconds, peakKiB / 1024.0, seconds / refSeconds);
}

}  // namespace benchsupport

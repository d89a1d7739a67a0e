// The resumable unit streaming one large file from nginx to disk, side by
// side with `curl -o`, uncapped and at the player's 30 frames a second; our
// peak memory is shown for a 64 MiB and a 512 MiB file, so a peak that grows
// with the file stands out.

#include <unistd.h>

#include <fstream>
#include <random>

#include "support/BenchRun.h"
#include "support/NginxServer.h"
#include "update/ALDownload.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr std::uintmax_t kMiB = 1024 * 1024;
constexpr int kRuns = 3;

// Written a MiB at a time, so making the file does not raise our own peak.
void MakeFile(const fs::path& path, std::uintmax_t size) {
    std::error_code ec;
    if (fs::file_size(path, ec) == size && !ec) return;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(11);
    std::vector<std::uint64_t> block(kMiB / sizeof(std::uint64_t));
    for (std::uintmax_t done = 0; done < size; done += kMiB) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
    }
}

bool SameSize(const fs::path& a, std::uintmax_t size) {
    std::error_code ec;
    return fs::file_size(a, ec) == size && !ec;
}

struct Ours {
    Result result;
    long frames = 0;
    std::optional<std::string> error;
};

Ours RunOurs(const NginxServer& server, const std::string& name, const fs::path& target, int frameRate = -1) {
    fs::remove(target);
    Ours ours;
    ours.result = MeasureOurs([&] {
        platform::Player player;
        ALDownload download;
        bool completed = false;
        download.DownLoadByEngineWebRequest(
            server.Url(name), target.string(), nullptr,
            [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                completed = true;
                ours.error = error;
            },
            [&](IDownloadUnit& unit) {
                completed = true;
                ours.error = unit.GetError();
            });
        ours.frames = RunFrames(player, [&] { download.Update(); }, [&] { return completed; }, frameRate);
        return completed && !ours.error ? 0 : 1;
    });
    return ours;
}

void KeepBest(Ours& best, Ours run) {
    if (!best.error && (run.error || Better(best.result, run.result))) best = std::move(run);
}

// curl -o into `out`; the file is removed and the page cache's dirty pages
// written out first, so no run pays for the write-back of the one before.
Result RunCurl(const NginxServer& server, const std::string& name, const fs::path& out) {
    fs::remove(out);
    ::sync();
    return RunTool({"curl", "-sS", "-o", out.string(), server.Url(name)});
}

double MiBPerSecond(std::uintmax_t bytes, const Result& result) {
    return static_cast<double>(bytes / kMiB) / result.seconds;
}

}  // namespace

int main() {
    const fs::path data = DataDir("download_large");
    MakeFile(data / "www/small.bin", 64 * kMiB);
    MakeFile(data / "www/large.bin", 512 * kMiB);
    NginxServer server(data / "www", data / "nginx");
    if (!server.Start()) {
        std::fprintf(stderr, "nginx could not be started (is it installed?)\n");
        return 1;
    }

    // Best of three alternating runs each, as the disk's write-back makes
    // single runs noisy. The unit keeps the file on the device as it goes and
    // syncs it whole at the end; curl leaves it in the page cache, so curl
    // with its file synced afterwards compares like with like.
    Result curlSmall, curl, curlSynced;
    Ours small, large, large30;
    for (int run = 0; run < kRuns; ++run) {
        KeepBest(curlSmall, RunCurl(server, "small.bin", data / "curl.bin"));
        const Result c = RunCurl(server, "large.bin", data / "curl.bin");
        KeepBest(curl, c);
        Result synced = RunTool({"sync", (data / "curl.bin").string()});
        synced.seconds += c.seconds;
        synced.cpuSeconds += c.cpuSeconds;
        synced.peakKiB = std::max(synced.peakKiB, c.peakKiB);
        if (c.exitCode != 0) synced.exitCode = c.exitCode;
        KeepBest(curlSynced, synced);
        ::sync();
        KeepBest(small, RunOurs(server, "small.bin", data / "ours-small.bin"));
        ::sync();
        KeepBest(large, RunOurs(server, "large.bin", data / "ours-large.bin"));
        if (curl.exitCode != 0 || large.error) break;
    }
    // The player's usual rate, with the frame loop in its order. Run after
    // the uncapped runs: the memory the allocator keeps from a run that held a
    // frame's data would show again as growth in the uncapped runs after it.
    for (int run = 0; run < kRuns && !large30.error; ++run) {
        ::sync();
        KeepBest(large30, RunOurs(server, "large.bin", data / "ours-large.bin", 30));
    }

    PrintHeader("one file from nginx on 127.0.0.1 to disk, best of 3 (MiB: ours peak RSS growth, curl max RSS)");
    PrintRow("resumable unit, 64 MiB (curl -o)", small.result, curlSmall);
    PrintRow("resumable unit, 512 MiB (curl -o)", large.result, curl);
    PrintRow("resumable unit, 512 MiB (curl -o + sync)", large.result, curlSynced);
    PrintRow("resumable unit at 30 fps, 512 MiB (curl -o)", large30.result, curl);
    PrintRow("at 30 fps, 512 MiB (curl -o + sync)", large30.result, curlSynced);
    const double uncapped = MiBPerSecond(512 * kMiB, large.result);
    const double at30 = MiBPerSecond(512 * kMiB, large30.result);
    std::printf("throughput 512 MiB: %.0f MiB/s uncapped, %.0f MiB/s at 30 fps (%.0f%%); curl -o %.0f MiB/s\n",
                uncapped, at30, 100.0 * at30 / uncapped, MiBPerSecond(512 * kMiB, curl));
    std::printf("frames run: %ld (64 MiB), %ld (512 MiB) uncapped; %ld (512 MiB) at 30 fps\n", small.frames,
                large.frames, large30.frames);
    std::printf("aim: within 1.2x of curl -> %s; at 30 fps at least 80%% of uncapped -> %s\n",
                large.result.seconds <= 1.2 * curl.seconds ? "met" : "missed", at30 >= 0.8 * uncapped ? "met" : "missed");
    const bool ok = curl.exitCode == 0 && curlSynced.exitCode == 0 && curlSmall.exitCode == 0 &&
                    SameSize(data / "curl.bin", 512 * kMiB) && !small.error && !large.error && !large30.error &&
                    SameSize(data / "ours-large.bin", 512 * kMiB);
    if (!ok) {
        std::fprintf(stderr, "download failed: %s\n",
                     large.error.value_or(large30.error.value_or(small.error.value_or("size"))).c_str());
        return 1;
    }
    fs::remove(data / "curl.bin");
    fs::remove(data / "ours-small.bin");
    fs::remove(data / "ours-large.bin");
    return 0;
}

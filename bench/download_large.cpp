// The resumable unit streaming one large file from nginx to disk, side by
// side with `curl -o`; our peak memory is shown after a 64 MiB and after a
// 512 MiB file, so a peak that grows with the file stands out.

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
    platform::Player player;
    ALDownload download;
    Ours ours;
    bool completed = false;
    const double start = Now();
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
    ours.result = Result{Now() - start, PeakRssKiB(), completed && !ours.error ? 0 : 1};
    return ours;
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
    const long baseKiB = PeakRssKiB();

    // Best of three alternating runs each, as the disk's write-back makes single runs noisy.
    Result curl;
    curl.seconds = 1e9;
    // The unit keeps the file on the device as it goes and syncs it whole at
    // the end; curl leaves it in the page cache. Timing curl's file onto the
    // device as well compares like with like.
    Result curlSynced;
    curlSynced.seconds = 1e9;
    Ours large;
    large.result.seconds = 1e9;
    const Ours small = RunOurs(server, "small.bin", data / "ours-small.bin");
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts with no dirty pages left by the one before, whose
        // write-back would otherwise slow the next writer down.
        fs::remove(data / "curl.bin");
        ::sync();
        const Result c = RunTool({"curl", "-sS", "-o", (data / "curl.bin").string(), server.Url("large.bin")});
        if (c.exitCode != 0 || c.seconds < curl.seconds) curl = c;
        Result synced = RunTool({"sync", (data / "curl.bin").string()});
        synced.seconds += c.seconds;
        synced.peakKiB = std::max(synced.peakKiB, c.peakKiB);
        if (synced.exitCode != 0 || synced.seconds < curlSynced.seconds) curlSynced = synced;
        ::sync();
        Ours o = RunOurs(server, "large.bin", data / "ours-large.bin");
        if (o.error || o.result.seconds < large.result.seconds) large = std::move(o);
        if (curl.exitCode != 0 || large.error) break;
    }

    // At the player's usual 30 frames a second each frame takes in at most
    // what the network thread holds back for it.
    const Ours at30 = RunOurs(server, "small.bin", data / "ours-small.bin", 30);

    PrintHeader("one file from nginx on 127.0.0.1 to disk, best of 3 (peak MiB: whole process)");
    PrintRow("curl -o (512 MiB)", curl.seconds, curl.peakKiB, curl.seconds);
    PrintRow("curl -o, then sync FILE (512 MiB)", curlSynced.seconds, curlSynced.peakKiB, curl.seconds);
    PrintRow("resumable unit (64 MiB)", small.result.seconds, small.result.peakKiB, curl.seconds / 8);
    PrintRow("resumable unit (512 MiB)", large.result.seconds, large.result.peakKiB, curl.seconds);
    PrintRow("resumable unit at 30 fps (64 MiB)", at30.result.seconds, at30.result.peakKiB, curl.seconds / 8);
    std::printf("peak before any download: %.1f MiB; growth 64 -> 512 MiB file: %.1f MiB\n", baseKiB / 1024.0,
                (large.result.peakKiB - small.result.peakKiB) / 1024.0);
    std::printf("frames run: %ld (64 MiB), %ld (512 MiB) uncapped; %ld (64 MiB) at 30 fps\n", small.frames,
                large.frames, at30.frames);
    std::printf("aim: within 1.2x of curl -> %s (%.2fx of curl with its file synced)\n",
                large.result.seconds <= 1.2 * curl.seconds ? "met" : "missed", large.result.seconds / curlSynced.seconds);
    const bool ok = curl.exitCode == 0 && curlSynced.exitCode == 0 && SameSize(data / "curl.bin", 512 * kMiB) && !small.error && !large.error && !at30.error &&
                    SameSize(data / "ours-large.bin", 512 * kMiB);
    if (!ok) {
        std::fprintf(stderr, "download failed: %s\n", large.error.value_or(small.error.value_or("size")).c_str());
        return 1;
    }
    fs::remove(data / "curl.bin");
    fs::remove(data / "ours-small.bin");
    fs::remove(data / "ours-large.bin");
    return 0;
}

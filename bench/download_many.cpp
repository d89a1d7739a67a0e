// ALDownload fetching 2000 files of 64 KiB from nginx onto disk, side by side
// with curl fetching the same files five at a time.

#include <fstream>
#include <random>

#include "support/BenchRun.h"
#include "support/NginxServer.h"
#include "update/ALDownload.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr int kFiles = 2000;
constexpr std::size_t kFileSize = 64 * 1024;

std::string Name(int i) { return "files/" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".bin"; }

void MakeFiles(const fs::path& www) {
    if (fs::exists(www / Name(kFiles - 1))) return;
    std::mt19937 random(7);
    std::vector<char> bytes(kFileSize);
    for (int i = 0; i < kFiles; ++i) {
        for (auto& b : bytes) b = static_cast<char>(random());
        fs::create_directories((www / Name(i)).parent_path());
        std::ofstream(www / Name(i), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

bool AllFetched(const fs::path& out, int count = kFiles) {
    for (int i = 0; i < count; ++i) {
        std::error_code ec;
        if (fs::file_size(out / Name(i), ec) != kFileSize || ec) return false;
    }
    return true;
}

Result RunCurl(const NginxServer& server, const fs::path& data, const fs::path& out) {
    const fs::path config = data / "curl-urls.txt";
    {
        std::ofstream list(config);
        for (int i = 0; i < kFiles; ++i)
            list << "url = \"" << server.Url(Name(i)) << "\"\noutput = \"" << (out / Name(i)).string() << "\"\n";
    }
    return RunTool({"curl", "-sS", "--no-progress-meter", "--create-dirs", "--parallel", "--parallel-max", "5", "-K", config.string()});
}

Result RunOurs(const NginxServer& server, const fs::path& out, long& frames, int& failures, int count = kFiles,
              int frameRate = -1) {
    platform::Player player;
    ALDownload download;
    int completed = 0;
    const double start = Now();
    for (int i = 0; i < count; ++i)
        download.Download(server.Url(Name(i)), (out / Name(i)).string(), nullptr,
                          [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                              ++completed;
                              if (error) ++failures;
                          });
    frames = RunFrames(player, [&] { download.Update(); }, [&] { return completed == count; }, frameRate);
    return Result{Now() - start, PeakRssKiB(), completed == count ? 0 : 1};
}

}  // namespace

int main() {
    const fs::path data = DataDir("download_many");
    MakeFiles(data / "www");
    NginxServer server(data / "www", data / "nginx");
    if (!server.Start()) {
        std::fprintf(stderr, "nginx could not be started (is it installed?)\n");
        return 1;
    }

    // Best of three alternating runs each, as the disk's write-back makes single runs noisy.
    Result curl, ours;
    curl.seconds = ours.seconds = 1e9;
    long frames = 0;
    int failures = 0;
    bool curlOk = true, oursOk = true;
    for (int run = 0; run < 3 && curlOk && oursOk; ++run) {
        fs::remove_all(data / "out-curl");
        const Result c = RunCurl(server, data, data / "out-curl");
        curlOk = c.exitCode == 0 && AllFetched(data / "out-curl");
        if (c.seconds < curl.seconds) curl = c;
        fs::remove_all(data / "out-ours");
        long f = 0;
        const Result o = RunOurs(server, data / "out-ours", f, failures);
        oursOk = o.exitCode == 0 && failures == 0 && AllFetched(data / "out-ours");
        if (o.seconds < ours.seconds) {
            ours = o;
            frames = f;
        }
    }

    // The same front at the player's usual 30 frames a second, on a tenth of the files.
    fs::remove_all(data / "out-30fps");
    long frames30 = 0;
    const Result at30 = RunOurs(server, data / "out-30fps", frames30, failures, kFiles / 10, 30);
    oursOk = oursOk && at30.exitCode == 0 && AllFetched(data / "out-30fps", kFiles / 10);

    PrintHeader("2000 files of 64 KiB from nginx on 127.0.0.1, five at a time, best of 3");
    PrintRow("curl --parallel --parallel-max 5", curl.seconds, curl.peakKiB, curl.seconds);
    PrintRow("ALDownload", ours.seconds, ours.peakKiB, curl.seconds);
    PrintRow("ALDownload at 30 fps, 200 files", at30.seconds, at30.peakKiB, curl.seconds / 10);
    std::printf("frames run: %ld (uncapped, %.1f per file), %ld at 30 fps (%.2f per file)\n", frames,
                static_cast<double>(frames) / kFiles, frames30, static_cast<double>(frames30) / (kFiles / 10));
    std::printf("aim: within 1.5x of curl -> %s\n", ours.seconds <= 1.5 * curl.seconds ? "met" : "missed");
    if (!curlOk || !oursOk) {
        std::fprintf(stderr, "fetch incomplete: curl %s, ours %s (%d failed)\n", curlOk ? "ok" : "FAILED",
                     oursOk ? "ok" : "FAILED", failures);
        return 1;
    }
    for (const char* out : {"out-curl", "out-ours", "out-30fps"}) fs::remove_all(data / out);
    return 0;
}

// ALDownload fetching 2000 files of 64 KiB from nginx onto disk, uncapped and
// at the player's 30 frames a second, side by side with curl fetching the
// same files five at a time.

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

// One relative path serves as the source file, the URL and the output, so the trees can be checked
// by index. There are 20 folders of 100 files; 1999 gives files/19/f1999.bin.
std::string Name(int i) { return "files/" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".bin"; }

void MakeFiles(const fs::path& www) {
    // Files are written in rising order, so the presence of the last one stands for the whole set.
    if (fs::exists(www / Name(kFiles - 1))) return;
    std::mt19937 random(7);
    std::vector<char> bytes(kFileSize);
    for (int i = 0; i < kFiles; ++i) {
        for (auto& b : bytes) b = static_cast<char>(random());
        fs::create_directories((www / Name(i)).parent_path());
        std::ofstream(www / Name(i), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// Compares sizes only, not content. A missing file sets ec and counts as not fetched.
bool AllFetched(const fs::path& out) {
    for (int i = 0; i < kFiles; ++i) {
        std::error_code ec;
        if (fs::file_size(out / Name(i), ec) != kFileSize || ec) return false;
    }
    return true;
}

// The 2,000 URL and output pairs go through a config file, which keeps them off the command line.
// The inner block closes the stream, so the list is fully written before curl opens it.
Result RunCurl(const NginxServer& server, const fs::path& data, const fs::path& out) {
    const fs::path config = data / "curl-urls.txt";
    {
        std::ofstream list(config);
        for (int i = 0; i < kFiles; ++i)
            list << "url = \"" << server.Url(Name(i)) << "\"\noutput = \"" << (out / Name(i)).string() << "\"\n";
    }
    return RunTool({"curl", "-sS", "--no-progress-meter", "--create-dirs", "--parallel", "--parallel-max", "5", "-K", config.string()});
}

struct Ours {
    Result result;
    long frames = 0;
};

// Old output is removed before measuring starts, so AllFetched can't be satisfied by files of an
// earlier run. A frameRate of -1 runs uncapped.
Ours RunOurs(const NginxServer& server, const fs::path& out, int frameRate = -1) {
    fs::remove_all(out);
    Ours ours;
    ours.result = MeasureOurs([&] {
        platform::Player player;
        ALDownload download;
        int completed = 0, failures = 0;
        // Everything is queued before the first frame runs; the downloads then advance through
        // Update, called once a frame by RunFrames.
        for (int i = 0; i < kFiles; ++i)
            download.Download(server.Url(Name(i)), (out / Name(i)).string(), nullptr,
                              [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                                  // Failures count as completed too. The loop below waits for
                                  // 2,000 completions, so a failed file must not keep it from
                                  // ending; the failure shows in the exit code instead.
                                  ++completed;
                                  if (error) ++failures;
                              });
        ours.frames = RunFrames(player, [&] { download.Update(); }, [&] { return completed == kFiles; }, frameRate);
        // Both the callbacks and the disk must agree: no reported error, and each file present at
        // its full size.
        return completed == kFiles && failures == 0 && AllFetched(out) ? 0 : 1;
    });
    return ours;
}

void KeepBest(Ours& best, const Ours& run) {
    if (Better(best.result, run.result)) best = run;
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

    // Best of three alternating runs each, as the disk's write-back makes
    // single runs noisy; at 30 fps one run, as the frame rate sets its pace.
    Result curl;
    Ours ours, at30;
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(data / "out-curl");
        Result c = RunCurl(server, data, data / "out-curl");
        // An exit code of 0 is not enough; a run that left a file missing or short is turned into
        // a failure.
        if (c.exitCode == 0 && !AllFetched(data / "out-curl")) c.exitCode = 1;
        KeepBest(curl, c);
        KeepBest(ours, RunOurs(server, data / "out-ours"));
        // Once a failure is held as the best result there is nothing left to compare, so the
        // remaining runs are skipped.
        if (curl.exitCode != 0 || ours.result.exitCode != 0) break;
    }
    // The player's usual rate, with the frame loop in its order: one frame
    // per file in each of the five places, after the frame that starts them.
    at30 = RunOurs(server, data / "out-30fps", 30);

    PrintHeader("2000 files of 64 KiB from nginx on 127.0.0.1, five at a time (ref: curl --parallel --parallel-max 5)");
    PrintRow("ALDownload, best of 3", ours.result, curl);
    PrintRow("ALDownload at 30 fps", at30.result, curl);
    // The expected figure is 2000 / 5 = 400 frames that each finish five files, plus the first one
    // that starts them: 401, or 0.20 per file. More frames than that mean places stood idle
    // between files.
    std::printf("frames run: %ld uncapped (%.2f per file), %ld at 30 fps (%.2f per file; %d are 2000/5 + 1)\n",
                ours.frames, static_cast<double>(ours.frames) / kFiles, at30.frames,
                static_cast<double>(at30.frames) / kFiles, kFiles / 5 + 1);
    // The aim is only reported; missing it does not change the exit code, while an incomplete
    // fetch does.
    std::printf("aim: within 1.5x of curl -> %s\n", ours.result.seconds <= 1.5 * curl.seconds ? "met" : "missed");
    if (curl.exitCode != 0 || ours.result.exitCode != 0 || at30.result.exitCode != 0) {
        std::fprintf(stderr, "fetch incomplete: curl %s, ours %s, at 30 fps %s\n", curl.exitCode ? "FAILED" : "ok",
                     ours.result.exitCode ? "FAILED" : "ok", at30.result.exitCode ? "FAILED" : "ok");
        return 1;
    }
    // Only the outputs go, and only after success. The source files under www stay for the next
    // start, and a failed run keeps its output to look at.
    for (const char* out : {"out-curl", "out-ours", "out-30fps"}) fs::remove_all(data / out);
    return 0;
}

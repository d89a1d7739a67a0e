// The extraction routine's unpacker (4 KiB buffer, as the update uses it)
// unpacking a 300 MiB archive of 5000 files, side by side with `unzip -q`.

#include "platform/Application.h"
#include "platform/GameObject.h"
#include "support/BenchRun.h"
#include "update/ABUpdateManager.h"
#include "update/ABZipExtract.h"
#include "foundation/CResPath.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr int kFiles = 5000;
constexpr int kRuns = 3;

// Half of each file is random, half repeated text, so the archive holds both
// stored-like and well-compressed data. Made by Python's zipfile once.
bool MakeArchive(const fs::path& zip) {
    if (fs::exists(zip)) return true;
    const std::string script =
        "import zipfile,random,sys\n"
        "r=random.Random(5);size=300*1024*1024//5000;text=b'resource line of a table 0123456789\\n'*2000\n"
        "with zipfile.ZipFile(sys.argv[1]+'.part','w',zipfile.ZIP_DEFLATED) as z:\n"
        " for i in range(5000):\n"
        "  half=size//2\n"
        "  z.writestr('ab_ad/d%d/e%d/f%d.bytes'%(i%50,i%7,i),r.randbytes(half)+text[:size-half])\n";
    const Result made = RunTool({"python3", "-c", script, zip.string()});
    if (made.exitCode != 0) return false;
    fs::rename(zip.string() + ".part", zip);
    return true;
}

Result RunOurs(const fs::path& zip, const fs::path& root, std::string& error, int& files) {
    const double start = Now();
    ABZipExtract archive(ABUpdateManager::kExtractBufferSize);
    files = 0;
    if (archive.Open(zip.string(), root.string())) {
        for (auto step = archive.Next(); step != ABZipExtract::EStep::End; step = archive.Next()) {
            if (step == ABZipExtract::EStep::Failed) break;
            if (step == ABZipExtract::EStep::File) ++files;
        }
    }
    error = archive.Error();
    return Result{Now() - start, PeakRssKiB(), error.empty() ? 0 : 1};
}

// The update's own path: the routine over the local resource root, one
// progress report (and frame) per tenth of the bytes.
Result RunRoutine(const fs::path& zip, const fs::path& persistent, long& frames, float& last) {
    platform::Application::SetPersistentDataPath(persistent.string());
    // The routine logs each folder's unpack time, under the cache folder.
    platform::Application::SetTemporaryCachePath((persistent / "cache").string());
    CResPath::ResetCache();
    platform::Player player;
    ABUpdateManager* manager = platform::GameObject::Create("AppCore")->AddComponent<ABUpdateManager>();
    last = 0.0f;
    const double start = Now();
    manager->UnCompressFileProgress(zip.string(), [&](float progress) { last = progress; });
    frames = RunFrames(player, [] {}, [&] { return last >= 1.0f || last == ABUpdateManager::UnCompressFailed; });
    return Result{Now() - start, PeakRssKiB(), last >= 1.0f ? 0 : 1};
}

}  // namespace

int main() {
    const fs::path data = DataDir("extract");
    const fs::path zip = data / "archive.zip";
    if (!MakeArchive(zip)) {
        std::fprintf(stderr, "the archive could not be made (python3 missing?)\n");
        return 1;
    }
    Result unzip, ours, routine;
    unzip.seconds = ours.seconds = routine.seconds = 1e9;
    long frames = 0;
    float last = 0.0f;
    std::string error;
    int files = 0;
    for (int run = 0; run < kRuns && error.empty(); ++run) {
        fs::remove_all(data / "out-unzip");
        const Result u = RunTool({"unzip", "-q", "-o", zip.string(), "-d", (data / "out-unzip").string()});
        if (u.exitCode != 0 || u.seconds < unzip.seconds) unzip = u;
        fs::remove_all(data / "out-ours");
        const Result o = RunOurs(zip, data / "out-ours", error, files);
        if (o.seconds < ours.seconds) ours = o;
        fs::remove_all(data / "out-routine");
        long f = 0;
        const Result r = RunRoutine(zip, data / "out-routine", f, last);
        if (r.exitCode != 0 || r.seconds < routine.seconds) {
            routine = r;
            frames = f;
        }
    }
    PrintHeader("300 MiB archive of 5000 files, best of 3 (MiB: " + std::to_string(fs::file_size(zip) >> 20) +
                " on disk)");
    PrintRow("unzip -q", unzip.seconds, unzip.peakKiB, unzip.seconds);
    PrintRow("ABZipExtract, 4 KiB buffer", ours.seconds, ours.peakKiB, unzip.seconds);
    PrintRow("extraction routine (frames)", routine.seconds, routine.peakKiB, unzip.seconds);
    std::printf("frames run: %ld by the routine (uncapped); the unpacker alone runs straight through\n", frames);
    std::printf("aim: at least as fast as unzip -> %s\n", ours.seconds <= unzip.seconds ? "met" : "missed");
    fs::remove_all(data / "out-unzip");
    fs::remove_all(data / "out-ours");
    fs::remove_all(data / "out-routine");
    if (unzip.exitCode != 0 || !error.empty() || files != kFiles || routine.exitCode != 0) {
        std::fprintf(stderr, "extraction failed: unzip %d, ours %s (%d files), routine %.2f\n", unzip.exitCode,
                     error.c_str(), files, last);
        return 1;
    }
    return 0;
}

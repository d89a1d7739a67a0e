// The extraction routine's unpacker (4 KiB buffer, as the update uses it)
// unpacking a 300 MiB archive of 5000 files, alone and through the routine
// uncapped and at the player's 30 frames a second, side by side with
// `unzip -q`.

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
    return MeasureOurs([&] {
        ABZipExtract archive(ABUpdateManager::kExtractBufferSize);
        files = 0;
        if (archive.Open(zip.string(), root.string())) {
            for (auto step = archive.Next(); step != ABZipExtract::EStep::End; step = archive.Next()) {
                if (step == ABZipExtract::EStep::Failed) break;
                if (step == ABZipExtract::EStep::File) ++files;
            }
        }
        error = archive.Error();
        return error.empty() ? 0 : 1;
    });
}

// The update's own path: the routine over the local resource root, one
// progress report (and frame) per tenth of the bytes, at `frameRate`.
Result RunRoutine(const fs::path& zip, const fs::path& persistent, long& frames, int frameRate = -1) {
    fs::remove_all(persistent);
    platform::Application::SetPersistentDataPath(persistent.string());
    // The routine logs each folder's unpack time, under the cache folder.
    platform::Application::SetTemporaryCachePath((persistent / "cache").string());
    CResPath::ResetCache();
    return MeasureOurs([&] {
        platform::Player player;
        ABUpdateManager* manager = platform::GameObject::Create("AppCore")->AddComponent<ABUpdateManager>();
        float last = 0.0f;
        manager->UnCompressFileProgress(zip.string(), [&](float progress) { last = progress; });
        frames = RunFrames(
            player, [] {}, [&] { return last >= 1.0f || last == ABUpdateManager::UnCompressFailed; }, frameRate);
        return last >= 1.0f ? 0 : 1;
    });
}

}  // namespace

int main() {
    const fs::path data = DataDir("extract");
    const fs::path zip = data / "archive.zip";
    if (!MakeArchive(zip)) {
        std::fprintf(stderr, "the archive could not be made (python3 missing?)\n");
        return 1;
    }
    Result unzip, ours, routine, routine30;
    long frames = 0, frames30 = 0;
    std::string error;
    int files = 0;
    for (int run = 0; run < kRuns && error.empty(); ++run) {
        fs::remove_all(data / "out-unzip");
        KeepBest(unzip, RunTool({"unzip", "-q", "-o", zip.string(), "-d", (data / "out-unzip").string()}));
        fs::remove_all(data / "out-ours");
        KeepBest(ours, RunOurs(zip, data / "out-ours", error, files));
        long f = 0;
        const Result r = RunRoutine(zip, data / "out-routine", f);
        if (Better(routine, r)) {
            routine = r;
            frames = f;
        }
        // The player's usual rate: the routine's frames are paced to it.
        const Result r30 = RunRoutine(zip, data / "out-routine", f, 30);
        if (Better(routine30, r30)) {
            routine30 = r30;
            frames30 = f;
        }
    }
    PrintHeader("300 MiB archive of 5000 files, best of 3 (MiB: " + std::to_string(fs::file_size(zip) >> 20) +
                " on disk; ref: unzip -q)");
    PrintRow("ABZipExtract, 4 KiB buffer", ours, unzip);
    PrintRow("extraction routine (frames)", routine, unzip);
    PrintRow("extraction routine at 30 fps", routine30, unzip);
    std::printf("frames run by the routine: %ld uncapped, %ld at 30 fps; the unpacker alone runs straight through\n",
                frames, frames30);
    std::printf("aim: at least as fast as unzip -> %s\n", ours.seconds <= unzip.seconds ? "met" : "missed");
    fs::remove_all(data / "out-unzip");
    fs::remove_all(data / "out-ours");
    fs::remove_all(data / "out-routine");
    if (unzip.exitCode != 0 || !error.empty() || files != kFiles || routine.exitCode != 0 || routine30.exitCode != 0) {
        std::fprintf(stderr, "extraction failed: unzip %d, ours %s (%d files), routine %d, at 30 fps %d\n",
                     unzip.exitCode, error.c_str(), files, routine.exitCode, routine30.exitCode);
        return 1;
    }
    return 0;
}

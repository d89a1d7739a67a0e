// Loading the game logic's two code modules (the sample's first-pass plug-in
// and main module, version A) the way the hot start does, from bytes in
// memory through the hot-update runtime (an anonymous memory file opened
// with dlopen, the metadata and fingerprint checks, the types registered),
// against dlopen of the same files from disk with the entry point read and
// the types registered. Each load of either side maps a fresh copy (a new
// memory file, or a fresh copy of the file on disk), as a start-up does; the
// copies stay mapped, as loaded modules do.

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hotload/HybridBuildSettings.h"
#include "platform/CodeAbi.h"
#include "platform/HotRuntime.h"
#include "support/BenchRun.h"
#include "support/FileContents.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr int kLoads = 40;  // loads of both modules per run
constexpr int kRuns = 3;

std::vector<fs::path> ModuleFiles() {
    const fs::path folder = fs::path(PREFLIGHT_SAMPLE_BUILD_DIR) / "gamelogic" / "A";
    std::vector<fs::path> files;
    for (const std::string& name : HybridBuildSettings::HotAssemblyNames()) {
        files.push_back(folder / HybridBuildSettings::AssemblyFileEntry(name));
    }
    return files;
}

void LoadAllMetadata() {
    const auto names = HybridBuildSettings::AotAssemblyNames();
    platform::HotRuntime::DeclareAotImages({names.begin(), names.end()});
    for (const std::string& name : names) {
        const std::string descriptor = platform::HotRuntime::ImageDescriptor(name);
        platform::HotRuntime::LoadMetadataForAOTAssembly(
            {reinterpret_cast<const std::uint8_t*>(descriptor.data()), descriptor.size()},
            platform::HomologousImageMode::Consistent);
    }
}

// dlopen of a file on disk, its entry point called and its types registered.
bool LoadFromDisk(const fs::path& file) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto entry = reinterpret_cast<platform::CodeModuleEntry>(dlsym(library, platform::kCodeModuleEntryPoint));
    if (!entry) return false;
    entry()->registerTypes();
    return true;
}

}  // namespace

int main() {
    const std::vector<fs::path> files = ModuleFiles();
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const fs::path& file : files) {
        bytes.push_back(testsupport::ReadBytes(file));
        if (bytes.back().empty()) {
            std::fprintf(stderr, "hot_modules: %s is missing; build the samples first\n", file.c_str());
            return 1;
        }
    }
    LoadAllMetadata();
    // Fresh copies on disk, one per load, so that each dlopen maps the file anew.
    const fs::path copies = DataDir("hot_modules");
    int copyIndex = 0;
    auto freshCopies = [&] {
        std::vector<fs::path> paths;
        for (const fs::path& file : files) {
            paths.push_back(copies / (std::to_string(copyIndex++) + "-" + file.filename().string()));
            fs::copy_file(file, paths.back(), fs::copy_options::overwrite_existing);
        }
        return paths;
    };

    Result ours, ref;
    int failed = 0;
    for (int run = 0; run < kRuns; ++run) {
        KeepBest(ours, MeasureOurs([&] {
                     for (int i = 0; i < kLoads; ++i) {
                         for (std::size_t m = 0; m < bytes.size(); ++m) {
                             try {
                                 platform::HotRuntime::LoadAssembly(bytes[m], files[m].filename().string());
                             } catch (const platform::CodeModuleError& error) {
                                 std::fprintf(stderr, "%s\n", error.what());
                                 ++failed;
                             }
                         }
                     }
                     return failed;
                 }));
        std::vector<std::vector<fs::path>> paths;
        for (int i = 0; i < kLoads; ++i) paths.push_back(freshCopies());
        KeepBest(ref, MeasureOurs([&] {
                     for (const auto& pair : paths) {
                         for (const fs::path& path : pair) failed += LoadFromDisk(path) ? 0 : 1;
                     }
                     return failed;
                 }));
    }
    fs::remove_all(copies);
    PrintHeader("Both game-logic modules, " + std::to_string(kLoads) + " loads per run, best of " +
                std::to_string(kRuns) + " (ours: from memory through the runtime | ref: dlopen from disk)");
    PrintRow("load both modules x" + std::to_string(kLoads), ours, ref);
    std::printf("per load of both: ours %.3f ms, ref %.3f ms\n", ours.seconds * 1e3 / kLoads,
                ref.seconds * 1e3 / kLoads);
    return failed == 0 ? 0 : 1;
}

// Unloading 1,000 bundles under the default budget (one bundle a frame):
// a project of 1,000 bundles with one small text asset each is built once
// in the data folder; the package starts in mode 2 on it with the player on
// a manual clock at 30 frames a second, loads every asset, unloads every
// list in one frame and runs frames until every bundle is unloaded. Printed:
// the frames and the time until then, the frame that handed the bundles
// over, the later frames that unloaded one and the longest of them, side by side with the engine's own unload of the
// same 1,000 bundles in one loop.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "korrin/AssetBundleTarget.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/AssetUnloadManager.h"
#include "korrin/OffSizeFillUtil.h"
#include "korrin/Singleton.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/Player.h"
#include "platform/TextAsset.h"
#include "support/AssetProject.h"
#include "support/BenchRun.h"

namespace fs = std::filesystem;
using namespace benchsupport;
using Korrin::AssetLoad::AssetBundleTarget;
using Korrin::AssetLoad::AssetList;
using Korrin::AssetLoad::AssetLoadManager;
using Korrin::AssetLoad::LoadState;

namespace {

constexpr int kBundles = 1000;
constexpr int kRuns = 3;
constexpr double kFrameSeconds = 1.0 / 30.0;

std::string AssetPath(int bundle) { return "Assets/Res/B" + std::to_string(bundle) + "/Item.txt"; }

// The project, one folder and one bundle per asset; made once.
void MakeProject(const fs::path& data) {
    if (ProjectBuilt(data)) return;
    const fs::path project = data / "project";
    std::string map;
    for (int b = 0; b < kBundles; ++b) {
        WriteText(project / AssetPath(b), "row\t" + std::to_string(b) + "\n");
        map += "b" + std::to_string(b) + ".ab\tAssets/Res/B" + std::to_string(b) + "/**\n";
    }
    BuildProject(data, map);
}

struct Figures {
    Result total;                // from the unload requests to the last bundle unloaded
    long frames = 0;             // frames run in that time
    long unloadingFrames = 0;    // frames that unloaded a bundle
    double longestFrame = 0.0;   // the longest of those, in seconds
    double handOverFrame = 0.0;  // the frame that unloaded the bundle loaders and queued their bundles
    double unloadingSeconds = 0.0;
    Result reference;            // AssetBundle::Unload(true) of the same bundles in one loop
};

int Loaded(const std::vector<std::shared_ptr<AssetBundleTarget>>& targets) {
    return static_cast<int>(std::count_if(targets.begin(), targets.end(), [](const auto& target) {
        return target->loadState == LoadState::Loaded;
    }));
}

// One run: load everything, unload everything, frames until the last goes.
int Run(Figures& figures) {
    auto clock = std::make_unique<platform::ManualClock>();
    platform::ManualClock& time = *clock;
    platform::Player player(std::move(clock));
    AssetLoadManager& manager = *AssetLoadManager::Instance();
    if (!manager.Prepared()) return 1;
    // The start-up bridge's tuning.
    manager.unloadPaddingTime = 10.f;
    manager.minUnloadAssetCounter = 60;
    Korrin::AssetLoad::AssetUnloadManager::Instance()->maxUnloadPerFrame = 1.f;

    const platform::AssetType* type = &platform::AssetType::Of<platform::TextAsset>();
    std::vector<std::shared_ptr<AssetList>> lists;
    for (int b = 0; b < kBundles; ++b) lists.push_back(manager.LoadAssetList(AssetPath(b), type));
    std::vector<std::shared_ptr<AssetBundleTarget>> targets;
    for (const auto& [path, target] : AssetBundleTarget::AssetBundleTargets()) targets.push_back(target);
    if (Loaded(targets) != kBundles) return 1;

    const double start = Now();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    for (const auto& list : lists) manager.UnloadAsset(list->Assets->GetHashCode());
    const auto& queue = Korrin::AssetLoad::AssetUnloadManager::Instance()->unloadingAssetBundles();
    int loaded = kBundles;
    while (loaded > 0 && figures.frames < 100000) {
        time.Advance(kFrameSeconds);
        const int queuedBefore = queue.Count();
        const double frameStart = Now();
        player.RunFrame();
        const double frameSeconds = Now() - frameStart;
        ++figures.frames;
        const int now = Loaded(targets);
        if (queue.Count() > queuedBefore) {
            figures.handOverFrame = frameSeconds;
        } else if (now < loaded) {
            ++figures.unloadingFrames;
            figures.unloadingSeconds += frameSeconds;
            figures.longestFrame = std::max(figures.longestFrame, frameSeconds);
        }
        loaded = now;
    }
    figures.total.seconds = Now() - start;
    ::getrusage(RUSAGE_SELF, &after);
    figures.total.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    Korrin::Common::Singletons::DestroyAll();

    // The reference: the engine unloads the same bundles, one after the other.
    std::vector<std::shared_ptr<platform::AssetBundle>> bundles;
    for (const auto& target : targets) {
        auto bundle = Korrin::AssetLoad::OffSizeFillUtil::AssetBundleLoad(target->loadPath);
        if (!bundle || !bundle->LoadAsset(bundle->GetAllAssetNames().front())) return 1;
        bundles.push_back(std::move(bundle));
    }
    const double refStart = Now();
    for (const auto& bundle : bundles) bundle->Unload(true);
    figures.reference.seconds = Now() - refStart;
    return loaded == 0 ? 0 : 1;
}

}  // namespace

int main() {
    const fs::path data = DataDir("asset_unload");
    MakeProject(data);
    UseDataFolder(data);

    Figures best;
    for (int run = 0; run < kRuns; ++run) {
        Figures figures;
        if (Run(figures) != 0) {
            std::fprintf(stderr, "run %d: the bundles were not all loaded and unloaded\n", run);
            return 1;
        }
        if (run == 0 || figures.total.seconds < best.total.seconds) best = figures;
    }
    std::printf("\nUnloading %d bundles, one text asset each, at maxUnloadPerFrame 1, unloadPaddingTime 10 s, "
                "30 frames a second on a manual clock (best of %d)\n",
                kBundles, kRuns);
    std::printf("%-52s %12ld\n", "frames until the last bundle was unloaded", best.frames);
    std::printf("%-52s %12.1f\n", "game time of those frames, s", static_cast<double>(best.frames) * kFrameSeconds);
    std::printf("%-52s %12.3f\n", "wall time of those frames, s", best.total.seconds);
    std::printf("%-52s %12.3f\n", "CPU time of those frames, s", best.total.cpuSeconds);
    std::printf("%-52s %12.1f\n", "the hand-over frame (1,000 bundle loaders), us", best.handOverFrame * 1e6);
    std::printf("%-52s %12ld\n", "later frames that unloaded a bundle", best.unloadingFrames);
    std::printf("%-52s %12.1f\n", "mean of those frames, us", best.unloadingSeconds * 1e6 / static_cast<double>(best.unloadingFrames));
    std::printf("%-52s %12.1f\n", "longest of those frames, us", best.longestFrame * 1e6);
    std::printf("%-52s %12.1f\n", "ref: AssetBundle::Unload(true), per bundle, us",
                best.reference.seconds * 1e6 / kBundles);
    return 0;
}

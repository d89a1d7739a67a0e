// Loading every bundle of a set of 200 (200 MiB of assets decompressed, text
// and binary) asynchronously, all requested in one frame, each bundle's
// assets loaded as soon as the bundle is: uncapped and at the player's 30
// frames a second, side by side with `lz4 -d` of the same payloads, one file
// after the other.

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/Player.h"
#include "platform/TextAsset.h"
#include "support/BenchRun.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr int kBundles = 200;
constexpr int kAssetsPerBundle = 4;
constexpr std::size_t kAssetBytes = 256 * 1024;  // 200 × 4 × 256 KiB = 200 MiB
constexpr int kRuns = 3;
constexpr std::uint64_t kOffsetHeader = 30;  // package bundles carry it in front

// Table-like text with varying numbers, or binary that is half random, half
// a repeated pattern.
std::vector<std::uint8_t> Payload(std::mt19937& random, bool text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kAssetBytes);
    if (text) {
        while (bytes.size() < kAssetBytes) {
            const std::string line = std::to_string(random() % 100000) + "\tItem name " + std::to_string(random() % 977) +
                                     "\t" + std::to_string(random() % 60) + "\tdescription of the item\n";
            bytes.insert(bytes.end(), line.begin(), line.end());
        }
        bytes.resize(kAssetBytes);
    } else {
        for (std::size_t i = 0; i < kAssetBytes / 2; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
        for (std::size_t i = kAssetBytes / 2; i < kAssetBytes; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 251));
    }
    return bytes;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::uint64_t prefix = 0) {
    std::ofstream out(path, std::ios::binary);
    const std::string zeros(prefix, '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bundles, and for the reference each raw payload compressed by `lz4 -9`
// (the writer's LZ4 HC). Made once, kept in the data folder.
bool MakeSet(const fs::path& data, std::vector<std::string>& bundles, std::vector<std::string>& lz4Files) {
    const fs::path done = data / "complete";
    std::mt19937 random(7);
    std::vector<std::string> raw;
    for (int b = 0; b < kBundles; ++b) {
        const fs::path bundle = data / ("bundle" + std::to_string(b) + ".ab");
        bundles.push_back(bundle.string());
        platform::BundleWriter writer;
        for (int a = 0; a < kAssetsPerBundle; ++a) {
            const fs::path file = data / ("payload" + std::to_string(b) + "-" + std::to_string(a) + ".bytes");
            lz4Files.push_back(file.string() + ".lz4");
            if (fs::exists(done)) continue;
            const auto bytes = Payload(random, a % 2 == 0);
            writer.Add("assets/bench/" + file.filename().string(), "TextAsset", bytes);
            WriteFile(file, bytes);
            raw.push_back(file.string());
        }
        if (!fs::exists(done)) WriteFile(bundle, writer.Finish(), kOffsetHeader);
    }
    if (fs::exists(done)) return true;
    std::vector<std::string> args{"lz4", "-q", "-f", "-9", "-m"};
    args.insert(args.end(), raw.begin(), raw.end());
    if (RunTool(args).exitCode != 0) return false;
    for (const auto& file : raw) fs::remove(file);
    std::ofstream(done) << "ok\n";
    return true;
}

// Every bundle requested in one frame; each bundle's assets requested when
// it completes; done when every asset is loaded. The assets stay held to the
// end, so the memory figure counts all of them.
Result RunOurs(const std::vector<std::string>& bundles, int frameRate, long& frames, std::size_t& bytes) {
    return MeasureOurs([&] {
        platform::Player player;
        std::vector<std::shared_ptr<platform::AssetBundleCreateRequest>> loads;
        std::vector<std::shared_ptr<platform::AssetBundleRequest>> assetLoads;
        std::size_t finished = 0;
        bool requested = false;
        frames = RunFrames(
            player,
            [&] {
                if (requested) return;
                requested = true;
                for (const auto& path : bundles) {
                    auto load = platform::AssetBundle::LoadFromFileAsync(path, 0, kOffsetHeader);
                    load->AddCompleted([&, load = load.get()](platform::AsyncOperation&) {
                        auto bundle = load->assetBundle();
                        if (!bundle) return;
                        auto assets = bundle->LoadAllAssetsAsync(platform::AssetType::Of<platform::TextAsset>());
                        assets->AddCompleted([&](platform::AsyncOperation&) { ++finished; });
                        assetLoads.push_back(std::move(assets));
                    });
                    loads.push_back(std::move(load));
                }
            },
            [&] { return finished == bundles.size(); }, frameRate);
        bytes = 0;
        for (const auto& load : assetLoads) {
            for (const auto& asset : load->allAssets()) {
                if (auto* text = dynamic_cast<platform::TextAsset*>(asset.get())) bytes += text->bytes().size();
            }
        }
        const bool complete = finished == bundles.size() && bytes == kBundles * kAssetsPerBundle * kAssetBytes;
        platform::AssetBundle::UnloadAllAssetBundles(true);
        return complete ? 0 : 1;
    });
}

}  // namespace

int main() {
    const fs::path data = DataDir("bundle_load");
    std::vector<std::string> bundles, lz4Files;
    if (!MakeSet(data, bundles, lz4Files)) {
        std::fprintf(stderr, "the bundle set could not be made (lz4 missing?)\n");
        return 1;
    }
    // One lz4 process decompresses every payload, one after the other, into nothing.
    std::vector<std::string> lz4{"sh", "-c", "exec lz4 -q -d -c -m \"$@\" > /dev/null", "sh"};
    lz4.insert(lz4.end(), lz4Files.begin(), lz4Files.end());

    Result ref, ours, ours30;
    long frames = 0, frames30 = 0;
    std::size_t bytes = 0, bytes30 = 0;
    for (int run = 0; run < kRuns; ++run) {
        KeepBest(ref, RunTool(lz4));
        long f = 0;
        std::size_t b = 0;
        const Result r = RunOurs(bundles, -1, f, b);
        if (Better(ours, r)) {
            ours = r;
            frames = f;
            bytes = b;
        }
        const Result r30 = RunOurs(bundles, 30, f, b);
        if (Better(ours30, r30)) {
            ours30 = r30;
            frames30 = f;
            bytes30 = b;
        }
    }
    std::uintmax_t onDisk = 0;
    for (const auto& path : bundles) onDisk += fs::file_size(path);
    PrintHeader("200 bundles, 200 MiB of assets decompressed (" + std::to_string(onDisk >> 20) +
                " MiB on disk), all requested in one frame, best of 3 (ref: lz4 -d, one file after the other)");
    PrintRow("bundles and their assets, async, uncapped", ours, ref);
    PrintRow("bundles and their assets, async, 30 fps", ours30, ref);
    std::printf("frames: %ld uncapped, %ld at 30 fps; asset bytes held: %zu MiB\n", frames, frames30, bytes >> 20);
    const long budgetKiB = static_cast<long>(kBundles * kAssetsPerBundle * kAssetBytes / 1024) + 32 * 1024;
    std::printf("aim: at least as fast as lz4 -d -> %s; peak memory within the assets + 32 MiB (%ld MiB) -> %s\n",
                ours.seconds <= ref.seconds ? "met" : "missed", budgetKiB / 1024,
                ours.peakKiB <= budgetKiB && ours30.peakKiB <= budgetKiB ? "met" : "missed");
    if (ref.exitCode != 0 || ours.exitCode != 0 || ours30.exitCode != 0 || bytes != bytes30) {
        std::fprintf(stderr, "a load failed: lz4 %d, ours %d, at 30 fps %d\n", ref.exitCode, ours.exitCode,
                     ours30.exitCode);
        return 1;
    }
    return 0;
}

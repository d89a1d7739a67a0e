// Requests for what is already there, side by side with a plain hash map of
// the same keys: 100,000 asset requests through the asset load manager for
// assets it has loaded, and 100,000 version-tree lookups (the file record
// and the bundle name of a project path). The project, 1,000 small text
// assets in 100 folders (10 groups of 10), is built into 100 bundles, one
// per folder, once, in the data folder; the package starts in mode 2 on it
// with the player on a manual clock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/AssetLoadManager.h"
#include "korrin/LocalVersion.h"
#include "korrin/Singleton.h"
#include "korrin/Utility.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/Player.h"
#include "platform/TextAsset.h"
#include "support/AssetProject.h"
#include "support/BenchRun.h"

namespace fs = std::filesystem;
using namespace benchsupport;
using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetFile;
using Korrin::AssetLoad::AssetLoadManager;
using Korrin::AssetLoad::LocalVersion;
using Korrin::AssetLoad::ResourcesLoadMode;
using Korrin::AssetLoad::Utility;

namespace {

constexpr int kGroups = 10;
constexpr int kFoldersPerGroup = 10;
constexpr int kAssetsPerFolder = 10;
constexpr int kRequests = 100000;
constexpr int kRuns = 3;

// The project paths of every asset, in folder order.
std::vector<std::string> AssetPaths() {
    std::vector<std::string> paths;
    for (int g = 0; g < kGroups; ++g) {
        for (int f = 0; f < kFoldersPerGroup; ++f) {
            for (int a = 0; a < kAssetsPerFolder; ++a) {
                paths.push_back("Assets/Res/Group" + std::to_string(g) + "/Folder" + std::to_string(f) + "/Item" +
                                std::to_string(a) + ".txt");
            }
        }
    }
    return paths;
}

// The project, its build map and its bundles under data/StreamingAssets/KRN;
// made once, kept in the data folder.
void MakeProject(const fs::path& data, const std::vector<std::string>& paths) {
    if (ProjectBuilt(data)) return;
    const fs::path project = data / "project";
    for (const std::string& path : paths) WriteText(project / path, "row\t" + path + "\n");
    std::string map;
    for (int g = 0; g < kGroups; ++g) {
        for (int f = 0; f < kFoldersPerGroup; ++f) {
            const std::string folder = "Group" + std::to_string(g) + "/Folder" + std::to_string(f);
            map += "g" + std::to_string(g) + "f" + std::to_string(f) + ".ab\tAssets/Res/" + folder + "/**\n";
        }
    }
    BuildProject(data, map);
}

// `request(path)` for kRequests paths, cycling over `paths`.
template <typename Request>
Result Requests(const std::vector<std::string>& paths, Request request) {
    return Time([&] {
        for (int i = 0; i < kRequests; ++i) benchmark::DoNotOptimize(request(paths[i % paths.size()]));
    });
}

struct Row {
    std::string name;
    Result ours, ref;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\n%d requests cycling over %zu assets, best of %d (ref: std::unordered_map of the same keys)\n",
                kRequests, static_cast<std::size_t>(kGroups * kFoldersPerGroup * kAssetsPerFolder), kRuns);
    std::printf("%-40s %9s %9s %9s %9s %8s %9s %9s\n", "case", "ours ms", "ref ms", "ours ns", "ref ns", "ours/ref",
                "CPU ours", "CPU ref");
    for (const Row& row : rows) {
        std::printf("%-40s %9.3f %9.3f %9.1f %9.1f %7.1fx %9.3f %9.3f\n", row.name.c_str(), row.ours.seconds * 1e3,
                    row.ref.seconds * 1e3, row.ours.seconds * 1e9 / kRequests, row.ref.seconds * 1e9 / kRequests,
                    row.ours.seconds / row.ref.seconds, row.ours.cpuSeconds, row.ref.cpuSeconds);
    }
}

}  // namespace

int main() {
    const fs::path data = DataDir("asset_requests");
    const std::vector<std::string> paths = AssetPaths();
    MakeProject(data, paths);
    UseDataFolder(data);

    int failed = 0;
    std::vector<Row> rows;
    {
        platform::Player player(std::make_unique<platform::ManualClock>());
        AssetLoadManager& manager = *AssetLoadManager::Instance();
        const platform::AssetType* type = &platform::AssetType::Of<platform::TextAsset>();
        const std::shared_ptr<Korrin::AssetLoad::VersionInfo> tree = LocalVersion::Instance().versionInfo();
        if (!manager.Prepared() || !tree) {
            std::fprintf(stderr, "the package did not start in mode 2 on %s\n", data.c_str());
            return 1;
        }

        // Every asset loaded once; the references hold what the package handed out.
        std::unordered_map<std::string, std::shared_ptr<AssetArray>> assets;
        std::unordered_map<std::string, AssetFile*> files;
        std::unordered_map<std::string, std::string> bundleNames;
        for (const std::string& path : paths) {
            auto loaded = manager.LoadAssets(path, type, true);
            if (!loaded || loaded->Length() != 1 || !loaded->items[0]) ++failed;
            assets.emplace(path, std::move(loaded));
            files.emplace(path, tree->SearchFile(path));
            bundleNames.emplace(path, Utility::AssetPathToAssetBundleName(path));
        }

        rows = {{"LoadAssets, already loaded", {}, {}},
                {"VersionInfo::SearchFile", {}, {}},
                {"Utility::AssetPathToAssetBundleName", {}, {}}};
        for (int run = 0; run < kRuns; ++run) {
            KeepBest(rows[0].ours, Requests(paths, [&](const std::string& path) {
                         return manager.LoadAssets(path, type, true);
                     }));
            KeepBest(rows[0].ref, Requests(paths, [&](const std::string& path) { return assets.find(path)->second; }));
            KeepBest(rows[1].ours, Requests(paths, [&](const std::string& path) { return tree->SearchFile(path); }));
            KeepBest(rows[1].ref, Requests(paths, [&](const std::string& path) { return files.find(path)->second; }));
            KeepBest(rows[2].ours,
                     Requests(paths, [&](const std::string& path) { return Utility::AssetPathToAssetBundleName(path); }));
            KeepBest(rows[2].ref, Requests(paths, [&](const std::string& path) {
                         return std::string(bundleNames.find(path)->second);
                     }));
        }
        // What the requests answered matches what the first loads did.
        for (const std::string& path : paths) {
            if (manager.LoadAssets(path, type, true) != assets.at(path) || tree->SearchFile(path) != files.at(path) ||
                !files.at(path)) {
                ++failed;
            }
        }
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }
    PrintTable(rows);
    if (failed) {
        std::fprintf(stderr, "%d requests did not give the asset loaded first\n", failed);
        return 1;
    }
    return 0;
}

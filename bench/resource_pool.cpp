// The resource pool and the template pools side by side with what they
// save: 100,000 ResourceLoadManager loads of live assets (the weak-cache
// path) against a plain hash map of the same paths, and 100,000 spawns and
// despawns of pooled instances of a small template against creating and
// destroying the same objects without a pool. The project, 1,000 small text
// assets in 10 bundles and one template (a root with three children), is
// built once in the data folder; the package starts in mode 2 on it with the
// player on a manual clock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/AssetLoadManager.h"
#include "korrin/PrefabLoadManager.h"
#include "korrin/ResourceLoadManager.h"
#include "korrin/Singleton.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/Player.h"
#include "platform/Prefab.h"
#include "platform/TextAsset.h"
#include "support/AssetProject.h"
#include "support/BenchRun.h"

namespace fs = std::filesystem;
using namespace benchsupport;
using Korrin::ObjectPool::PrefabLoadManager;
using Korrin::ResourceLoad::ResourceLoadManager;

namespace {

constexpr int kFolders = 10;
constexpr int kAssetsPerFolder = 100;
constexpr int kRequests = 100000;
constexpr int kBatch = 1000;  // instances out at once
constexpr int kRuns = 3;
const std::string kTemplate = "Assets/Res/Prefabs/Cube.prefab";

std::vector<std::string> AssetPaths() {
    std::vector<std::string> paths;
    for (int f = 0; f < kFolders; ++f) {
        for (int a = 0; a < kAssetsPerFolder; ++a) {
            paths.push_back("Assets/Res/Folder" + std::to_string(f) + "/Item" + std::to_string(a) + ".txt");
        }
    }
    return paths;
}

// The project and its bundles under data/StreamingAssets/KRN; made once.
void MakeProject(const fs::path& data, const std::vector<std::string>& paths) {
    if (ProjectBuilt(data)) return;
    const fs::path project = data / "project";
    for (const std::string& path : paths) WriteText(project / path, "row\t" + path + "\n");
    WriteText(project / kTemplate,
              R"({"name": "Cube", "children": [{"name": "Top", "position": [0, 1, 0]},)"
              R"( {"name": "Side", "position": [1, 0, 0]}, {"name": "Front", "position": [0, 0, 1]}]})");
    std::string map;
    for (int f = 0; f < kFolders; ++f) map += "f" + std::to_string(f) + ".ab\tAssets/Res/Folder" + std::to_string(f) + "/**\n";
    map += "prefabs.ab\tAssets/Res/Prefabs/**\n";
    BuildProject(data, map);
}

struct Row {
    std::string name;
    Result ours, ref;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\n%d operations per side, best of %d\n", kRequests, kRuns);
    std::printf("%-58s %9s %9s %9s %9s %8s\n", "case (ours | ref)", "ours ms", "ref ms", "ours ns", "ref ns", "ours/ref");
    for (const Row& row : rows) {
        std::printf("%-58s %9.3f %9.3f %9.1f %9.1f %7.2fx\n", row.name.c_str(), row.ours.seconds * 1e3,
                    row.ref.seconds * 1e3, row.ours.seconds * 1e9 / kRequests, row.ref.seconds * 1e9 / kRequests,
                    row.ours.seconds / row.ref.seconds);
    }
}

}  // namespace

int main() {
    const fs::path data = DataDir("resource_pool");
    const std::vector<std::string> paths = AssetPaths();
    MakeProject(data, paths);
    UseDataFolder(data);

    int failed = 0;
    std::vector<Row> rows = {{"ResourceLoadManager::Load, live | unordered_map::find", {}, {}},
                             {"pooled Spawn + Despawn | Instantiate + Destroy", {}, {}}};
    {
        platform::Player player(std::make_unique<platform::ManualClock>());
        if (!Korrin::AssetLoad::AssetLoadManager::Instance()->Prepared()) {
            std::fprintf(stderr, "the package did not start in mode 2 on %s\n", data.c_str());
            return 1;
        }
        ResourceLoadManager& loads = ResourceLoadManager::Instance();
        const platform::AssetType* text = &platform::AssetType::Of<platform::TextAsset>();

        // Every asset loaded once and held, so the cache answers.
        std::unordered_map<std::string, std::shared_ptr<platform::Asset>> held;
        for (const std::string& path : paths) {
            auto asset = loads.Load(path, text);
            if (!asset) ++failed;
            held.emplace(path, std::move(asset));
        }
        PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
        const auto cube = loads.Load<platform::Prefab>(kTemplate);
        if (!cube) ++failed;
        std::vector<platform::GameObject*> out(kBatch);

        for (int run = 0; run < kRuns; ++run) {
            KeepBest(rows[0].ours, Time([&] {
                         for (int i = 0; i < kRequests; ++i) {
                             benchmark::DoNotOptimize(loads.Load(paths[static_cast<std::size_t>(i) % paths.size()], text));
                         }
                     }));
            KeepBest(rows[0].ref, Time([&] {
                         for (int i = 0; i < kRequests; ++i) {
                             benchmark::DoNotOptimize(held.find(paths[static_cast<std::size_t>(i) % paths.size()])->second);
                         }
                     }));
            KeepBest(rows[1].ours, Time([&] {
                         for (int round = 0; round < kRequests / kBatch; ++round) {
                             for (auto& instance : out) instance = prefabs.Spawn(kTemplate);
                             for (auto* instance : out) {
                                 if (!prefabs.Despawn(instance)) ++failed;
                             }
                         }
                     }));
            KeepBest(rows[1].ref, Time([&] {
                         for (int round = 0; round < kRequests / kBatch; ++round) {
                             for (auto& instance : out) {
                                 instance = platform::Object::Instantiate(*cube);
                                 instance->SetName(cube->root()->Name());
                             }
                             for (auto* instance : out) platform::Object::Destroy(instance);
                             platform::Object::DestroyMarked();
                         }
                     }));
        }
        // What the loads answered is what was loaded first.
        for (const std::string& path : paths) {
            if (loads.Load(path, text) != held.at(path)) ++failed;
        }
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }
    PrintTable(rows);
    if (failed) {
        std::fprintf(stderr, "%d loads or despawns did not do what they should\n", failed);
        return 1;
    }
    return 0;
}

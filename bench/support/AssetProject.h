#pragma once
// Shared pieces of the asset benchmarks: writing a small asset project,
// building its bundles once into data/StreamingAssets/KRN with the release
// tool's bundle build, pointing the application's folders at the data folder
// with a configuration record of mode 2, and timing a run in-process.

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ReleaseTool.h"
#include "platform/Application.h"
#include "BenchRun.h"

namespace benchsupport {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Whether the project's bundles were built in an earlier run.
inline bool ProjectBuilt(const std::filesystem::path& data) { return std::filesystem::exists(data / "complete"); }
// The project files under data/project/Assets are written: builds them by
// `map` (BUNDLE<TAB>PATTERN lines) and marks the data folder complete.
inline void BuildProject(const std::filesystem::path& data, const std::string& map) {
    const std::filesystem::path project = data / "project";
    WriteText(project / "bundles.map", map);
    release::BuildBundles({(project / "Assets").string(), (project / "bundles.map").string(),
                           (data / "StreamingAssets/KRN").string(), "bench-1", ""});
    std::ofstream(data / "complete") << "ok\n";
}

// The application's folders in the data folder and the record that selects
// mode 2 (the bundles shipped in the streaming-assets folder).
inline void UseDataFolder(const std::filesystem::path& data) {
    platform::Application::SetDataPath((data / "Data").string());
    platform::Application::SetStreamingAssetsPath((data / "StreamingAssets").string());
    platform::Application::SetPersistentDataPath((data / "Persistent").string());
    platform::Application::SetTemporaryCachePath((data / "Cache").string());
    WriteText(data / "Data/Resources/Korrin/GameConfig.asset",
              R"({"type": "GameConfigSetting", "fields": {"ResourcesLoadModeRuntime": 2}})");
}

// Wall and CPU time of `run`, in this process.
inline Result Time(const std::function<void()>& run) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const double start = Now();
    run();
    Result result;
    result.seconds = Now() - start;
    ::getrusage(RUSAGE_SELF, &after);
    result.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    return result;
}

}  // namespace benchsupport

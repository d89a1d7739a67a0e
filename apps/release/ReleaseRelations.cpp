/*
 * Builds a JSON list that says, for each planned asset, which bundle hosts it and which bundles
 * that host needs. The plan comes from the scanned project and the build map; each bundle's direct
 * dependencies are followed to the end, and the text is then written plain or wrapped in a bundle,
 * as the output extension asks.
 */
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "ReleaseBundlePlan.h"
#include "ReleaseTool.h"
#include "platform/BundleFile.h"
#include "platform/StringUtil.h"

namespace fs = std::filesystem;

namespace release {

namespace {

// Every bundle `bundle` depends on, directly or through another, in name order.
std::set<std::string> AllDependencies(const BundlePlan& plan, const std::string& bundle) {
    std::set<std::string> all;
    // The insert result ends the recursion on shared and circular dependencies. With A needing B
    // and B needing A, the walk from A inserts B, then A, then finds B present and stops: {A, B}.
    // A bundle is thus in its own set only when it lies on a cycle.
    std::function<void(const std::string&)> add = [&](const std::string& name) {
        for (const auto& [dependency, reason] : plan.bundles.at(name).dependencies)
            if (all.insert(dependency).second) add(dependency);
    };
    add(bundle);
    return all;
}

// One record per asset: its host bundle and every bundle the host needs.
std::string RelationText(const BundlePlan& plan, const std::string& exportDir) {
    // The ordered form keeps members in the order written below; plain json would sort them by
    // name.
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const auto& [bundle, planned] : plan.bundles) {
        const std::set<std::string> depend = AllDependencies(plan, bundle);
        for (const ProjectAsset* asset : planned.assets)
            records.push_back({{"m_szTgtObject", asset->name},
                               {"m_szHostObject", bundle},
                               {"m_szExportDir", exportDir},
                               {"m_szAssetType", asset->type},
                               {"m_arrDepend", depend}});
    }
    return records.dump(1, '\t');
}

}  // namespace

std::size_t WriteRelations(const RelationOptions& options) {
    const fs::path out(options.outPath);
    const std::string extension = strutil::ToLower(out.extension().string());
    if (extension != ".txt" && extension != ".pb")
        throw ReleaseError("The relation file must end in .txt (relation text) or .pb (relation bundle): " +
                           options.outPath);
    const BundlePlan plan = PlanBundles(ScanProject(options.assetsDir), ReadFile(options.mapPath));
    const std::string text = RelationText(plan, options.exportDir);
    // The error is not read here: without the folder, the write below throws.
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    if (extension == ".txt") {
        WriteFileAtomically(options.outPath, text);
    } else {
        // The relation text is the bundle's one (and so its main) asset.
        platform::BundleWriter writer;
        // For out/Relation.PB the asset is named "relation.txt".
        writer.Add(strutil::ToLower(out.stem().string()) + ".txt", "TextAsset",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        const std::vector<std::uint8_t> bytes = writer.Finish();
        WriteFileAtomically(options.outPath, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    return plan.assets.size();
}

}  // namespace release

#pragma once
// The plan of a bundle build: the assets of an asset project, the bundle
// each goes into (build map, else the default name), the dependencies the
// assets' references make between bundles, and the version tree that
// records which bundle holds which asset. Writing the bundles is
// ReleaseBundle.cpp's part.

#include <map>
#include <string>
#include <vector>

namespace release {

// One file of the asset project.
struct ProjectAsset {
    std::string projectPath;  // "Assets/Res/Tables/Item.txt"
    std::string name;         // its name in a bundle: the project path in lower case
    std::string type;         // the platform's asset type
    std::string sourcePath;   // the file on disk
};

struct PlannedBundle {
    std::vector<const ProjectAsset*> assets;  // in name order
    // Direct dependencies by bundle name, each with the first reference
    // that makes it ("A references B"), for messages.
    std::map<std::string, std::string> dependencies;
};

// The bundles point into `assets`: a plan is moved, never copied.
struct BundlePlan {
    BundlePlan() = default;
    BundlePlan(BundlePlan&&) = default;
    BundlePlan& operator=(BundlePlan&&) = default;
    BundlePlan(const BundlePlan&) = delete;
    BundlePlan& operator=(const BundlePlan&) = delete;

    std::vector<ProjectAsset> assets;              // in name order
    std::map<std::string, PlannedBundle> bundles;  // by bundle name
};

// The file names the build writes besides the asset bundles.
inline constexpr const char* kManifestBundleName = "AssetBundleManifest";
inline constexpr const char* kVersionBundleName = "versioninfo.ab";
inline constexpr const char* kVersionObjectName = "VersionInfo";

// The asset type of a project file by its extension; empty when it has none.
std::string AssetTypeOf(const std::string& fileName);

// Every asset file below assetsDir (the project's "Assets" folder), in name
// order. Throws for a link, a file of no asset type, or two files whose
// names differ only in case.
std::vector<ProjectAsset> ScanProject(const std::string& assetsDir);

// Matches a project path against a build-map pattern, case-insensitively:
// "*" and "?" within one path segment, "**" any number of whole segments.
bool MatchesPattern(const std::string& pattern, const std::string& projectPath);

// Groups the assets into bundles by the build map's text (see the bundle
// command's help) and finds the dependencies of their references. Throws for
// a bad map line, a pattern that matches nothing, a reference to an asset
// outside the project, malformed JSON, or a dependency cycle.
BundlePlan PlanBundles(std::vector<ProjectAsset> assets, const std::string& mapText);

// The version tree as the template object's JSON text.
std::string VersionTreeJson(const BundlePlan& plan, const std::string& label);

// The manifest's JSON text; `hashes` holds every bundle's MD5, by name.
std::string ManifestJson(const BundlePlan& plan, const std::map<std::string, std::string>& hashes);

}  // namespace release

/*
 * Plans the bundles of a release and renders the plan as JSON. Scanning yields a sorted list of
 * typed assets; planning gives each one a bundle from the map or a default name, then reads the
 * references in the JSON-based assets to find which bundles depend on others. Name clashes, unused
 * map lines, unknown references and dependency cycles stop the plan with a ReleaseError. The two
 * JSON functions expect a finished plan, and the manifest also needs the hashes of the written
 * bundles.
 */
#include "ReleaseBundlePlan.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ReleaseTool.h"
#include "platform/StringUtil.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace release {

namespace {

// The project's asset folder is its "Assets" folder: project paths start there.
constexpr const char* kProjectRoot = "Assets";

// These types are stored as JSON and searched for references. A plain .json file is a TextAsset,
// so it is not parsed and what looks like a reference inside it adds no dependency.
bool IsJsonType(const std::string& type) {
    return type == "Shader" || type == "SpriteAtlas" || type == "GameObject" || type == "SceneAsset" ||
           type == "ScriptableObject";
}

// "**" takes any number of whole segments; other segments match one segment.
bool MatchSegments(const std::vector<std::string>& pattern, std::size_t p, const std::vector<std::string>& path,
                   std::size_t i) {
    if (p == pattern.size()) return i == path.size();
    if (pattern[p] == "**") {
        for (std::size_t k = i; k <= path.size(); ++k)
            if (MatchSegments(pattern, p + 1, path, k)) return true;
        return false;
    }
    // Both sides are already split at slashes, so a "*" stays within its segment; with no flags
    // set it also matches a leading dot.
    return i < path.size() && fnmatch(pattern[p].c_str(), path[i].c_str(), 0) == 0 &&
           MatchSegments(pattern, p + 1, path, i + 1);
}

struct MapLine {
    int number;
    std::string bundle;
    std::string pattern;
};

std::vector<MapLine> ParseMap(const std::string& mapText) {
    std::vector<MapLine> lines;
    int number = 0;
    for (const std::string& raw : strutil::Split(mapText, '\n', false)) {
        ++number;
        const std::string line(strutil::Trim(raw));
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> fields = strutil::Split(line, '\t', true);
        const std::string where = "Build map line " + std::to_string(number);
        if (fields.size() != 2) throw ReleaseError(where + " is not bundle-name TAB pattern");
        // Lower-casing makes lines that differ only in the case of the bundle name fill the same
        // bundle. The pattern keeps its case for error messages and is lowered when it is matched.
        const std::string bundle = strutil::ToLower(strutil::Trim(fields[0]));
        const std::string pattern(strutil::Trim(fields[1]));
        try {
            CheckRelativePath(bundle);
            CheckRelativePath(pattern);
        } catch (const ReleaseError& e) {
            throw ReleaseError(where + ": " + e.what());
        }
        // The build writes these two bundles itself after the planned ones, so a mapped bundle of
        // the same name would be overwritten.
        if (bundle == strutil::ToLower(kManifestBundleName) || bundle == kVersionBundleName)
            throw ReleaseError(where + ": the bundle name " + bundle + " is the build's own");
        lines.push_back({number, bundle, pattern});
    }
    return lines;
}

// Every "$asset" reference anywhere in a JSON value, by the name it gives.
void CollectReferences(const Json& value, const std::string& owner, std::vector<std::string>& out) {
    if (value.is_object()) {
        if (const auto it = value.find("$asset"); it != value.end()) {
            if (!it->is_string()) throw ReleaseError(owner + " holds an asset reference whose \"$asset\" is not a text");
            out.push_back(it->get<std::string>());
        }
        // The walk goes on below an object that holds "$asset", so references in its other members
        // are found too. Duplicates stay in the list; the planner merges them.
        for (const auto& [key, child] : value.items()) CollectReferences(child, owner, out);
    } else if (value.is_array()) {
        for (const Json& child : value) CollectReferences(child, owner, out);
    }
}

std::vector<std::string> ReferencesOf(const ProjectAsset& asset) {
    std::vector<std::string> references;
    if (!IsJsonType(asset.type)) return references;
    Json json;
    try {
        json = Json::parse(ReadFile(asset.sourcePath));
    } catch (const Json::parse_error& e) {
        throw ReleaseError(asset.projectPath + " is not valid JSON: " + e.what());
    }
    CollectReferences(json, asset.projectPath, references);
    return references;
}

// Throws for the first cycle a depth-first walk meets, naming its bundles and
// the references that make each edge.
void CheckNoCycle(const BundlePlan& plan) {
    // New must stay the first enumerator: marks[...] creates missing entries with value zero, and
    // that has to mean not visited yet.
    enum class Mark { New, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> stack;
    // A lambda cannot call itself by name, so it receives itself as the first argument.
    const auto visit = [&](const auto& self, const std::string& name) -> void {
        marks[name] = Mark::Open;
        stack.push_back(name);
        for (const auto& [dependency, why] : plan.bundles.at(name).dependencies) {
            if (marks[dependency] == Mark::Done) continue;
            // An Open bundle is still on the stack, so this edge closes a cycle. A Done one was
            // fully walked without meeting a cycle and is skipped above, which keeps shared
            // dependencies from being walked again.
            if (marks[dependency] == Mark::Open) {
                std::string chain = dependency, reasons;
                // The chain starts where the dependency sits on the stack, leaving out the bundles
                // that merely led there. With the stack x, a, b and an edge from b back to a, it
                // reads "a -> b -> a" with two reasons. Each lookup with at() succeeds because
                // every step on the stack followed a recorded edge.
                for (auto it = std::find(stack.begin(), stack.end(), dependency); it != stack.end(); ++it) {
                    const std::string& to = it + 1 != stack.end() ? *(it + 1) : dependency;
                    chain += " -> " + to;
                    reasons += (reasons.empty() ? "" : "; ") + plan.bundles.at(*it).dependencies.at(to);
                }
                throw ReleaseError("Bundle dependency cycle: " + chain + " (" + reasons + ")");
            }
            self(self, dependency);
        }
        stack.pop_back();
        marks[name] = Mark::Done;
    };
    for (const auto& entry : plan.bundles)
        if (marks[entry.first] == Mark::New) visit(visit, entry.first);
}

// A bundle file may not sit where another bundle needs a folder.
void CheckBundleNames(const BundlePlan& plan) {
    for (const auto& entry : plan.bundles) {
        // For "ui/menu/main.ab" this tests "ui" and then "ui/menu", each of which must not be a
        // bundle itself.
        for (std::size_t slash = entry.first.find('/'); slash != std::string::npos;
             slash = entry.first.find('/', slash + 1)) {
            const std::string folder = entry.first.substr(0, slash);
            if (plan.bundles.contains(folder))
                throw ReleaseError("The bundle name " + folder + " is also the folder of bundle " + entry.first);
        }
    }
}

// One folder of the version tree. The ordered maps make the output depend on the names alone, not
// on the order of insertion.
struct FolderNode {
    std::map<std::string, FolderNode> children;
    std::map<std::string, std::string> files;  // lower-case file name -> bundle
};

Json FolderJson(const std::string& name, const FolderNode& node);

Json ChildrenJson(const FolderNode& node) {
    Json children = Json::array();
    for (const auto& [name, child] : node.children) children.push_back(FolderJson(name, child));
    return children;
}

Json FolderJson(const std::string& name, const FolderNode& node) {
    Json object = {{"name", name}};
    if (!node.files.empty()) {
        Json keys = Json::array(), values = Json::array();
        // Keys and values are parallel arrays: the entry at one index in values belongs to the
        // file name at the same index in keys, so both must grow together.
        for (const auto& [file, bundle] : node.files) {
            keys.push_back(file);
            values.push_back({{"_name", ""}, {"FinalFullNames", {bundle}}});
        }
        object["components"] = {
            {{"type", "AssetFolder"}, {"fields", {{"AssetFiles", {{"keys", keys}, {"values", values}}}}}}};
    }
    if (!node.children.empty()) object["children"] = ChildrenJson(node);
    return object;
}

}  // namespace

std::string AssetTypeOf(const std::string& fileName) {
    static const std::map<std::string, std::string> types = {
        {".txt", "TextAsset"},    {".bytes", "TextAsset"},         {".json", "TextAsset"},
        {".csv", "TextAsset"},    {".png", "Texture2D"},           {".jpg", "Texture2D"},
        {".shader", "Shader"},    {".spriteatlas", "SpriteAtlas"}, {".prefab", "GameObject"},
        {".unity", "SceneAsset"}, {".asset", "ScriptableObject"},
    };
    // Only the last extension counts, in any case: "Icon.PNG" is a Texture2D and "a.png.txt" a
    // TextAsset. An unknown extension gives an empty text, which the scan turns into an error.
    const auto it = types.find(strutil::ToLower(fs::path(fileName).extension().string()));
    return it == types.end() ? std::string() : it->second;
}

std::vector<ProjectAsset> ScanProject(const std::string& assetsDir) {
    const fs::path root(assetsDir);
    if (!fs::is_directory(root)) throw ReleaseError("Not an asset folder: " + assetsDir);
    std::vector<ProjectAsset> assets;
    std::error_code ec;
    // A read error ends the loop rather than throwing. The check of ec after the loop is what
    // keeps a partly read folder from passing as a smaller project.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string relative = path.lexically_relative(root).generic_string();
        // symlink_status looks at the entry itself; a plain status call would follow a link and
        // hide it from the next check.
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) throw ReleaseError("An asset path is a link (links are not built): " + path.string());
        if (fs::is_directory(status)) continue;
        CheckRelativePath(relative);
        // The engine's side files go with their asset, never into a bundle.
        if (strutil::EndsWith(relative, ".meta")) continue;
        const std::string type = AssetTypeOf(relative);
        if (!fs::is_regular_file(status) || type.empty())
            throw ReleaseError("Not an asset (unknown type): " + path.string());
        const std::string projectPath = std::string(kProjectRoot) + "/" + relative;
        assets.push_back({projectPath, strutil::ToLower(projectPath), type, path.string()});
    }
    if (ec) throw ReleaseError("Cannot read the asset folder " + assetsDir + ": " + ec.message());
    // Sorting makes the result independent of the order in which the file system lists entries,
    // and it puts equal names side by side for the check below. "UI/a.png" and "ui/A.png" both get
    // the name "assets/ui/a.png" and are refused.
    std::sort(assets.begin(), assets.end(),
              [](const ProjectAsset& a, const ProjectAsset& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < assets.size(); ++i)
        if (assets[i].name == assets[i - 1].name)
            throw ReleaseError("Two assets differ only in case: " + assets[i - 1].projectPath + " and " +
                               assets[i].projectPath);
    return assets;
}

bool MatchesPattern(const std::string& pattern, const std::string& projectPath) {
    return MatchSegments(strutil::Split(strutil::ToLower(pattern), '/', false), 0,
                         strutil::Split(strutil::ToLower(projectPath), '/', false), 0);
}

BundlePlan PlanBundles(std::vector<ProjectAsset> assets, const std::string& mapText) {
    BundlePlan plan;
    // The bundles hold pointers into this vector, so it must not grow or be reordered from here
    // on. Moving the plan keeps them valid; a copy's pointers would still lead to the original's
    // assets.
    plan.assets = std::move(assets);
    const std::vector<MapLine> lines = ParseMap(mapText);
    std::vector<bool> lineUsed(lines.size(), false);
    std::map<std::string, std::string> bundleOf;  // asset name -> bundle
    for (const ProjectAsset& asset : plan.assets) {
        // The first line that matches takes the asset; the rest go by the default name.
        std::string bundle = asset.name + ".ab";
        // Line order in the map is priority, so narrow patterns belong above broad ones. With no
        // match, "assets/ui/a.png" gets a bundle of its own, "assets/ui/a.png.ab".
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!MatchesPattern(lines[i].pattern, asset.projectPath)) continue;
            bundle = lines[i].bundle;
            lineUsed[i] = true;
            break;
        }
        bundleOf[asset.name] = bundle;
        plan.bundles[bundle].assets.push_back(&asset);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lineUsed[i])
            throw ReleaseError("Build map line " + std::to_string(lines[i].number) + ": " + lines[i].pattern +
                               " matches no asset (none that a line before it did not take)");
    CheckBundleNames(plan);
    // A second pass is needed because a reference may name an asset that comes later in the list;
    // bundleOf is complete only now.
    for (const ProjectAsset& asset : plan.assets) {
        const std::string& own = bundleOf.at(asset.name);
        for (const std::string& reference : ReferencesOf(asset)) {
            const auto target = bundleOf.find(strutil::ToLower(reference));
            if (target == bundleOf.end())
                throw ReleaseError(asset.projectPath + " references " + reference +
                                   ", which is not in the project (a reference names an asset's whole project path)");
            // References within one bundle are left out, since they would show up as a cycle of
            // length one. emplace keeps the first reason found for a pair of bundles, and that is
            // the one a cycle error quotes.
            if (target->second != own)
                plan.bundles[own].dependencies.emplace(target->second, asset.projectPath + " references " + reference);
        }
    }
    CheckNoCycle(plan);
    return plan;
}

std::string VersionTreeJson(const BundlePlan& plan, const std::string& label) {
    FolderNode root;
    for (const auto& [bundle, planned] : plan.bundles) {
        for (const ProjectAsset* asset : planned.assets) {
            // The name "assets/ui/a.png" descends through "assets" and "ui", creating the nodes as
            // needed, and records the bundle under "a.png". Names are lower-case, so the tree's
            // are too.
            const std::vector<std::string> parts = strutil::Split(asset->name, '/', false);
            FolderNode* node = &root;
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) node = &node->children[parts[i]];
            node->files[parts.back()] = bundle;
        }
    }
    const Json fields = {{"bundleVerison", label}, {"info", ""}};
    const Json tree = {{"name", kVersionObjectName},
                       {"components", {{{"type", "VersionInfo"}, {"fields", fields}}}},
                       {"children", ChildrenJson(root)}};
    return tree.dump();
}

std::string ManifestJson(const BundlePlan& plan, const std::map<std::string, std::string>& hashes) {
    Json bundles = Json::array();
    // The hashes decide which bundles are listed. One that the plan does not know, such as the
    // version bundle, gets an empty dependency list; the others list direct dependencies only.
    for (const auto& [name, hash] : hashes) {
        Json dependencies = Json::array();
        if (const auto it = plan.bundles.find(name); it != plan.bundles.end())
            for (const auto& entry : it->second.dependencies) dependencies.push_back(entry.first);
        bundles.push_back({{"name", name}, {"hash", hash}, {"dependencies", std::move(dependencies)}});
    }
    return Json{{"bundles", std::move(bundles)}}.dump();
}

}  // namespace release

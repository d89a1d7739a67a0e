/*
 * Turns a JSON manifest into a graph of bundles that is queried by name, and converts 128-bit
 * hashes to and from text. DecodeManifest filters the listed entries and reports the bad ones; the
 * AssetBundleManifest constructor then indexes the names and prunes edges until no cycle is left.
 * The queries change nothing and rely on that pruning, since a dependency name that is kept can be
 * looked up in m_mapIndex without a check. Bad entries cost only themselves; a document that does
 * not parse or has no bundle list gives no manifest.
 */
#include "platform/AssetBundleManifest.h"

#include <nlohmann/json.hpp>

#include "platform/AssetDecoders.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Answers -1 for a character that is no hexadecimal digit, so the sign must be tested before two
// digits are combined.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Takes two characters per byte, the high digit first: "1f" gives 1 * 16 + 15 = 31. One bad digit
// discards the bytes read so far.
Hash128 Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return {};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return {};
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Hash128(bytes);
}

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : m_bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// Parse answers the same zero value for malformed text and for 32 zeros, so both count as invalid
// here.
bool Hash128::IsValid() const { return m_bytes != std::array<std::uint8_t, 16>{}; }

AssetBundleManifest::AssetBundleManifest(std::vector<Bundle> bundles, std::vector<std::string>& errors)
    : m_arrBundles(std::move(bundles)) {
    // The positions stay right because the steps below edit only dependency lists and never move
    // or remove a bundle. For a repeated name, emplace keeps the first position.
    for (std::size_t i = 0; i < m_arrBundles.size(); ++i) m_mapIndex.emplace(m_arrBundles[i].name, i);
    for (Bundle& bundle : m_arrBundles) {
        // This has to come before the walk, which looks names up with at() and would throw on an
        // unlisted one.
        std::erase_if(bundle.dependencies, [&](const std::string& dependency) {
            if (m_mapIndex.count(dependency)) return false;
            errors.push_back("bundle " + detail::Quoted(bundle.name) + " depends on " + detail::Quoted(dependency) +
                             ", which the manifest does not list; that dependency is left out");
            return true;
        });
    }
    // One depth-first walk over every bundle in listed order drops the edges
    // that lead back onto the walk's path; what is left has no cycle. The
    // walk keeps its own stack: a manifest may come from a server.
    enum class Mark { New, OnPath, Done };
    // New is not reached yet, OnPath has an open step in the path, Done is fully walked. A Done
    // bundle cannot lead back onto the path, so an edge to it is kept.
    std::vector<Mark> marks(m_arrBundles.size(), Mark::New);
    struct Step {
        std::size_t at;
        std::size_t next;  // the dependency to look at next
    };
    std::vector<Step> path;
    for (std::size_t root = 0; root < m_arrBundles.size(); ++root) {
        if (marks[root] != Mark::New) continue;
        marks[root] = Mark::OnPath;
        path.push_back({root, 0});
        while (!path.empty()) {
            const std::size_t at = path.back().at;
            std::vector<std::string>& dependencies = m_arrBundles[at].dependencies;
            if (path.back().next == dependencies.size()) {
                marks[at] = Mark::Done;
                path.pop_back();
                continue;
            }
            const std::string& dependency = dependencies[path.back().next];
            const std::size_t next = m_mapIndex.at(dependency);
            // With A needing B and B needing A, the walk enters at A, steps to B and finds A on
            // the path: B loses its edge and A keeps its own. A bundle that lists itself is caught
            // here too.
            if (marks[next] == Mark::OnPath) {
                errors.push_back("bundle " + detail::Quoted(m_arrBundles[at].name) + " depends on " +
                                 detail::Quoted(dependency) + ", which closes a cycle; that dependency is left out");
                // The step's index stays put, as it now points at the dependency that followed the
                // erased one. The message is built first because the name in it refers to the
                // erased element.
                dependencies.erase(dependencies.begin() + static_cast<std::ptrdiff_t>(path.back().next));
                continue;
            }
            // Advances before the push, after which path.back() would be the new step and this
            // edge would be looked at again.
            ++path.back().next;
            if (marks[next] == Mark::New) {
                marks[next] = Mark::OnPath;
                path.push_back({next, 0});
            }
        }
    }
}

const AssetBundleManifest::Bundle* AssetBundleManifest::Find(const std::string& name) const {
    const auto it = m_mapIndex.find(name);
    return it == m_mapIndex.end() ? nullptr : &m_arrBundles[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const Bundle& bundle : m_arrBundles) names.push_back(bundle.name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& name) const {
    const Bundle* bundle = Find(name);
    return bundle ? bundle->dependencies : std::vector<std::string>{};
}

// If A needs B and C, and B needs C, the answer for A is C, B: C is finished inside B, and A's own
// edge to it then finds it seen.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& name) const {
    std::vector<std::string> all;
    const auto it = m_mapIndex.find(name);
    if (it == m_mapIndex.end()) return all;
    // Post-order over the (acyclic) dependencies: each after what it needs.
    std::vector<bool> seen(m_arrBundles.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> path{{it->second, 0}};  // bundle, next dependency
    seen[it->second] = true;
    while (!path.empty()) {
        auto& [at, next] = path.back();
        const auto& dependencies = m_arrBundles[at].dependencies;
        if (next == dependencies.size()) {
            // The bottom step is the bundle asked about, which is not its own dependency.
            if (path.size() > 1) all.push_back(m_arrBundles[at].name);
            path.pop_back();
            continue;
        }
        // The index moves on before emplace_back, which may reallocate the path and leave the
        // references at and next dangling.
        const std::size_t dependency = m_mapIndex.at(dependencies[next++]);
        if (!seen[dependency]) {
            seen[dependency] = true;
            path.emplace_back(dependency, 0);
        }
    }
    return all;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const std::string& name) const {
    const Bundle* bundle = Find(name);
    return bundle ? bundle->hash : Hash128{};
}

namespace detail {

std::shared_ptr<Asset> DecodeManifest(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    const Json* list = detail::Member(json, "bundles");
    if (!list || !list->is_array()) {
        refs.Error("a manifest is a JSON object with a \"bundles\" list");
        return nullptr;
    }
    std::vector<AssetBundleManifest::Bundle> bundles;
    std::unordered_map<std::string, bool> listed;
    for (const Json& item : *list) {
        const Json* name = detail::Member(item, "name");
        // An item that is no object also ends here, because Member answers null for it; the find
        // calls below can therefore count on an object.
        if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            refs.Error("a bundle without a name is left out");
            continue;
        }
        AssetBundleManifest::Bundle bundle{name->get<std::string>(), {}, {}};
        if (!listed.emplace(bundle.name, true).second) {
            refs.Error("bundle " + detail::Quoted(bundle.name) + " is listed twice; the second is left out");
            continue;
        }
        const auto hash = item.find("hash");
        if (hash != item.end() && hash->is_string()) bundle.hash = Hash128::Parse(hash->get_ref<const std::string&>());
        // A missing hash, one that is not a string and a malformed one all arrive here as zero.
        // The bundle stays listed, without a hash.
        if (!bundle.hash.IsValid()) refs.Error("bundle " + detail::Quoted(bundle.name) + " has no valid hash");
        const auto dependencies = item.find("dependencies");
        // A bundle without this member simply has no dependencies, which is not reported. Within a
        // list, an element that is not a string is dropped alone.
        if (dependencies != item.end() && dependencies->is_array()) {
            for (const Json& dependency : *dependencies) {
                if (dependency.is_string()) {
                    bundle.dependencies.push_back(dependency.get<std::string>());
                } else {
                    refs.Error("bundle " + detail::Quoted(bundle.name) + " lists a dependency that is not a name");
                }
            }
        } else if (dependencies != item.end()) {
            refs.Error("bundle " + detail::Quoted(bundle.name) + ": \"dependencies\" is not a list");
        }
        bundles.push_back(std::move(bundle));
    }
    std::vector<std::string> errors;
    auto manifest = std::make_shared<AssetBundleManifest>(std::move(bundles), errors);
    // The constructor has no AssetRefs to report to, so the edges it dropped are passed on here.
    for (std::string& error : errors) refs.Error(std::move(error));
    return manifest;
}

}  // namespace detail

}  // namespace platform

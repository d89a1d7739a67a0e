#include "platform/AssetBundleManifest.h"

#include <nlohmann/json.hpp>

#include <functional>

#include "platform/AssetDecoders.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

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

bool Hash128::IsValid() const { return m_bytes != std::array<std::uint8_t, 16>{}; }

AssetBundleManifest::AssetBundleManifest(std::vector<Bundle> bundles, std::vector<std::string>& errors)
    : m_arrBundles(std::move(bundles)) {
    for (std::size_t i = 0; i < m_arrBundles.size(); ++i) m_mapIndex.emplace(m_arrBundles[i].name, i);
    for (Bundle& bundle : m_arrBundles) {
        std::erase_if(bundle.dependencies, [&](const std::string& dependency) {
            if (m_mapIndex.count(dependency)) return false;
            errors.push_back("bundle " + detail::Quoted(bundle.name) + " depends on " + detail::Quoted(dependency) +
                             ", which the manifest does not list; that dependency is left out");
            return true;
        });
    }
    // One depth-first walk over every bundle in listed order drops the edges
    // that lead back onto the walk's path; what is left has no cycle.
    enum class Mark { New, OnPath, Done };
    std::vector<Mark> marks(m_arrBundles.size(), Mark::New);
    std::function<void(std::size_t)> walk = [&](std::size_t at) {
        marks[at] = Mark::OnPath;
        Bundle& bundle = m_arrBundles[at];
        std::erase_if(bundle.dependencies, [&](const std::string& dependency) {
            const std::size_t next = m_mapIndex.at(dependency);
            if (marks[next] == Mark::OnPath) {
                errors.push_back("bundle " + detail::Quoted(bundle.name) + " depends on " +
                                 detail::Quoted(dependency) + ", which closes a cycle; that dependency is left out");
                return true;
            }
            if (marks[next] == Mark::New) walk(next);
            return false;
        });
        marks[at] = Mark::Done;
    };
    for (std::size_t i = 0; i < m_arrBundles.size(); ++i) {
        if (marks[i] == Mark::New) walk(i);
    }
    // Transitive lists, dependencies first.
    m_arrAll.resize(m_arrBundles.size());
    std::vector<bool> done(m_arrBundles.size(), false);
    std::function<void(std::size_t)> collect = [&](std::size_t at) {
        if (done[at]) return;
        done[at] = true;
        std::vector<std::string>& all = m_arrAll[at];
        std::vector<bool> seen(m_arrBundles.size(), false);
        for (const std::string& dependency : m_arrBundles[at].dependencies) {
            const std::size_t next = m_mapIndex.at(dependency);
            collect(next);
            for (const std::string& name : m_arrAll[next]) {
                if (!seen[m_mapIndex.at(name)]) {
                    seen[m_mapIndex.at(name)] = true;
                    all.push_back(name);
                }
            }
            if (!seen[next]) {
                seen[next] = true;
                all.push_back(dependency);
            }
        }
    };
    for (std::size_t i = 0; i < m_arrBundles.size(); ++i) collect(i);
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

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& name) const {
    const auto it = m_mapIndex.find(name);
    return it == m_mapIndex.end() ? std::vector<std::string>{} : m_arrAll[it->second];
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
        if (!bundle.hash.IsValid()) refs.Error("bundle " + detail::Quoted(bundle.name) + " has no valid hash");
        const auto dependencies = item.find("dependencies");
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
    for (std::string& error : errors) refs.Error(std::move(error));
    return manifest;
}

}  // namespace detail

}  // namespace platform

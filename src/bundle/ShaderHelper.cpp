/*
 * Finds shaders by name through a registry of name and path pairs, and remembers what the asset
 * package loaded so that it can be unloaded again. Init fills the registry; until then no name has
 * a path and Find ends at the engine's lookup. In KorrinMode, Find tries the cache, then
 * _GFindShader, then the engine. A package load leaves two records, the shader under its name and
 * the array's hash under its path, and UnLoad and ClearAll remove both.
 */
#include "bundle/ShaderHelper.h"

#include <unordered_map>
#include <utility>

#include "bundle/ABLoadPath.h"
#include "foundation/TCK.h"
#include "korrin/AssetLoadManager.h"
#include "platform/Console.h"
#include "platform/Shader.h"
#include "tables/CFileMiddle.h"

using Korrin::AssetLoad::AssetLoadManager;

namespace {

struct State {
    EMLoadMode mode = EMLoadMode::KorrinMode;
    bool bInit = false;
    // mShaderPath: name -> path, in the order read.
    std::vector<std::pair<std::string, std::string>> mShaderPath;
    // Name -> position in mShaderPath. It stays valid because entries are only appended there, and
    // Reset drops both containers together.
    std::unordered_map<std::string, std::size_t> pathIndex;
    // mShaderCache: name -> shader found through the package.
    std::unordered_map<std::string, std::shared_ptr<platform::Shader>> mShaderCache;
    // Path -> identity hash of the package's asset array that holds its
    // shader: what the package unloads by.
    std::unordered_map<std::string, std::int32_t> loadedArrays;
};

State& S() {
    static State state;
    return state;
}

void InvalidLoadMode() { TCK::TERRO("invalid load mode:" + std::string(ToString(S().mode))); }

// The first path registered for a name wins; a later line with the same name is logged and
// dropped.
void Register(const std::string& name, const std::string& path) {
    State& s = S();
    if (s.pathIndex.contains(name)) {
        platform::Console::LogWarning("Shader:" + name + " has More then one copy!!");
        return;
    }
    // The size is read before the push, so it is the index the new entry will get: 0 for the first
    // name, 1 for the second.
    s.pathIndex.emplace(name, s.mShaderPath.size());
    s.mShaderPath.emplace_back(name, path);
}

void ReadList(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // In "A|p1\r\nB|p2" the first line ends at 4, the next starts at 5 on the "\n" and is
        // empty, and the third runs from 6 to the end at 10. A "\r\n" pair therefore only adds an
        // empty line, which is skipped.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::size_t bar = line.find('|');
        TCK::CHECK(bar != std::string::npos, "CollectShaderFind line without '|': " + line.substr(0, 200));
        const std::size_t next = line.find('|', bar + 1);
        // Text after a second bar is ignored: "N|p|x" has bar 1 and next 3, so the path is the one
        // character from 2.
        Register(line.substr(0, bar), line.substr(bar + 1, next == std::string::npos ? next : next - bar - 1));
    }
}

}  // namespace

EMLoadMode ShaderHelper::LoadMode() { return S().mode; }
void ShaderHelper::SetLoadMode(EMLoadMode mode) { S().mode = mode; }
bool ShaderHelper::IsInit() { return S().bInit; }

void ShaderHelper::Init(std::function<void()> loaded) {
    if (S().bInit) return;
    // Set before the list is read, so a failed read is not repeated until Reset clears the flag.
    S().bInit = true;
    const std::optional<std::string> text = CFileMiddle::LoadFromFile_PreForAsyn(std::string(con_CollectShaderFind));
    TCK::CHECK(text.has_value(), "The shader list CollectShaderFind did not arrive");
    ReadList(*text);
    if (loaded) loaded();
}

std::shared_ptr<platform::Shader> ShaderHelper::Find(const std::string& strShader) {
    if (S().mode != EMLoadMode::KorrinMode) return platform::Shader::Find(strShader);
    auto& cache = S().mShaderCache;
    if (const auto it = cache.find(strShader); it != cache.end()) return it->second;
    if (auto shader = _GFindShader(strShader)) {
        cache.emplace(strShader, shader);
        return shader;
    }
    // An engine result is not cached, so the next Find of this name asks the package again.
    return platform::Shader::Find(strShader);
}

void ShaderHelper::UnLoad(const std::shared_ptr<platform::Shader>& s) {
    if (s) UnLoad(s->shaderName());
}

void ShaderHelper::UnLoad(const std::string& strShader) {
    // The mode is tested first, so outside KorrinMode the cache entry is left in place. The erase
    // both drops the cached reference and tells whether there was one to unload.
    if (S().mode != EMLoadMode::KorrinMode || S().mShaderCache.erase(strShader) == 0) return;
    _GUnLoadShader(strShader);
}

void ShaderHelper::ClearAll() {
    // The cache is emptied first: an unload may reach game code that looks
    // shaders up again.
    const auto cached = std::exchange(S().mShaderCache, {});
    for (const auto& entry : cached) _GUnLoadShader(entry.first);
}

std::string ShaderHelper::TrasnShaderToPath(const std::string& strShader) {
    const State& s = S();
    const auto it = s.pathIndex.find(strShader);
    return it == s.pathIndex.end() ? std::string() : s.mShaderPath[it->second].second;
}

std::vector<std::string> ShaderHelper::GetVShaderPath() {
    std::vector<std::string> paths;
    paths.reserve(S().mShaderPath.size());
    for (const auto& entry : S().mShaderPath) paths.push_back(entry.second);
    return paths;
}

std::shared_ptr<platform::Shader> ShaderHelper::_GFindShader(const std::string& strShader) {
    if (S().mode != EMLoadMode::KorrinMode) {
        InvalidLoadMode();
        return nullptr;
    }
    const std::string path = TrasnShaderToPath(strShader);
    if (path.empty()) return nullptr;
    const auto assets = AssetLoadManager::Instance()->LoadAssets(ABLoadPath::ToPackagePath(path),
                                                                &platform::AssetType::Of<platform::Shader>());
    if (!assets || assets->items.empty()) return nullptr;
    // Keyed by the registry path, not the package path, because _GUnLoadShader looks it up that
    // way. Names that share a path share this one entry.
    S().loadedArrays[path] = assets->GetHashCode();
    return std::dynamic_pointer_cast<platform::Shader>(assets->items.front());
}

void ShaderHelper::_GUnLoadShader(const std::string& strShader) {
    if (S().mode != EMLoadMode::KorrinMode) {
        InvalidLoadMode();
        return;
    }
    auto& arrays = S().loadedArrays;
    const auto it = arrays.find(TrasnShaderToPath(strShader));
    if (it == arrays.end()) return;
    // The hash is copied out because the erase invalidates the iterator. The entry is gone before
    // the package is called, so a lookup made during the unload can record a new one.
    const std::int32_t hash = it->second;
    arrays.erase(it);
    AssetLoadManager::Instance()->UnloadAsset(hash);
}

void ShaderHelper::Reset() { S() = State(); }

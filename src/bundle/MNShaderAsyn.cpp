/*
 * Loads shaders ahead of use and hands them out by path. Beside the shaders it keeps two logs, one
 * filled by GetShaderContentByPath and one by LoadCheck, which ClearAll compares before dropping
 * them. Everything but the loader's own list lives in one static State, so a run starts from a
 * single reset.
 */
#include "bundle/MNShaderAsyn.h"

#include "bundle/MNAsynLoader.h"
#include "korrin/AssetArray.h"
#include "korrin/GameConfig.h"
#include "platform/Console.h"
#include "platform/Shader.h"

namespace {

struct State {
    std::unordered_map<std::string, std::shared_ptr<platform::Shader>> contents;
    std::vector<std::string> m_vGetContentCache;
    std::vector<std::string> m_vLoadCache;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

MNAsynLoader& MNShaderAsyn::Loader() {
    static MNAsynLoader loader(platform::AssetType::Of<platform::Shader>(), "Faild LoadFile_KRN_Asyn: ",
                               [](const std::string& path, const std::shared_ptr<Korrin::AssetLoad::AssetArray>& assets) {
                                   S().contents.emplace(
                                       path, std::dynamic_pointer_cast<platform::Shader>(assets->items.front()));
                               });
    return loader;
}

void MNShaderAsyn::ClearAll() {
    State& s = S();
    // Only the lengths are compared, with repeated paths counted each time. Two load checks
    // against three lookups report "2 != 3", while equal numbers of different paths report
    // nothing.
    if (s.m_vLoadCache.size() != s.m_vGetContentCache.size())
        platform::Console::LogError("MNShaderAsyn ClearAll " + std::to_string(s.m_vLoadCache.size()) +
                                    " != " + std::to_string(s.m_vGetContentCache.size()));
    // Assigning a new State empties the map and both logs together, and would reset a field added
    // later as well. A shader that a caller still holds through its shared pointer stays alive.
    s = State();
    Loader().ClearAll();
}

void MNShaderAsyn::Push(const std::string& path) { Loader().Push(path); }
void MNShaderAsyn::RunAll() { Loader().RunAll(); }
void MNShaderAsyn::RunItem(std::int32_t index) { Loader().RunItem(index); }
bool MNShaderAsyn::IsOver() { return Loader().IsOver(); }

void MNShaderAsyn::InitShader_Pre_PushAsyn(const std::vector<std::string>& vShaderPath) {
    ClearAll();
    // ClearAll has already emptied the map, so outside remote mode lookups find nothing unless
    // paths are pushed separately.
    if (Korrin::AssetLoad::GameConfig::IsRemote()) {
        for (const std::string& path : vShaderPath) Push(path);
    }
    RunAll();
}

std::shared_ptr<platform::Shader> MNShaderAsyn::GetShaderContentByPath(const std::string& path) {
    State& s = S();
    // Logged before the search so that a miss counts in ClearAll's comparison too.
    s.m_vGetContentCache.push_back(path);
    const auto it = s.contents.find(path);
    if (it != s.contents.end()) return it->second;
    platform::Console::LogWarning("Empty GetShaderContentByPath " + path);
    return nullptr;
}

void MNShaderAsyn::LoadCheck(const std::string& path) { S().m_vLoadCache.push_back(path); }

const std::unordered_map<std::string, std::shared_ptr<platform::Shader>>& MNShaderAsyn::m_mLoadShaderContents() {
    return S().contents;
}

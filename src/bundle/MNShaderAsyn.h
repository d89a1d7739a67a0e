#pragma once
// MNShaderAsyn: the shader preloader of remote mode. The start routine hands
// it every path of the shader registry; it loads them through the asset
// package (see MNAsynLoader) and keeps each shader under its path, until the
// next ClearAll. Static; main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Shader;
}
class MNAsynLoader;

class MNShaderAsyn {
public:
    // Compares the lookup and load-check records ("MNShaderAsyn ClearAll
    // {0} != {1}" when their lengths differ), then empties them, the list
    // and the map.
    static void ClearAll();
    static void Push(const std::string& path);
    static void RunAll();
    static void RunItem(std::int32_t index);
    static bool IsOver();
    // ClearAll, then in remote mode the given paths pushed, then RunAll.
    static void InitShader_Pre_PushAsyn(const std::vector<std::string>& vShaderPath);

    // The preloaded shader, or null with the warning "Empty
    // GetShaderContentByPath "; the path is recorded either way.
    static std::shared_ptr<platform::Shader> GetShaderContentByPath(const std::string& path);
    // Records a load check.
    static void LoadCheck(const std::string& path);

    static const std::unordered_map<std::string, std::shared_ptr<platform::Shader>>& m_mLoadShaderContents();
    static MNAsynLoader& Loader();
};

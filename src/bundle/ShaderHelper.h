#pragma once
// ShaderHelper: shaders by name. Bundle shaders are unknown to the engine's
// own lookup, so a registry maps each shader name to the resource path of
// the asset that holds it, read once from the list "CollectShaderFind"
// through the file middle layer. In KorrinMode a lookup goes through the
// asset package (and is cached until unloaded); otherwise, and for names the
// package cannot serve, through the engine. The registry's paths are also
// what the shader preloader fetches. Static; main thread only.
//
// The list: one "name|path" per line, lines split at "\n" or "\r", empty
// lines skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Shader;
}

// The start-up layer's choice between the engine's built-in resources and
// the asset package.
enum class EMLoadMode : std::int32_t { ResourcesMode = 0, KorrinMode = 1 };

constexpr std::string_view ToString(EMLoadMode mode) {
    return mode == EMLoadMode::ResourcesMode ? "ResourcesMode" : mode == EMLoadMode::KorrinMode ? "KorrinMode" : "Unknown";
}

class ShaderHelper {
public:
    static constexpr std::string_view con_CollectShaderFind = "CollectShaderFind";

    // KorrinMode until the bridge says otherwise.
    static EMLoadMode LoadMode();
    static void SetLoadMode(EMLoadMode mode);

    // Reads the list once and then calls `loaded` (when given); a second
    // call does nothing, `loaded` included. A list that is missing, or a
    // line without "|", raises TCK's check error: the registry keeps what
    // was read before and `loaded` is not called.
    static void Init(std::function<void()> loaded = {});
    // Whether Init has asked for the list.
    static bool IsInit();

    // The shader of that name, or null when neither the package nor the
    // engine knows it.
    static std::shared_ptr<platform::Shader> Find(const std::string& strShader);
    // Releases a shader found through the package, by its declared name
    // (KorrinMode only; a name not cached, or null, does nothing).
    static void UnLoad(const std::shared_ptr<platform::Shader>& s);
    static void UnLoad(const std::string& strShader);
    // Releases every cached shader; the registry stays.
    static void ClearAll();

    // The registered path of the name, or "".
    static std::string TrasnShaderToPath(const std::string& strShader);
    // Every registered path, in the order read.
    static std::vector<std::string> GetVShaderPath();

    // The package's synchronous load of the name's shader (KorrinMode only;
    // otherwise the error "invalid load mode:" and null).
    static std::shared_ptr<platform::Shader> _GFindShader(const std::string& strShader);
    // Asks the package to unload the name's shader (KorrinMode only;
    // otherwise the error "invalid load mode:").
    static void _GUnLoadShader(const std::string& strShader);

    // Forgets the registry, the cache and the Init flag, and sets KorrinMode
    // (the layer's reset; tests).
    static void Reset();
};

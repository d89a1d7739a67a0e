#pragma once
// Shader: a shader as the engine loads it, its declared name and its source.

#include <memory>
#include <string>

#include "platform/Asset.h"

namespace platform {

class Shader : public Asset {
public:
    static constexpr const char* kTypeName = "Shader";

    Shader(std::string shaderName, std::string source)
        : m_strShaderName(std::move(shaderName)), m_strSource(std::move(source)) {}

    const AssetType& Type() const override { return AssetType::Of<Shader>(); }

    // The engine's lookup by declared name: a loaded shader of that name
    // (from a bundle or the built-in resources), else the first built-in
    // resource shader, in path order, that declares it; null when none does.
    // It knows no bundle shader that is not loaded.
    static std::shared_ptr<Shader> Find(const std::string& name);

    // The name the shader declares ("Korrin/Unlit"); Name() is its asset path.
    const std::string& shaderName() const { return m_strShaderName; }
    const std::string& source() const { return m_strSource; }

private:
    void ReleaseContent() override { m_strSource.clear(); }

    std::string m_strShaderName;
    std::string m_strSource;
};

}  // namespace platform

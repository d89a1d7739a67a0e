/*
 * Finds shaders by the name they declare and decodes them from JSON. The lookup tries the
 * registered assets first and loads the built-in resources only when none of those match.
 */
#include "platform/Shader.h"

#include <nlohmann/json.hpp>

#include "platform/AssetDecoders.h"
#include "platform/Resources.h"

namespace platform {

namespace {

std::shared_ptr<Shader> Named(const std::vector<std::shared_ptr<Asset>>& assets, const std::string& name) {
    for (const auto& asset : assets) {
        auto shader = std::dynamic_pointer_cast<Shader>(asset);
        // The cast gives null for assets of another class, and destroyed shaders are passed over;
        // the first match wins.
        if (shader && !shader->IsDestroyed() && shader->shaderName() == name) return shader;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    const AssetType& type = AssetType::Of<Shader>();
    if (auto loaded = Named(Asset::Registered(type), name)) return loaded;
    return Named(Resources::LoadAll("", type), name);
}

}  // namespace platform

namespace platform::detail {

using Json = nlohmann::json;

std::shared_ptr<Asset> DecodeShader(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    const Json* name = detail::Member(json, "name");
    if (!name || !name->is_string()) {
        refs.Error("a shader is a JSON object with a \"name\"");
        return nullptr;
    }
    std::string source;
    // The source is optional: when it is missing or not a string, the shader is still created,
    // with empty source.
    if (const auto it = json.find("source"); it != json.end() && it->is_string()) source = it->get<std::string>();
    return std::make_shared<Shader>(name->get<std::string>(), std::move(source));
}

}  // namespace platform::detail

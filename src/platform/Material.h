#pragma once
// Material: what a renderer draws with: a name, the tags of its shader
// ("RenderType", "Queue", ...), the render queue it draws in, named vector
// properties the shader reads, and the colour and texture a picture renderer
// draws a quad with. Also Vector4, the value of a vector property.
//
// Materials are shared by the renderers that use them; a renderer makes its
// own copy on first use of its `material` (see Renderer).

#include <map>
#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/Texture2D.h"

namespace platform {

struct Vector4 {
    float x = 0.f, y = 0.f, z = 0.f, w = 0.f;

    static constexpr Vector4 Zero() { return {0.f, 0.f, 0.f, 0.f}; }

    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    // Vectors closer than the engine's epsilon compare equal, as its own do.
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        return (a - b).SqrMagnitude() < math::kEqualEpsilon * math::kEqualEpsilon;
    }
};

class Material {
public:
    explicit Material(std::string name = "New Material") : m_strName(std::move(name)) {}

    // A copy with every value of this one, named "<name> (Instance)" as the
    // engine names the copies it makes for a renderer.
    std::shared_ptr<Material> Clone() const;

    const std::string& name() const { return m_strName; }
    void SetName(std::string name) { m_strName = std::move(name); }

    // The shader tag's value; empty when the shader has no such tag.
    std::string GetTag(const std::string& tag) const;
    void SetTag(const std::string& tag, std::string value);

    // Until set, the queue the shader's "Queue" tag names (Background 1000,
    // Geometry 2000, AlphaTest 2450, Transparent 3000, Overlay 4000), else 2000.
    int renderQueue() const;
    void SetRenderQueue(int queue) { m_nRenderQueue = queue; }

    // Named vectors; GetVector answers zero for a name never set.
    void SetVector(const std::string& name, Vector4 value) { m_vectors[name] = value; }
    Vector4 GetVector(const std::string& name) const;
    bool HasVector(const std::string& name) const { return m_vectors.contains(name); }

    Color color() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    // The texture drawn, tinted by the colour; null draws the colour alone.
    std::shared_ptr<Texture2D> mainTexture() const { return m_mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture2D> texture) { m_mainTexture = std::move(texture); }

private:
    std::string m_strName;
    std::map<std::string, std::string> m_tags;
    int m_nRenderQueue = -1;  // -1: the shader's queue
    std::map<std::string, Vector4> m_vectors;
    Color m_color = Color::White();
    std::shared_ptr<Texture2D> m_mainTexture;
};

}  // namespace platform

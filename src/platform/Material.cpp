/*
 * Copies materials and answers for their tags, vectors and draw queue. A queue number of zero or
 * more wins; otherwise the "Queue" tag is read on each request, so a later SetTag takes effect.
 */
#include "platform/Material.h"

#include <array>
#include <utility>

namespace platform {

namespace {
constexpr int kGeometryQueue = 2000;

// Matches the exact text: "Overlay" gives 4000, while "overlay" or a missing tag gives 2000.
int QueueOfTag(const std::string& tag) {
    static constexpr std::array<std::pair<const char*, int>, 5> kQueues{
        {{"Background", 1000}, {"Geometry", 2000}, {"AlphaTest", 2450}, {"Transparent", 3000}, {"Overlay", 4000}}};
    for (const auto& [name, queue] : kQueues) {
        if (tag == name) return queue;
    }
    return kGeometryQueue;
}
}  // namespace

std::shared_ptr<Material> Material::Clone() const {
    // Tags and vectors are copied, but the texture pointer is shared, so both materials draw the
    // same Texture2D.
    auto copy = std::make_shared<Material>(*this);
    copy->m_strName = m_strName + " (Instance)";
    return copy;
}

std::string Material::GetTag(const std::string& tag) const {
    const auto it = m_tags.find(tag);
    return it == m_tags.end() ? std::string() : it->second;
}

void Material::SetTag(const std::string& tag, std::string value) { m_tags[tag] = std::move(value); }

int Material::renderQueue() const { return m_nRenderQueue >= 0 ? m_nRenderQueue : QueueOfTag(GetTag("Queue")); }

Vector4 Material::GetVector(const std::string& name) const {
    const auto it = m_vectors.find(name);
    return it == m_vectors.end() ? Vector4::Zero() : it->second;
}

}  // namespace platform

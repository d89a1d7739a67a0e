/*
 * Keeps a renderer's material slots beside a parallel list of flags that tells which slots hold a
 * private copy. Assigning shared materials clears the flags; asking for own materials clones a
 * slot once and sets its flag. Both lists must keep the same length, since slots index into both.
 */
#include "platform/Renderer.h"

#include <utility>

namespace platform {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return m_materials.empty() ? nullptr : m_materials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (m_materials.empty()) {
        SetSharedMaterials({std::move(material)});
        return;
    }
    m_materials.front() = std::move(material);
    m_own.front() = false;
}

void Renderer::SetSharedMaterials(Materials materials) {
    m_materials = std::move(materials);
    m_own.assign(m_materials.size(), false);
}

std::shared_ptr<Material> Renderer::material() { return m_materials.empty() ? nullptr : OwnCopy(0); }

Renderer::Materials Renderer::materials() {
    for (std::size_t slot = 0; slot < m_materials.size(); ++slot) OwnCopy(slot);
    return m_materials;
}

std::shared_ptr<Material> Renderer::OwnCopy(std::size_t slot) {
    // A null slot is returned as null and stays unflagged.
    if (!m_own[slot] && m_materials[slot]) {
        m_materials[slot] = m_materials[slot]->Clone();
        m_own[slot] = true;
    }
    return m_materials[slot];
}

std::array<Vector3, 4> Renderer::worldCorners() const {
    // Centre (10, 0) and size (100, 100) give x from -40 to 60 and y from -50 to 50; without a
    // transform the corners stay local.
    const float x0 = center.x - size.x * 0.5f;
    const float x1 = center.x + size.x * 0.5f;
    const float y0 = center.y - size.y * 0.5f;
    const float y1 = center.y + size.y * 0.5f;
    std::array<Vector3, 4> corners{{{x0, y0, 0.f}, {x0, y1, 0.f}, {x1, y1, 0.f}, {x1, y0, 0.f}}};
    if (const Transform* transform = GetTransform()) {
        for (Vector3& corner : corners) corner = transform->TransformPoint(corner);
    }
    return corners;
}

}  // namespace platform

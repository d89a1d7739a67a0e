#pragma once
// Renderer: a component that draws its game object with materials: here a
// quad in the object's local space (centre and size), drawn with the first
// material's colour and texture in that material's render queue. Also
// IMaterials, the material source of an animated 2D character model.
//
// The shared materials are the ones assigned, possibly used by other
// renderers too. `material` and `materials` hand out this renderer's own
// copies instead, made on first use, as the engine does: a change to them
// touches this renderer only.

#include <array>
#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Material.h"
#include "platform/Math.h"

namespace platform {

class Renderer : public Component {
public:
    using Materials = std::vector<std::shared_ptr<Material>>;

    // The quad drawn, in the object's local space.
    Vector2 center;
    Vector2 size{100.f, 100.f};

    // The first shared material; null when none. Setting it replaces the
    // first slot (or makes the one slot of an empty list).
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const Materials& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(Materials materials);

    // The first slot as this renderer's own copy, copied from the shared
    // material the first time; null when there is no material.
    std::shared_ptr<Material> material();
    // Every slot as this renderer's own copy, copying those not copied yet.
    Materials materials();

    // The quad's corners bottom-left, top-left, top-right, bottom-right in world space.
    std::array<Vector3, 4> worldCorners() const;

private:
    std::shared_ptr<Material> OwnCopy(std::size_t slot);

    Materials m_materials;
    std::vector<bool> m_own;  // per slot: the material is this renderer's copy
};

// The materials of an animated 2D character model; the model fills the list.
class IMaterials : public Component {
public:
    std::vector<std::shared_ptr<Material>> materials;
};

}  // namespace platform

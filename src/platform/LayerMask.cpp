/*
 * Keeps one process-wide table of 32 layer names, indexed by layer number, which the lookups read
 * and SetLayerName changes without a lock.
 */
#include "platform/LayerMask.h"

#include <array>

namespace platform {
namespace {

std::array<std::string, LayerMask::kLayerCount>& Names() {
    // Six names are given; the remaining 26 entries start empty.
    static std::array<std::string, LayerMask::kLayerCount> names{"Default", "TransparentFX", "Ignore Raycast", "",
                                                                 "Water",   "UI"};
    return names;
}

}  // namespace

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < kLayerCount ? Names()[static_cast<std::size_t>(layer)] : std::string();
}

int LayerMask::NameToLayer(const std::string& name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match layer 3.
    if (name.empty()) return -1;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (Names()[static_cast<std::size_t>(layer)] == name) return layer;
    }
    return -1;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < kFirstUserLayer || layer >= kLayerCount) return false;
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
    return true;
}

}  // namespace platform

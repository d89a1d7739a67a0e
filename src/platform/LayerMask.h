#pragma once
// Layer names: the engine's built-in layers 0 to 7 ("Default",
// "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "") and the
// user layers 8 to 31 a project names.

#include <string>

namespace platform {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;

    // "" for an unnamed layer or one out of range.
    static std::string LayerToName(int layer);
    // -1 for an unknown or empty name.
    static int NameToLayer(const std::string& name);
    // Names a user layer (8 to 31); built-in layers keep their names. An
    // empty name clears it. Returns false for a layer that cannot be named.
    static bool SetLayerName(int layer, std::string name);
};

}  // namespace platform

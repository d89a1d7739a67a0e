#pragma once
// Frame: a picture of the screen as 8-bit RGBA pixels, top row first (the
// order of PNG files and of window textures).

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace ui {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes

    void Resize(int w, int h) {
        width = w;
        height = h;
        rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u, 0);
    }
    // Pixel at column x and row `row` counted from the top.
    platform::Color At(int x, int row) const {
        const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
        return {rgba[i] / 255.f, rgba[i + 1] / 255.f, rgba[i + 2] / 255.f, rgba[i + 3] / 255.f};
    }
};

}  // namespace ui

#pragma once
// UIProjection: how the UI's world space meets the screen. The UI camera is
// orthographic with a half height of one world unit, centred on the world's
// origin: world y 1 is the screen's top edge, -1 its bottom, and one world
// unit is half the screen's height in pixels on both axes (a UI root scales
// its virtual pixels into these units). Screen points are pixels from the
// bottom-left corner, as the engine counts.

#include "platform/Math.h"
#include "platform/Screen.h"

namespace ui {

struct UIProjection {
    int width = platform::Screen::width();
    int height = platform::Screen::height();

    float PixelsPerUnit() const { return static_cast<float>(height) * 0.5f; }

    platform::Vector3 WorldToScreen(platform::Vector3 world) const {
        return {static_cast<float>(width) * 0.5f + world.x * PixelsPerUnit(),
                static_cast<float>(height) * 0.5f + world.y * PixelsPerUnit(), 0.f};
    }
    platform::Vector3 ScreenToWorld(platform::Vector3 screen) const {
        return {(screen.x - static_cast<float>(width) * 0.5f) / PixelsPerUnit(),
                (screen.y - static_cast<float>(height) * 0.5f) / PixelsPerUnit(), 0.f};
    }
};

}  // namespace ui

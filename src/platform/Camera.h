#pragma once
// Camera: projects world points to screen pixels and back from its game
// object's transform (it looks along the transform's forward axis). It draws
// into the whole screen unless given a pixel size of its own.

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace platform {

class Camera final : public Component {
public:
    // Vertical field of view in degrees (perspective).
    float FieldOfView() const { return m_fFieldOfView; }
    void SetFieldOfView(float degrees) { m_fFieldOfView = degrees; }
    bool Orthographic() const { return m_bOrthographic; }
    void SetOrthographic(bool orthographic) { m_bOrthographic = orthographic; }
    // Half the view height in world units (orthographic).
    float OrthographicSize() const { return m_fOrthographicSize; }
    void SetOrthographicSize(float size) { m_fOrthographicSize = size; }

    // The screen's size until SetPixelSize fixes one (a camera that draws
    // into a texture of its own).
    int PixelWidth() const;
    int PixelHeight() const;
    void SetPixelSize(int width, int height);
    float Aspect() const;
    // The pixels the camera draws into, from the bottom-left corner.
    Rect pixelRect() const;

    // Pixels from the bottom-left corner of the screen; z is the distance in
    // front of the camera in world units (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The inverse: `screen` in pixels from the bottom-left corner, its z the
    // distance in front of the camera; WorldToScreenPoint of the result
    // gives `screen` back.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // The first enabled camera tagged "MainCamera" on an active game object; null when none.
    static Camera* Main();

private:
    // Half the view's height and width in world units at `depth` in front of the camera.
    float HalfHeightAt(float depth) const;

    float m_fFieldOfView = 60.f;
    bool m_bOrthographic = false;
    float m_fOrthographicSize = 5.f;
    // 0: the screen's.
    int m_nPixelWidth = 0;
    int m_nPixelHeight = 0;
};

}  // namespace platform

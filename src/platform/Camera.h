#pragma once
// Camera: projects world points to screen pixels from its game object's
// transform (it looks along the transform's forward axis).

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

    int PixelWidth() const { return m_nPixelWidth; }
    int PixelHeight() const { return m_nPixelHeight; }
    void SetPixelSize(int width, int height);
    float Aspect() const;

    // Pixels from the bottom-left corner of the screen; z is the distance in
    // front of the camera in world units (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;

    // The first enabled camera tagged "MainCamera" on an active game object; null when none.
    static Camera* Main();

private:
    float m_fFieldOfView = 60.f;
    bool m_bOrthographic = false;
    float m_fOrthographicSize = 5.f;
    int m_nPixelWidth = 1280;
    int m_nPixelHeight = 720;
};

}  // namespace platform

#pragma once
// UICamera: marks the camera on its game object as the camera that shows,
// and takes the touches of, the UI on that object's layer. The toolkit finds
// it by layer to turn screen pixels into UI world points; without one, the
// UI's fixed projection (UIProjection) stands in for it.

#include <string>

#include "platform/Camera.h"
#include "platform/GameObject.h"

namespace ui {

class UICamera : public platform::Component {
public:
    // The camera on this object; null when it has none.
    platform::Camera* camera() const { return GetComponent<platform::Camera>(); }

    // The camera of the first enabled UI camera on an active game object of
    // `layer` that has one; null when none.
    static platform::Camera* FindCameraForLayer(int layer);

    // A new root game object on `layer` with a camera set up as UIProjection
    // describes (orthographic, half height 1, at the origin, drawing into
    // the whole screen), marked as that layer's UI camera.
    static UICamera* Create(const std::string& name, int layer);

    // `screen` (pixels from the bottom-left) as a world point of the UI on
    // `layer`: through that layer's UI camera, else through UIProjection.
    static platform::Vector3 ScreenToWorldPoint(int layer, platform::Vector3 screen);
};

}  // namespace ui

/*
 * Finds the camera that shows a UI layer, builds such a camera, and maps screen points through it,
 * or through a default UIProjection when the layer has none.
 */
#include "ui/UICamera.h"

#include "ui/UIProjection.h"

namespace ui {

platform::Camera* UICamera::FindCameraForLayer(int layer) {
    for (UICamera* marker : FindObjectsOfType<UICamera>()) {
        if (!marker->IsActiveAndEnabled() || marker->GetGameObject()->Layer() != layer) continue;
        // A marker without a camera is passed over, so a later one on the same layer can still
        // serve.
        if (platform::Camera* found = marker->camera()) return found;
    }
    return nullptr;
}

UICamera* UICamera::Create(const std::string& name, int layer) {
    platform::GameObject* object = platform::GameObject::Create(name);
    object->SetLayer(layer);
    auto* view = object->AddComponent<platform::Camera>();
    view->SetOrthographic(true);
    view->SetOrthographicSize(1.f);
    return object->AddComponent<UICamera>();
}

platform::Vector3 UICamera::ScreenToWorldPoint(int layer, platform::Vector3 screen) {
    if (const platform::Camera* view = FindCameraForLayer(layer)) return view->ScreenToWorldPoint(screen);
    return UIProjection{}.ScreenToWorld(screen);
}

}  // namespace ui

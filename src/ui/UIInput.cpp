#include "ui/UIInput.h"

#include <array>
#include <tuple>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"
#include "ui/UIPanel.h"
#include "ui/UIProjection.h"
#include "ui/UIScrollView.h"
#include "ui/UITouch.h"

namespace ui {

namespace {

using platform::Vector3;

// The collider's rectangle (centre and size in its object's space) on the screen.
std::array<Vector3, 4> ScreenCorners(const UIBoxCollider& collider, const UIProjection& projection) {
    const Vector3 half = collider.size * 0.5f;
    const Vector3 c = collider.center;
    std::array<Vector3, 4> corners = {{{c.x - half.x, c.y - half.y, 0.f},
                                       {c.x - half.x, c.y + half.y, 0.f},
                                       {c.x + half.x, c.y + half.y, 0.f},
                                       {c.x + half.x, c.y - half.y, 0.f}}};
    const platform::Transform* transform = collider.GetTransform();
    for (Vector3& corner : corners) corner = projection.WorldToScreen(transform->TransformPoint(corner));
    return corners;
}

// Inside the quad or on its edge; a quad without area holds nothing.
bool Contains(const std::array<Vector3, 4>& quad, Vector3 point) {
    bool anyPositive = false, anyNegative = false;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        const Vector3 a = quad[i];
        const Vector3 b = quad[(i + 1) % quad.size()];
        const float side = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
        anyPositive = anyPositive || side > 0.f;
        anyNegative = anyNegative || side < 0.f;
    }
    return anyPositive != anyNegative;
}

// Where a collider is drawn among the others, the greater on top: its
// nearest panel's depth, then the depth of the widget on its object, then
// its place in the hierarchy walk.
using DrawOrder = std::tuple<int, int, std::size_t>;

DrawOrder OrderOf(const UIBoxCollider& collider, std::size_t hierarchyIndex) {
    const platform::GameObject* object = collider.GetGameObject();
    const UIPanel* panel = UIPanel::Find(object);
    const UIWidget* widget = object->GetComponent<UIWidget>();
    return {panel ? panel->depth : 0, widget ? widget->depth() : 0, hierarchyIndex};
}

// Whether the collider takes a press at the point: enabled, under it, and
// not clipped away by its panels (as it is not drawn there either).
bool TakesPress(const UIBoxCollider& collider, const UIProjection& projection, Vector3 screenPoint) {
    if (!collider.IsActiveAndEnabled() || !Contains(ScreenCorners(collider, projection), screenPoint)) return false;
    const UIPanel* panel = UIPanel::Find(collider.GetGameObject());
    return !panel || !panel->ClipsOut(projection.ScreenToWorld(screenPoint));
}

}  // namespace

UIBoxCollider* UIInput::ColliderAt(Vector3 screenPoint) {
    const UIProjection projection;
    const std::vector<UIBoxCollider*> colliders = platform::Object::FindObjectsOfType<UIBoxCollider>();
    UIBoxCollider* top = nullptr;
    DrawOrder topOrder{};
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        UIBoxCollider* collider = colliders[i];
        if (!TakesPress(*collider, projection, screenPoint)) continue;
        const DrawOrder order = OrderOf(*collider, i);
        if (!top || order > topOrder) {
            top = collider;
            topOrder = order;
        }
    }
    return top;
}

UIInput::Hit UIInput::Press(Vector3 screenPoint) {
    const Vector3 point{screenPoint.x, screenPoint.y, 0.f};
    UITouch::lastScreenPosition = point;
    UITouch::lastWorldPosition = UIProjection{}.ScreenToWorld(point);

    Hit hit;
    hit.collider = ColliderAt(point);
    if (!hit.collider) return hit;
    hit.button = hit.collider->GetComponent<UIButton>();
    if (hit.button) hit.button->Click();
    else hit.collider->Click();
    return hit;
}

bool UIInput::Scroll(Vector3 screenPoint, float delta) {
    const UIBoxCollider* collider = ColliderAt({screenPoint.x, screenPoint.y, 0.f});
    UIScrollView* view = collider ? collider->GetGameObject()->GetComponentInParent<UIScrollView>() : nullptr;
    if (!view) return false;
    view->Scroll(delta);
    return true;
}

}  // namespace ui

/*
 * Tracks one object's transform against the panel it registers with, caching a pose and an offset
 * in the panel's space. Update retries the registration until a panel is found; UpdateSelf
 * compares poses, refreshes the cache and reports movement. Awake has to run first, since the
 * other steps use the object and transform it stores.
 */
#include "splash/UIMovePanel.h"

#include <cmath>

#include "platform/Object.h"
#include "platform/Time.h"
#include "ui/UIWidget.h"

namespace {

UIMovePanel::WorldToLocal PoseOf(const platform::Transform& transform) {
    return {transform.Position(), transform.Rotation(), transform.LossyScale()};
}

bool Near(platform::Quaternion a, platform::Quaternion b) {
    // q and -q are the same rotation.
    return std::fabs(std::fabs(platform::Quaternion::Dot(a, b)) - 1.f) < platform::math::kEqualEpsilon;
}

}  // namespace

platform::Vector3 UIMovePanel::WorldToLocal::MultiplyPoint(platform::Vector3 world) const {
    // Undoes translation, then rotation, then scale: the reverse of the order that places a local
    // point in the world.
    return platform::Vector3::InverseScale(platform::Quaternion::Inverse(rotation) * (world - position), scale);
}

bool UIMovePanel::WorldToLocal::SameAs(const WorldToLocal& other) const {
    return position == other.position && scale == other.scale && Near(rotation, other.rotation);
}

void UIMovePanel::Awake() {
    mGo = GetGameObject();
    mTrans = GetTransform();
    // Seeds the comparison, so the first UpdateSelf reports only movement made after waking.
    m_lastAsked = PoseOf(*mTrans);
}

void UIMovePanel::Update() {
    if (panel() == nullptr && IsActiveAndEnabled()) Register();
}

void UIMovePanel::Register() {
    ui::UIPanel* found = ui::UIPanel::Find(mGo, mGo->Layer());
    mPanel = platform::WeakRef(found);
    if (found) found->AddMovePanel(this);
    // No frame has number -1, so the next update recomputes the offset against this panel even
    // within the same frame.
    mMatrixFrame = -1;
}

void UIMovePanel::Unregister() {
    if (ui::UIPanel* held = panel()) held->RemoveMovePanel(this);
    mPanel.reset();
    mMatrixFrame = -1;
}

bool UIMovePanel::TransformChanged() {
    const WorldToLocal now = PoseOf(*mTrans);
    const bool changed = !now.SameAs(m_lastAsked);
    m_lastAsked = now;
    return changed;
}

bool UIMovePanel::UpdateSelf() {
    mHasMoved = TransformChanged();
    // mHasMoved must still be set here: it carries the refresh past the once-a-frame check.
    UpdateTransformMatrix();
    if (!mHasMoved) return false;
    mHasMoved = false;
    return true;
}

void UIMovePanel::UpdateTransformMatrix() {
    const int frame = platform::Time::FrameCount();
    if (mMatrixFrame == frame && !mHasMoved) return;
    mMatrixFrame = frame;
    m_worldToLocal = PoseOf(*mTrans);
    const ui::UIPanel* held = panel();
    const platform::Vector3 position = mTrans->Position();
    // Without a panel the offset is the plain world position.
    m_vOffSet = held ? held->GetTransform()->InverseTransformPoint(position) : position;
}

void UIMovePanel::FindAllChild() {
    const ui::UIPanel* held = panel();
    for (ui::UIWidget* widget : mGo->GetComponentsInChildren<ui::UIWidget>(true)) {
        if (widget->panel() == held) widget->SetMoveGroup(this);
    }
}

/*
 * Works out world position, rotation and scale from local values by walking up the parents on each
 * call, so a moved parent shows at the next read. The setters go the other way and store the local
 * value that gives the requested world value under the current parent.
 */
#include "platform/Console.h"
#include "platform/GameObject.h"

namespace platform {
Transform* Transform::Parent() const {
    const GameObject* object = GetGameObject();
    return object && object->Parent() ? object->Parent()->GetTransform() : nullptr;
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vector3 position) {
    const Transform* parent = Parent();
    m_localPosition = parent ? parent->InverseTransformPoint(position) : position;
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    // The order matters: the local rotation applies first, then the parent's.
    return parent ? parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    const Transform* parent = Parent();
    m_localRotation = parent ? Quaternion::Inverse(parent->Rotation()) * rotation : rotation;
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    // Multiplies per axis and ignores rotations between levels, so under a rotated, unevenly
    // scaled parent the result is only approximate.
    return parent ? Vector3::Scale(parent->LossyScale(), m_localScale) : m_localScale;
}

Vector3 Transform::TransformPoint(Vector3 point) const {
    // Scale, rotate, then move: x = 1 with scale 2, no rotation and position 5 gives 7.
    const Vector3 inParent = m_localRotation * Vector3::Scale(m_localScale, point) + m_localPosition;
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const {
    const Transform* parent = Parent();
    // Undoes the outermost ancestor first, then this level in reverse order: 7 becomes 2, then 1.
    const Vector3 inParent = parent ? parent->InverseTransformPoint(point) : point;
    const Vector3 scaled = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
    return Vector3::InverseScale(scaled, m_localScale);
}

void Transform::MarkForDestroy() { Console::LogError("Destroying the transform component is not allowed."); }

}  // namespace platform

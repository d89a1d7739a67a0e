#pragma once
// UIMovePanel: marks a group of widgets that its enclosing panel moves as a
// whole. It registers with the panel (on the object's layer) once it finds
// one, and keeps the group's place relative to the panel.

#include <memory>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "ui/UIPanel.h"

class UIMovePanel : public platform::Component {
public:
    // The world-to-local mapping of the object's transform when last stored.
    struct WorldToLocal {
        platform::Vector3 position;
        platform::Quaternion rotation;
        platform::Vector3 scale = platform::Vector3::One();

        platform::Vector3 MultiplyPoint(platform::Vector3 world) const;
        bool SameAs(const WorldToLocal& other) const;
    };

    platform::Transform* cachedTransform() const { return mTrans; }
    platform::GameObject* cachedGameObject() const { return mGo; }
    // The panel it is registered with; null when none.
    ui::UIPanel* panel() const { return mPanel.lock().get(); }
    // The object's position in the panel's space, as last updated.
    platform::Vector3 OffSet() const { return m_vOffSet; }
    const WorldToLocal& worldToLocal() const { return m_worldToLocal; }

    // Whether the transform moved since the last call; updates the matrix.
    bool UpdateSelf();
    // Stores the matrix and the offset, at most once a frame unless the transform moved.
    void UpdateTransformMatrix();
    // Makes this the moving group of every widget below that belongs to the same panel.
    void FindAllChild();

protected:
    void Awake() override;
    void Start() override { Register(); }
    void Update() override;
    void OnDestroy() override { Unregister(); }

private:
    // Finds the enclosing panel on the object's layer and registers with it.
    void Register();
    void Unregister();
    // Whether the transform differs from when this was last asked.
    bool TransformChanged();

    platform::GameObject* mGo = nullptr;
    platform::Transform* mTrans = nullptr;
    int mMatrixFrame = -1;
    std::weak_ptr<ui::UIPanel> mPanel;
    bool mHasMoved = false;
    WorldToLocal m_worldToLocal;
    WorldToLocal m_lastAsked;
    platform::Vector3 m_vOffSet;
};

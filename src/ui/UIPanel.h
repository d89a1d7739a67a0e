#pragma once
// UIPanel: groups the widgets below it: its alpha, clipping and render queue
// apply to all of them, and moving groups registered with it move their
// widgets as a whole.

#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ui {

class UIPanel : public platform::Component {
public:
    enum class Clipping { None, TextureMask, SoftClip, ConstrainButDontClip };
    enum class RenderQueue { Automatic, StartAt, Explicit };

    struct ClipRegion {
        float x = 0.f, y = 0.f, width = 300.f, height = 200.f;
    };

    float alpha = 1.f;
    int depth = 0;
    Clipping clipping = Clipping::None;
    ClipRegion baseClipRegion;
    platform::Vector2 clipOffset;
    platform::Vector2 clipSoftness{4.f, 4.f};
    RenderQueue renderQueue = RenderQueue::Automatic;
    int startingRenderQueue = 3000;
    int sortingOrder = 0;

    // The panel on `object` or its nearest ancestor; with `layer` >= 0 only a
    // panel whose game object is on that layer counts. Null when none.
    static UIPanel* Find(const platform::GameObject* object, int layer = -1);

    // Moving groups (components that move a set of widgets together).
    void AddMovePanel(platform::Component* group);
    void RemoveMovePanel(platform::Component* group);
    std::vector<platform::Component*> MovePanels() const;

private:
    std::vector<std::weak_ptr<platform::Component>> m_movePanels;
};

}  // namespace ui

#pragma once
// UIPanel: groups the widgets below it: its alpha, clipping and render queue
// apply to all of them, and moving groups registered with it move their
// widgets as a whole. Also IUIEffect, an effect child drawn among a panel's
// widgets.
//
// Render queues. Once a frame, after the normal updates, the toolkit gives
// every visible widget and every registered effect a render queue; a picture
// renderer draws in rising queue order. Panels take turns in draw order, by
// (depth, hierarchy order), each from its base:
//   Automatic  3000 for the first panel, else one after the previous panel's last queue;
//   StartAt    startingRenderQueue;
//   Explicit   startingRenderQueue, and every item of the panel gets it.
// A panel's widgets (those whose nearest panel it is) get base + 2 x the rank
// of their depth among the distinct depths of its visible widgets; an effect
// gets base + 2 x rank + 1, the rank of the nearest visible widget of the
// panel on the effect's object or above it, so it draws right after that
// widget's group; with no such widget, after all of the panel's widgets.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ui {

class UIPanel;
class UIWidget;

// An effect (particles, a character model) drawn inside a panel. The
// toolkit hands it its panel when its object is registered as an effect
// child, and the render queue the panel assigns it each frame.
class IUIEffect : public platform::Component {
public:
    // The enclosing panel at registration; null when unregistered. The
    // effect adds itself to the new panel and removes itself from the old.
    virtual void SetPanel(UIPanel* panel) = 0;
    // The panel's queue for the effect; called every frame with the same value
    // while nothing changes.
    virtual void SetRenderQ(int queue) = 0;
};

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

    static constexpr int kFirstRenderQueue = 3000;

    // baseClipRegion shifted by clipOffset, in the panel's local space.
    ClipRegion finalClipRegion() const;
    // Whether the panel clips what it draws (SoftClip or TextureMask).
    bool hasClipping() const { return clipping == Clipping::SoftClip || clipping == Clipping::TextureMask; }
    // Whether this panel or a panel above it clips `worldPoint` away.
    bool ClipsOut(platform::Vector3 worldPoint) const;

    // The panel on `object` or its nearest ancestor; with `layer` >= 0 only a
    // panel whose game object is on that layer counts. Null when none.
    static UIPanel* Find(const platform::GameObject* object, int layer = -1);

    // Moving groups (components that move a set of widgets together).
    void AddMovePanel(platform::Component* group);
    void RemoveMovePanel(platform::Component* group);
    std::vector<platform::Component*> MovePanels() const;

    // Effect children: registering an object hands each IUIEffect on it its
    // enclosing panel (UIPanel::Find); unregistering hands it none.
    static void RegisterEffectChild(platform::GameObject* object);
    static void UnregisterEffectChild(platform::GameObject* object);
    // The effects registered with this panel, in the order they came.
    void AddEffect(IUIEffect* effect);
    void RemoveEffect(IUIEffect* effect);
    std::vector<IUIEffect*> Effects() const;

    // Enabled panels on active objects in draw order.
    static std::vector<UIPanel*> InDrawOrder();
    // The toolkit's pass (see the top of this file): assigns every queue and
    // tells each effect its own. Runs once a frame after the normal updates;
    // callable at any time.
    static void AssignRenderQueues();
    // The queue the last pass gave a widget or effect of this panel; none
    // for one it did not see.
    std::optional<int> RenderQueueOf(const UIWidget& widget) const;
    std::optional<int> RenderQueueOf(const IUIEffect& effect) const;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    // Queues of this panel's items from `base`; the last queue used, none when
    // the panel has no items.
    std::optional<int> AssignQueues(int base, const std::vector<const UIWidget*>& widgets);
    std::vector<std::shared_ptr<IUIEffect>> LiveEffects();

    std::vector<std::weak_ptr<platform::Component>> m_movePanels;
    std::vector<std::weak_ptr<IUIEffect>> m_effects;
    std::unordered_map<std::int32_t, int> m_queues;  // by instance id, from the last pass
};

}  // namespace ui

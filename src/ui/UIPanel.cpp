/*
 * Finds the panel a game object belongs to, tests points against nested clipping, and numbers
 * widgets and effects for drawing. The first panel to reach LateUpdate in a due frame runs
 * AssignRenderQueues for all panels; it groups the enabled widgets by panel, then AssignQueues
 * numbers one panel after another, passing the next free queue along. Moving groups and effects
 * are held by weak pointers, so registering them does not keep them alive, and expired entries are
 * dropped or skipped when the lists are used.
 */
#include "ui/UIPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/Player.h"
#include "ui/UIWidget.h"

namespace ui {

namespace {
// Set at the start of every frame; the first panel to reach LateUpdate runs
// the pass and clears it, so the pass runs once a frame however many panels.
bool g_bQueuesDue = false;

// The nearest of `widgets` on `from` or above it, up to the panel's own object.
const UIWidget* NearestWidget(const platform::GameObject* from, const platform::GameObject* panelObject,
                              const std::vector<const UIWidget*>& widgets) {
    for (const platform::GameObject* at = from; at; at = at->Parent()) {
        for (const UIWidget* widget : at->GetComponents<UIWidget>()) {
            // Only widgets in the list count, so a disabled one is passed over and the walk goes
            // on to its parent.
            if (std::find(widgets.begin(), widgets.end(), widget) != widgets.end()) return widget;
        }
        // Tested after the object's own widgets, so a widget on the panel's object still counts
        // but nothing above it does.
        if (at == panelObject) break;
    }
    return nullptr;
}
}  // namespace

UIPanel::ClipRegion UIPanel::finalClipRegion() const {
    return {baseClipRegion.x + clipOffset.x, baseClipRegion.y + clipOffset.y, baseClipRegion.width,
            baseClipRegion.height};
}

bool UIPanel::ClipsOut(platform::Vector3 worldPoint) const {
    // Goes outwards through the enclosing panels; one clipping panel whose region misses the point
    // is enough. The point is converted afresh for each, as every region is in its own panel's
    // local space.
    for (const UIPanel* panel = this; panel;) {
        if (panel->hasClipping()) {
            const ClipRegion region = panel->finalClipRegion();
            const platform::Vector3 local = panel->GetTransform()->InverseTransformPoint(worldPoint);
            // The region's x and y are its centre: with x 0 and width 300, local x from -150 to
            // 150 is kept, both edges included.
            if (std::fabs(local.x - region.x) > region.width * 0.5f ||
                std::fabs(local.y - region.y) > region.height * 0.5f)
                return true;
        }
        // The search resumes at the parent, because Find on the panel's own object could return
        // this panel again and the loop would not end.
        const platform::GameObject* parent = panel->GetGameObject()->Parent();
        panel = parent ? Find(parent) : nullptr;
    }
    return false;
}

UIPanel* UIPanel::Find(const platform::GameObject* object, int layer) {
    for (const platform::GameObject* at = object; at; at = at->Parent()) {
        // A panel on another layer does not stop the search; the walk continues above it.
        if (layer >= 0 && at->Layer() != layer) continue;
        if (auto* panel = at->GetComponent<UIPanel>()) return panel;
    }
    return nullptr;
}

void UIPanel::AddMovePanel(platform::Component* group) {
    if (!group) return;
    // Expired entries are cleared on the way, and a group that is already held is not added twice.
    std::erase_if(m_movePanels, [](const auto& entry) { return entry.expired(); });
    for (const auto& entry : m_movePanels) {
        if (entry.lock().get() == group) return;
    }
    m_movePanels.push_back(std::static_pointer_cast<platform::Component>(group->shared_from_this()));
}

void UIPanel::RemoveMovePanel(platform::Component* group) {
    std::erase_if(m_movePanels, [group](const auto& entry) {
        const auto held = entry.lock();
        return !held || held.get() == group;
    });
}

std::vector<platform::Component*> UIPanel::MovePanels() const {
    std::vector<platform::Component*> groups;
    for (const auto& entry : m_movePanels) {
        if (auto held = entry.lock()) groups.push_back(held.get());
    }
    return groups;
}

void UIPanel::RegisterEffectChild(platform::GameObject* object) {
    if (!object) return;
    // With no panel on the object or above it this is null, so the effects are told the same as on
    // unregistering.
    UIPanel* panel = Find(object);
    for (IUIEffect* effect : object->GetComponents<IUIEffect>()) effect->SetPanel(panel);
}

void UIPanel::UnregisterEffectChild(platform::GameObject* object) {
    if (!object) return;
    for (IUIEffect* effect : object->GetComponents<IUIEffect>()) effect->SetPanel(nullptr);
}

void UIPanel::AddEffect(IUIEffect* effect) {
    if (!effect) return;
    const auto live = LiveEffects();
    if (std::any_of(live.begin(), live.end(), [effect](const auto& held) { return held.get() == effect; })) return;
    m_effects.push_back(std::static_pointer_cast<IUIEffect>(effect->shared_from_this()));
}

void UIPanel::RemoveEffect(IUIEffect* effect) {
    std::erase_if(m_effects, [effect](const auto& entry) {
        const auto held = entry.lock();
        return !held || held.get() == effect;
    });
}

std::vector<IUIEffect*> UIPanel::Effects() const {
    std::vector<IUIEffect*> effects;
    for (const auto& entry : m_effects) {
        // Being const, this skips expired and destroyed effects instead of erasing them as
        // LiveEffects does.
        if (auto held = entry.lock(); held && !held->IsDestroyed()) effects.push_back(held.get());
    }
    return effects;
}

std::vector<std::shared_ptr<IUIEffect>> UIPanel::LiveEffects() {
    std::erase_if(m_effects, [](const auto& entry) {
        const auto held = entry.lock();
        return !held || held->IsDestroyed();
    });
    // The shared pointers keep the effects alive while the caller works through them, and the
    // separate list stays valid if a callback changes m_effects.
    std::vector<std::shared_ptr<IUIEffect>> live;
    for (const auto& entry : m_effects) live.push_back(entry.lock());
    return live;
}

std::vector<UIPanel*> UIPanel::InDrawOrder() {
    std::vector<UIPanel*> panels = FindObjectsOfType<UIPanel>();
    std::erase_if(panels, [](const UIPanel* panel) { return !panel->Enabled(); });
    // A stable sort keeps panels of equal depth in the order they were found, which breaks the
    // tie.
    std::stable_sort(panels.begin(), panels.end(),
                     [](const UIPanel* a, const UIPanel* b) { return a->depth < b->depth; });
    return panels;
}

void UIPanel::AssignRenderQueues() {
    std::unordered_map<const UIPanel*, std::vector<const UIWidget*>> widgets;
    for (const UIWidget* widget : FindObjectsOfType<UIWidget>()) {
        if (!widget->Enabled()) continue;
        if (const UIPanel* panel = widget->panel()) widgets[panel].push_back(widget);
    }
    int next = kFirstRenderQueue;
    for (UIPanel* panel : InDrawOrder()) {
        const int base = panel->renderQueue == RenderQueue::Automatic ? next : panel->startingRenderQueue;
        // The lookup creates an empty list for a panel without widgets, so its old queues are
        // still cleared and its effects still numbered. A panel with no items leaves the next
        // queue as it was.
        if (const std::optional<int> last = panel->AssignQueues(base, widgets[panel])) next = *last + 1;
    }
}

std::optional<int> UIPanel::AssignQueues(int base, const std::vector<const UIWidget*>& widgets) {
    m_queues.clear();
    std::vector<int> depths;
    for (const UIWidget* widget : widgets) depths.push_back(widget->depth());
    std::sort(depths.begin(), depths.end());
    // unique removes only neighbouring duplicates and lower_bound needs rising order, so the sort
    // must come first.
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    const auto rankOf = [&depths](int widgetDepth) {
        return static_cast<int>(std::lower_bound(depths.begin(), depths.end(), widgetDepth) - depths.begin());
    };
    const auto queueAt = [&](int rank, int after) {
        // Steps of two leave an odd offset free for effects. With base 3000 and widget depths 5, 5
        // and 9, the widgets get 3000, 3000 and 3002; an effect under a depth 5 widget gets 3001,
        // and one with no widget gets rank 2, so 3005.
        return renderQueue == RenderQueue::Explicit ? startingRenderQueue : base + 2 * rank + after;
    };
    std::optional<int> last;
    const auto assign = [&](const platform::Object& item, int queue) {
        m_queues[item.GetInstanceID()] = queue;
        // Keeps the highest queue rather than the latest, since widgets and effects do not arrive
        // in queue order.
        last = std::max(last.value_or(queue), queue);
    };
    for (const UIWidget* widget : widgets) assign(*widget, queueAt(rankOf(widget->depth()), 0));
    for (const auto& effect : LiveEffects()) {
        const UIWidget* owner = NearestWidget(effect->GetGameObject(), GetGameObject(), widgets);
        const int queue = queueAt(owner ? rankOf(owner->depth()) : static_cast<int>(depths.size()), 1);
        assign(*effect, queue);
        effect->SetRenderQ(queue);
    }
    return last;
}

std::optional<int> UIPanel::RenderQueueOf(const UIWidget& widget) const {
    const auto it = m_queues.find(widget.GetInstanceID());
    return it == m_queues.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> UIPanel::RenderQueueOf(const IUIEffect& effect) const {
    const auto it = m_queues.find(effect.GetInstanceID());
    return it == m_queues.end() ? std::nullopt : std::optional<int>(it->second);
}

void UIPanel::Awake() {
    // One task for the whole run: it marks every frame as due for a pass.
    [[maybe_unused]] static const auto s_due = platform::Player::AddFrameTask([] { g_bQueuesDue = true; });
    // Also marks a pass as due at once, so a new panel need not wait for the frame task.
    g_bQueuesDue = true;
}

void UIPanel::LateUpdate() {
    if (!g_bQueuesDue) return;
    // Cleared before the pass, so the other panels' LateUpdate calls return early until it is set
    // again.
    g_bQueuesDue = false;
    AssignRenderQueues();
}

}  // namespace ui

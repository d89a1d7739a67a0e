#include "ui/UIPanel.h"

#include <algorithm>

namespace ui {

UIPanel* UIPanel::Find(const platform::GameObject* object, int layer) {
    for (const platform::GameObject* at = object; at; at = at->Parent()) {
        if (layer >= 0 && at->Layer() != layer) continue;
        if (auto* panel = at->GetComponent<UIPanel>()) return panel;
    }
    return nullptr;
}

void UIPanel::AddMovePanel(platform::Component* group) {
    if (!group) return;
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

}  // namespace ui

/*
 * Builds a screen from UI toolkit objects under one root. The constructor creates the root with
 * its panel and two text labels; each later AddButton call hangs one more button under that root,
 * to the right of the previous one. The screen keeps just a weak reference to the root, so
 * AddButton and the destructor first check that it still exists.
 */
#include "GameLogicScreen.h"

#include "platform/Object.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIRoot.h"

namespace gamelogic {
namespace {

using platform::GameObject;

// Laid out for 1280 x 720 virtual pixels, above the start-up screen.
constexpr int kDepth = 100;
constexpr float kButtonRowY = -200.f;
constexpr float kFirstButtonX = -130.f;
// The step is 40 wider than a button, which leaves the gap between neighbours. Two buttons sit
// evenly about the middle, at x = -130 and 130.
constexpr float kButtonSpacing = 260.f;
constexpr int kButtonWidth = 220;
constexpr int kButtonHeight = 60;
constexpr platform::Color kButtonColor{0.2f, 0.55f, 0.9f, 1.f};
constexpr int kTitleSize = 40;
constexpr int kTextSize = 24;

GameObject* Child(GameObject* parent, const std::string& name, platform::Vector3 position) {
    GameObject* child = GameObject::Create(name);
    child->SetParent(parent, false);
    child->GetTransform()->SetLocalPosition(position);
    return child;
}

ui::UILabel* AddLabel(GameObject* object, ui::Role role, const std::string& text, int width, int depth,
                      int fontSize = kTextSize) {
    auto* label = object->AddComponent<ui::UILabel>();
    label->SetRole(role);
    // The box is 16 taller than the font size: 40 for the default text, 56 for the title.
    label->SetDimensions(width, fontSize + 16);
    label->SetFontSize(fontSize);
    label->SetDepth(depth);
    label->SetAlignment(ui::Alignment::Center);
    label->SetText(text);
    return label;
}

}  // namespace

GameLogicScreen::GameLogicScreen(const std::string& name, const std::string& title, const std::string& detail) {
    GameObject* root = GameObject::Create(name);
    root->AddComponent<ui::UIRoot>();
    root->AddComponent<ui::UIPanel>()->depth = kDepth;
    AddLabel(Child(root, "Title", {0.f, 200.f, 0.f}), ui::Role::Title, title, 1000, kDepth + 1, kTitleSize);
    AddLabel(Child(root, "Detail", {0.f, 100.f, 0.f}), ui::Role::Detail, detail, 1100, kDepth + 1);
    m_root = platform::WeakRef(root);
}

GameLogicScreen::~GameLogicScreen() {
    if (const auto root = m_root.lock()) platform::Object::Destroy(root.get());
}

void GameLogicScreen::AddButton(const std::string& caption, std::function<void()> onClick) {
    const auto root = m_root.lock();
    if (!root) return;
    // The position uses the count before the increment and the name the count after it: the first
    // button is Button1 at x = -130, the second Button2 at 130.
    const float x = kFirstButtonX + static_cast<float>(m_nButtons++) * kButtonSpacing;
    GameObject* object = Child(root.get(), "Button" + std::to_string(m_nButtons), {x, kButtonRowY, 0.f});
    auto* button = object->AddComponent<ui::UIButton>();
    button->SetDimensions(kButtonWidth, kButtonHeight);
    // Depths climb from the panel at 100 through the texts at 101 and the button at 102 to the
    // caption at 103.
    button->SetDepth(kDepth + 2);
    button->SetColor(kButtonColor);
    object->AddComponent<ui::UIBoxCollider>()->size = {static_cast<float>(kButtonWidth),
                                                         static_cast<float>(kButtonHeight), 0.f};
    button->SetCaptionLabel(
        AddLabel(Child(object, "Label", {}), ui::Role::ButtonCaption, caption, kButtonWidth - 20, kDepth + 3));
    button->OnClick().Add(std::move(onClick));
}

}  // namespace gamelogic

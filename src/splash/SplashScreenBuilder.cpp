#include "splash/SplashScreenBuilder.h"

#include <string>

#include "platform/Object.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/CUISplash.h"
#include "splash/CUIWaiting_Static.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"
#include "ui/UIGrid.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProgressBar.h"
#include "ui/UIRoot.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"

namespace {

using platform::GameObject;
using platform::WeakRef;

// The screen is laid out for 1280 x 720 virtual pixels.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

GameObject* Child(GameObject* parent, const std::string& name, bool active = true) {
    GameObject* child = GameObject::Create(name);
    child->SetParent(parent, false);
    child->SetActive(active);
    return child;
}

template <class Widget>
Widget* AddWidget(GameObject* object, ui::Role role, int width, int height, int depth) {
    auto* widget = object->AddComponent<Widget>();
    widget->SetRole(role);
    widget->SetDimensions(width, height);
    widget->SetDepth(depth);
    return widget;
}

ui::UILabel* AddLabel(GameObject* parent, const std::string& name, ui::Role role, int depth, float y = 0.f) {
    GameObject* object = Child(parent, name);
    object->GetTransform()->SetLocalPosition({0.f, y, 0.f});
    auto* label = AddWidget<ui::UILabel>(object, role, 800, 40, depth);
    label->SetAlignment(ui::Alignment::Center);
    return label;
}

// A full-screen picture under its own object, shown by the splash sequence.
ui::UITexture* AddPicture(GameObject* parent, const std::string& name, bool active, int depth) {
    GameObject* object = Child(parent, name, active);
    return AddWidget<ui::UITexture>(Child(object, "Texture"), ui::Role::None, kScreenWidth, kScreenHeight, depth);
}

void BuildLoading(GameObject* root) {
    GameObject* object = Child(root, "UILoading");
    object->GetTransform()->SetLocalPosition({0.f, -280.f, 0.f});
    auto* loading = object->AddComponent<CUILoading_Static>();
    loading->m_labelTitle = WeakRef(AddLabel(object, "Title", ui::Role::Title, 20, 40.f));
    loading->m_labelDetail = WeakRef(AddLabel(object, "Detail", ui::Role::Detail, 20, -40.f));
    auto* bar = AddWidget<ui::UIProgressBar>(Child(object, "Progress"), ui::Role::Progress, 1000, 24, 21);
    loading->m_pbPercent01 = WeakRef(bar);
}

void BuildWaiting(GameObject* root) {
    GameObject* object = Child(root, "UIWaiting");
    auto* waiting = object->AddComponent<CUIWaiting_Static>();
    GameObject* mask = Child(object, "Mask");
    auto* collider = mask->AddComponent<ui::UIBoxCollider>();
    collider->size = {static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight), 0.f};
    waiting->m_boxMask = WeakRef(collider);
    GameObject* background = Child(object, "BG");
    AddWidget<ui::UISprite>(background, ui::Role::None, kScreenWidth, kScreenHeight, 40);
    waiting->m_goBG = WeakRef(background);
    // The text screen draws the indicator when the spinner shows, one second after the blocker.
    GameObject* spinner = Child(object, "Rotation", false);
    AddWidget<ui::UISprite>(spinner, ui::Role::Waiting, 64, 64, 41);
    waiting->m_goRotation = WeakRef(spinner);
    waiting->m_labelTitle = WeakRef(AddLabel(object, "Title", ui::Role::WaitTitle, 41, -60.f));
}

ui::UIButton* AddButton(GameObject* grid, const std::string& name, std::weak_ptr<ui::UILabel>& caption) {
    GameObject* object = Child(grid, name);
    auto* button = AddWidget<ui::UIButton>(object, ui::Role::None, 200, 60, 52);
    object->AddComponent<ui::UIBoxCollider>();
    auto* label = AddLabel(object, "Label", ui::Role::ButtonCaption, 53);
    label->SetDimensions(180, 40);
    button->SetCaptionLabel(label);
    caption = WeakRef(label);
    return button;
}

void BuildMsgBox(GameObject* root) {
    GameObject* object = Child(root, "UIMsgBox");
    AddWidget<ui::UISprite>(object, ui::Role::Dialog, 700, 400, 50);
    object->AddComponent<ui::UIBoxCollider>();
    auto* box = object->AddComponent<CUIMsgBox_Static>();
    box->m_labTitle = WeakRef(AddLabel(object, "Title", ui::Role::DialogTitle, 51, 150.f));
    box->m_labDesc = WeakRef(AddLabel(object, "Desc", ui::Role::DialogText, 51, 30.f));
    GameObject* gridObject = Child(object, "Grid");
    gridObject->GetTransform()->SetLocalPosition({0.f, -130.f, 0.f});
    auto* grid = gridObject->AddComponent<ui::UIGrid>();
    grid->cellWidth = 240.f;
    grid->cellHeight = 80.f;
    grid->pivot = ui::Pivot::Center;
    box->m_grid_Btn = WeakRef(grid);
    box->m_btnOK = WeakRef(AddButton(gridObject, "BtnOK", box->m_labBtnOK));
    box->m_btnCancel = WeakRef(AddButton(gridObject, "BtnCancel", box->m_labBtnCancel));
    // The close button in the top right corner: no caption, outside the grid.
    GameObject* close = Child(object, "BtnClose");
    close->GetTransform()->SetLocalPosition({320.f, 170.f, 0.f});
    box->m_btnClose = WeakRef(AddWidget<ui::UIButton>(close, ui::Role::DialogClose, 48, 48, 52));
    close->AddComponent<ui::UIBoxCollider>();
}

}  // namespace

CUISplash* BuildSplashScreen(GameObject* parent) {
    // Everything is wired while the tree sleeps; it wakes as one, the way a
    // loaded scene does, so every reference is set before any Awake runs.
    GameObject* root = GameObject::Create("UISplash");
    root->SetActive(false);
    if (parent) root->SetParent(parent, false);
    root->AddComponent<ui::UIRoot>();
    root->AddComponent<ui::UIPanel>();
    auto* splash = root->AddComponent<CUISplash>();

    splash->m_textureLoading = WeakRef(
        AddWidget<ui::UITexture>(Child(root, "LoadingBG"), ui::Role::None, kScreenWidth, kScreenHeight, 1));
    splash->m_textureSplash = WeakRef(AddPicture(root, "Splash", false, 10));
    splash->g_Splash = WeakRef(splash->m_textureSplash.lock()->GetGameObject()->Parent());
    splash->m_textureEF = WeakRef(AddPicture(root, "EF", false, 10));
    splash->g_ef = WeakRef(splash->m_textureEF.lock()->GetGameObject()->Parent());
    splash->m_textureZEVSplash = WeakRef(AddPicture(root, "ZEVSplash", false, 10));
    splash->m_goZEVSplash = WeakRef(splash->m_textureZEVSplash.lock()->GetGameObject()->Parent());
    BuildLoading(root);
    BuildWaiting(root);
    BuildMsgBox(root);

    root->SetActive(true);
    // The loading bar shows once the splash sequence has played, its bar
    // with the first progress.
    if (auto* loading = root->GetComponentInChildren<CUILoading_Static>()) {
        loading->ShowProgress(false);
        loading->SetVisible(false);
    }
    return splash;
}

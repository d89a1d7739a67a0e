#include "splash/SplashScreenBuilder.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/CUISplash.h"
#include "splash/FontList.h"
#include "splash/SplashRefs.h"
#include "splash/CUIWaiting_Static.h"
#include "splash/UIScrollViewEx.h"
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
// The root fits the whole design into the screen, so a screen of another
// shape shows margins beside it: a full-screen blocker is a square this
// large around the centre, enough for screens up to seven times as wide as
// high or four times as high as wide.
constexpr int kBlockerSize = 4 * kScreenWidth;

// The look: flat panels (sprites without images), light text on them.
constexpr platform::Color kDim{0.f, 0.f, 0.f, 0.55f};
constexpr platform::Color kDialogPanel{0.11f, 0.12f, 0.15f, 1.f};
constexpr platform::Color kText{0.93f, 0.93f, 0.93f, 1.f};
constexpr platform::Color kTitleText{1.f, 0.86f, 0.55f, 1.f};
constexpr platform::Color kLinkText{0.45f, 0.72f, 1.f, 1.f};
constexpr platform::Color kButtonOK{0.2f, 0.55f, 0.9f, 1.f};
constexpr platform::Color kButtonCancel{0.36f, 0.38f, 0.44f, 1.f};
constexpr platform::Color kButtonClose{0.62f, 0.22f, 0.22f, 1.f};
constexpr platform::Color kProgress{0.25f, 0.78f, 0.4f, 1.f};
constexpr platform::Color kSpinner{0.95f, 0.95f, 0.95f, 0.9f};

// Panel depths: the loading screen and the waiting indicator in the root's
// panel; the agreement above them and above the game logic's first screens
// (its scrolling texts and its confirmation box above its frame); the
// message box above everything.
constexpr int kAgreementPanelDepth = 200;
constexpr int kMessageBoxPanelDepth = 300;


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

struct LabelLook {
    int width = 800;
    int height = 40;
    int fontSize = 24;
    platform::Color color = kText;
};

ui::UILabel* AddLabel(GameObject* parent, const std::string& name, ui::Role role, int depth, float y = 0.f,
                      LabelLook look = {}) {
    GameObject* object = Child(parent, name);
    object->GetTransform()->SetLocalPosition({0.f, y, 0.f});
    auto* label = AddWidget<ui::UILabel>(object, role, look.width, look.height, depth);
    label->SetAlignment(ui::Alignment::Center);
    label->SetFontSize(look.fontSize);
    label->SetColor(look.color);
    return label;
}

ui::UISprite* AddSprite(GameObject* object, ui::Role role, int width, int height, int depth, platform::Color color) {
    auto* sprite = AddWidget<ui::UISprite>(object, role, width, height, depth);
    sprite->SetColor(color);
    return sprite;
}

// A touch area over the whole screen, margins included.
ui::UIBoxCollider* AddScreenCollider(GameObject* object) {
    auto* collider = object->AddComponent<ui::UIBoxCollider>();
    collider->size = {static_cast<float>(kBlockerSize), static_cast<float>(kBlockerSize), 0.f};
    return collider;
}

// A dark full-screen blocker under a dialog: it dims what lies below and
// swallows the touches meant for it.
void AddBlocker(GameObject* parent, platform::Color color) {
    GameObject* mask = Child(parent, "Mask");
    AddSprite(mask, ui::Role::None, kBlockerSize, kBlockerSize, 0, color);
    AddScreenCollider(mask);
}

void AddPanel(GameObject* object, int depth) { object->AddComponent<ui::UIPanel>()->depth = depth; }

// A dialog of its own panel: its background of `width` × `height` over a
// dimmed screen that takes every touch around it.
GameObject* AddDialogFrame(GameObject* parent, const std::string& name, int panelDepth, int width, int height) {
    GameObject* object = Child(parent, name);
    AddPanel(object, panelDepth);
    AddSprite(object, ui::Role::Dialog, width, height, 1, kDialogPanel);
    AddBlocker(object, kDim);
    return object;
}

// A full-screen picture under its own object, shown by the splash sequence.
ui::UITexture* AddPicture(GameObject* parent, const std::string& name, bool active, int depth) {
    GameObject* object = Child(parent, name, active);
    return AddWidget<ui::UITexture>(Child(object, "Texture"), ui::Role::None, kScreenWidth, kScreenHeight, depth);
}

void BuildLoading(GameObject* root) {
    // The bar's area keeps to the screen's bottom edge, inside the safe
    // area on a device with a cut-out: 20 to 140 pixels above it.
    GameObject* object = Child(root, "UILoading");
    auto* area = object->AddComponent<ui::UIWidget>();
    area->leftAnchor.SetToScreen(0.f, 140);
    area->rightAnchor.SetToScreen(1.f, -140);
    area->bottomAnchor.SetToScreen(0.f, 20);
    area->topAnchor.SetToScreen(0.f, 140);
    auto* loading = object->AddComponent<CUILoading_Static>();
    loading->m_labelTitle = WeakRef(AddLabel(object, "Title", ui::Role::Title, 20, 40.f, {1000, 44, 28, kText}));
    loading->m_labelDetail = WeakRef(AddLabel(object, "Detail", ui::Role::Detail, 20, -40.f, {1000, 36, 22, kText}));
    auto* bar = AddWidget<ui::UIProgressBar>(Child(object, "Progress"), ui::Role::Progress, 1000, 24, 21);
    bar->SetColor(kProgress);
    loading->m_pbPercent01 = WeakRef(bar);
}

void BuildWaiting(GameObject* root) {
    GameObject* object = Child(root, "UIWaiting");
    auto* waiting = object->AddComponent<CUIWaiting_Static>();
    waiting->m_boxMask = WeakRef(AddScreenCollider(Child(object, "Mask")));
    GameObject* background = Child(object, "BG");
    AddSprite(background, ui::Role::None, kBlockerSize, kBlockerSize, 40, kDim);
    waiting->m_goBG = WeakRef(background);
    // The text screen draws the indicator when the spinner shows, one second after the blocker.
    GameObject* spinner = Child(object, "Rotation", false);
    AddSprite(spinner, ui::Role::Waiting, 64, 64, 41, kSpinner);
    waiting->m_goRotation = WeakRef(spinner);
    waiting->m_labelTitle = WeakRef(AddLabel(object, "Title", ui::Role::WaitTitle, 41, -70.f, {1000, 40, 26, kText}));
}

ui::UIButton* AddButton(GameObject* parent, const std::string& name, std::weak_ptr<ui::UILabel>& caption,
                        platform::Color color, int depth = 52) {
    GameObject* object = Child(parent, name);
    auto* button = AddWidget<ui::UIButton>(object, ui::Role::None, 200, 60, depth);
    button->SetColor(color);
    object->AddComponent<ui::UIBoxCollider>()->size = {200.f, 60.f, 0.f};
    auto* label = AddLabel(object, "Label", ui::Role::ButtonCaption, depth + 1, 0.f, {180, 40, 26, kText});
    button->SetCaptionLabel(label);
    caption = WeakRef(label);
    return button;
}

// A button of the agreement at `x`, `y`; the dialog captions it.
ui::UIButton* AddPlacedButton(GameObject* parent, const std::string& name, float x, float y, platform::Color color) {
    std::weak_ptr<ui::UILabel> caption;
    ui::UIButton* button = AddButton(parent, name, caption, color, 2);
    button->GetTransform()->SetLocalPosition({x, y, 0.f});
    return button;
}

void BuildMsgBox(GameObject* root) {
    GameObject* object = Child(root, "UIMsgBox");
    AddPanel(object, kMessageBoxPanelDepth);
    AddSprite(object, ui::Role::Dialog, 700, 400, 50, kDialogPanel);
    object->AddComponent<ui::UIBoxCollider>()->size = {700.f, 400.f, 0.f};
    auto* box = object->AddComponent<CUIMsgBox_Static>();
    box->m_labTitle = WeakRef(AddLabel(object, "Title", ui::Role::DialogTitle, 51, 150.f, {640, 50, 30, kTitleText}));
    box->m_labDesc = WeakRef(AddLabel(object, "Desc", ui::Role::DialogText, 51, 30.f, {640, 180, 24, kText}));
    GameObject* gridObject = Child(object, "Grid");
    gridObject->GetTransform()->SetLocalPosition({0.f, -130.f, 0.f});
    auto* grid = gridObject->AddComponent<ui::UIGrid>();
    grid->cellWidth = 240.f;
    grid->cellHeight = 80.f;
    grid->pivot = ui::Pivot::Center;
    box->m_grid_Btn = WeakRef(grid);
    box->m_btnOK = WeakRef(AddButton(gridObject, "BtnOK", box->m_labBtnOK, kButtonOK));
    box->m_btnCancel = WeakRef(AddButton(gridObject, "BtnCancel", box->m_labBtnCancel, kButtonCancel));
    // The close button in the top right corner: no caption, outside the grid.
    GameObject* close = Child(object, "BtnClose");
    close->GetTransform()->SetLocalPosition({320.f, 170.f, 0.f});
    box->m_btnClose = WeakRef(AddWidget<ui::UIButton>(close, ui::Role::DialogClose, 48, 48, 52));
    box->m_btnClose.lock()->SetColor(kButtonClose);
    close->AddComponent<ui::UIBoxCollider>()->size = {48.f, 48.f, 0.f};
    // Its mark is a picture only: the text screen draws the button as [x].
    AddLabel(close, "Mark", ui::Role::None, 53, 0.f, {40, 40, 32, kText})->SetText("\u00D7");
}

// A clipped vertical scroll view at `y` whose content may not move when it
// fits (within half a pixel).
UIScrollViewEx* AddScrollView(GameObject* parent, float y, float width, float height) {
    GameObject* object = Child(parent, "Desc");
    object->GetTransform()->SetLocalPosition({0.f, y, 0.f});
    auto* clip = object->AddComponent<ui::UIPanel>();
    clip->depth = kAgreementPanelDepth + 1;
    clip->clipping = ui::UIPanel::Clipping::SoftClip;
    clip->baseClipRegion = {0.f, 0.f, width, height};
    auto* view = object->AddComponent<UIScrollViewEx>();
    view->movement = ui::UIScrollView::Movement::Vertical;
    view->disableDragIfFits = true;
    view->m_fMoveErro = 0.5f;
    return view;
}

// A long text in a scroll view: its top left corner at the clip's.
ui::UILabel* AddScrollText(UIScrollViewEx* view, int width, int height, float clipWidth, float clipHeight) {
    ui::UILabel* label = AddLabel(view->GetGameObject(), "Label", ui::Role::DialogText, 2, 0.f, {width, height, 26, kText});
    label->SetPivot(ui::Pivot::TopLeft);
    label->SetAlignment(ui::Alignment::Left);
    label->SetOverflowMethod(ui::Overflow::ClampContent);
    label->GetTransform()->SetLocalPosition({-clipWidth * 0.5f, clipHeight * 0.5f, 0.f});
    return label;
}

// A touch area for one of the full texts below the summary: its collider is
// what the dialog binds; its button (see-through, a link-coloured caption)
// presses that collider, so the area is a numbered entry on the terminal too.
std::weak_ptr<ui::UIBoxCollider> AddAgreementLink(GameObject* parent, const std::string& name, float x, float y) {
    GameObject* object = Child(parent, name);
    object->GetTransform()->SetLocalPosition({x, y, 0.f});
    auto* area = object->AddComponent<ui::UIBoxCollider>();
    area->size = {400.f, 56.f, 0.f};
    auto* button = AddWidget<ui::UIButton>(object, ui::Role::DialogLink, 400, 56, 2);
    button->SetColor(platform::Color::Clear());
    const std::weak_ptr<ui::UIBoxCollider> weakArea = WeakRef(area);
    button->OnClick().Add([weakArea] {
        if (const auto target = weakArea.lock()) target->Click();
    });
    ui::UILabel* caption = AddLabel(object, "Label", ui::Role::ButtonCaption, 3, 0.f, {380, 48, 26, kLinkText});
    button->SetCaptionLabel(caption);
    return weakArea;
}

// The refusal's confirmation box over the agreement: Back first, then the
// confirmed refusal (Cancel answers the last button).
void BuildAgreementMsgBox(GameObject* dialogObject, CUIReadAgreement* dialog) {
    GameObject* object = AddDialogFrame(dialogObject, "MsgBox", kAgreementPanelDepth + 2, 640, 360);
    dialog->m_goMsgBox = WeakRef(object);
    dialog->m_labMsgTitle = WeakRef(AddLabel(object, "Title", ui::Role::DialogTitle, 2, 120.f, {580, 50, 30, kTitleText}));
    dialog->m_labMsgDesc = WeakRef(AddLabel(object, "Desc", ui::Role::DialogText, 2, 20.f, {580, 120, 24, kText}));
    dialog->m_btnMsgCancel = WeakRef(AddPlacedButton(object, "BtnCancel", -150.f, -110.f, kButtonCancel));
    dialog->m_btnMsgOK = WeakRef(AddPlacedButton(object, "BtnOK", 150.f, -110.f, kButtonOK));
}

// The agreement dialog: title, the summary with the two touch areas in a
// scroll view, Accept (right) and Refuse (left), the confirmation box.
CUIReadAgreement* BuildAgreement(GameObject* root) {
    GameObject* object = AddDialogFrame(root, "UIReadAgreement", kAgreementPanelDepth, 960, 620);
    auto* dialog = object->AddComponent<CUIReadAgreement>();
    dialog->m_labTitle = WeakRef(AddLabel(object, "Title", ui::Role::DialogTitle, 2, 260.f, {880, 56, 34, kTitleText}));
    UIScrollViewEx* view = AddScrollView(object, 30.f, 880.f, 380.f);
    dialog->m_plDesc = WeakRef(view);
    dialog->m_labDesc = WeakRef(AddScrollText(view, 880, 280, 880.f, 380.f));
    dialog->m_vUseAgreement = {AddAgreementLink(view->GetGameObject(), "UseAgreement", -220.f, -150.f)};
    dialog->m_vPrivacyPolicy = {AddAgreementLink(view->GetGameObject(), "PrivacyPolicy", 220.f, -150.f)};
    // Accept comes first in the hierarchy, so it is button 1 (the one OK answers).
    dialog->m_btnOk = WeakRef(AddPlacedButton(object, "BtnOK", 200.f, -250.f, kButtonOK));
    dialog->m_btnCancel = WeakRef(AddPlacedButton(object, "BtnCancel", -200.f, -250.f, kButtonCancel));
    BuildAgreementMsgBox(object, dialog);
    return dialog;
}

// The text page: title, the full text in a scroll view (its links open where
// it is touched), Back.
CUIReadAgreementSub* BuildAgreementPage(GameObject* root) {
    GameObject* object = AddDialogFrame(root, "UIReadAgreementSub", kAgreementPanelDepth, 1000, 640);
    auto* page = object->AddComponent<CUIReadAgreementSub>();
    page->m_labTitle = WeakRef(AddLabel(object, "Title", ui::Role::DialogTitle, 2, 270.f, {920, 56, 34, kTitleText}));
    UIScrollViewEx* view = AddScrollView(object, 10.f, 920.f, 440.f);
    page->m_plDesc = WeakRef(view);
    ui::UILabel* text = AddScrollText(view, 920, 600, 920.f, 440.f);
    page->m_labDesc = WeakRef(text);
    auto* area = text->GetGameObject()->AddComponent<ui::UIBoxCollider>();
    area->size = {920.f, 600.f, 0.f};
    area->center = {460.f, -300.f, 0.f};  // the label hangs from its top left corner
    page->m_boxHttp = WeakRef(area);
    page->m_btnOk = WeakRef(AddPlacedButton(object, "BtnBack", 0.f, -270.f, kButtonOK));
    return page;
}

}  // namespace

CUISplash* BuildSplashScreen(GameObject* parent, std::shared_ptr<platform::Font> font) {
    // Everything is wired while the tree sleeps; it wakes as one, the way a
    // loaded scene does, so every reference is set before any Awake runs.
    GameObject* root = GameObject::Create("UISplash");
    root->SetActive(false);
    if (parent) root->SetParent(parent, false);
    // The whole 1280 x 720 design fits any screen: wider or taller screens
    // get margins, and what is anchored to the screen's edges follows them.
    auto* uiRoot = root->AddComponent<ui::UIRoot>();
    uiRoot->scalingStyle = ui::UIRoot::Scaling::Constrained;
    uiRoot->manualWidth = kScreenWidth;
    uiRoot->manualHeight = kScreenHeight;
    uiRoot->fitWidth = true;
    uiRoot->fitHeight = true;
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
    splash->m_cUIReadAgreement = WeakRef(BuildAgreement(root));
    splash->m_cUIReadAgreementSub = WeakRef(BuildAgreementPage(root));

    // The font map replaces the labels' font and size per language.
    if (font) {
        for (ui::UILabel* label : root->GetComponentsInChildren<ui::UILabel>(true)) label->SetFont(font);
    }
    root->SetActive(true);
    // The loading bar shows once the splash sequence has played, its bar
    // with the first progress.
    if (auto* loading = root->GetComponentInChildren<CUILoading_Static>()) {
        loading->ShowProgress(false);
        loading->SetVisible(false);
    }
    splash->m_cUIReadAgreement.lock()->SetVisible(false);
    splash->m_cUIReadAgreementSub.lock()->SetVisible(false);
    splash_refs::SetActive(splash->m_cUIReadAgreement.lock()->m_goMsgBox, false);
    return splash;
}

FontList* BuildStartupFontList() {
    // Made asleep, so that the list is filled when it wakes and reads the map.
    GameObject* object = GameObject::Create("FontList");
    object->SetActive(false);
    auto* list = object->AddComponent<FontList>();
    list->fonts = {std::make_shared<platform::Font>("NotoSansSC", std::vector<std::string>{"NotoSansSC"}),
                   std::make_shared<platform::Font>("NotoSans", std::vector<std::string>{"NotoSans"})};
    object->SetActive(true);
    return list;
}

/*
 * Converts a design size into pixels for the current camera every frame and writes it to the
 * widget on the same object. Start looks up the camera, widget and root once and keeps weak
 * references, so Update skips a camera or widget that has been destroyed.
 */
#include "splash/UIStretch_PortraitSolution.h"

#include "platform/Object.h"
#include "splash/CScreenPortraitSolution.h"
#include "ui/UICamera.h"

void UIStretch_PortraitSolution::Awake() {
    mRect = {};
    mTrans = GetTransform();
}

void UIStretch_PortraitSolution::Start() {
    if (uiCamera.expired()) uiCamera = platform::WeakRef(ui::UICamera::FindCameraForLayer(GetGameObject()->Layer()));
    mWidget = platform::WeakRef(GetComponent<ui::UIWidget>());
    mRoot = platform::WeakRef(GetGameObject()->GetComponentInParent<ui::UIRoot>());
}

void UIStretch_PortraitSolution::Update() {
    const std::shared_ptr<platform::Camera> camera = uiCamera.lock();
    if (!camera) return;
    mRect = camera->pixelRect();
    const platform::Vector2 size = CScreenPortraitSolution::CalcWidgetSizeInScreen(*camera, *mTrans, sizeInPortraitScreen);
    mOutWidgetWidth = size.x;
    mOutWidgetHeight = size.y;
    // The casts drop the fraction: a width of 359.8 is set as 359, while the float member keeps
    // 359.8.
    if (const std::shared_ptr<ui::UIWidget> widget = mWidget.lock())
        widget->SetDimensions(static_cast<int>(mOutWidgetWidth), static_cast<int>(mOutWidgetHeight));
}

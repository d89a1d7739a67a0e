#pragma once
// UIStretch_PortraitSolution: sizes the widget on its object each frame to
// its design size (in the 720 x 1440 portrait space) mapped into the usable
// area of the UI camera (see CScreenPortraitSolution).

#include <memory>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "ui/UIRoot.h"
#include "ui/UIWidget.h"

class UIStretch_PortraitSolution : public platform::Component {
public:
    // The camera whose pixel rectangle the area comes from; when none is set
    // at start, the UI camera of the object's layer.
    std::weak_ptr<platform::Camera> uiCamera;
    // The design size; more than 720 x 1440 is clamped to it.
    platform::Vector2 sizeInPortraitScreen{720.f, 1440.f};

    // The camera's pixel rectangle at the last frame.
    const platform::Rect& rect() const { return mRect; }
    // The UI root above the object, found at start; null when none.
    ui::UIRoot* root() const { return mRoot.lock().get(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    platform::Rect mRect;
    platform::Transform* mTrans = nullptr;
    std::weak_ptr<ui::UIWidget> mWidget;
    float mOutWidgetWidth = 0.f;
    float mOutWidgetHeight = 0.f;
    std::weak_ptr<ui::UIRoot> mRoot;
};

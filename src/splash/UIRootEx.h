#pragma once
// UIRootEx: a UI root whose active height follows the screen's height,
// corrected for the screen's width when asked, and which can scale for a
// portrait screen (depth scaled by the fixed height).

#include "platform/Math.h"
#include "ui/UIRoot.h"

class UIRootEx : public ui::UIRoot {
public:
    // Corrects the height for the width: a narrower screen counts more virtual pixels.
    bool m_bCareWidth = true;
    // The size the width correction starts from.
    platform::Vector2 m_vInitialSize{1.f, 1.f};
    // Scales for a portrait screen instead of the toolkit's own way.
    bool m_bUsingScale_ScreenPortrait = false;

    UIRootEx();

    // The screen's height (the manual height when constrained), with the
    // width correction, clamped to [minimumHeight, maximumHeight].
    int activeHeight() const override;
    // With m_bUsingScale_ScreenPortrait: the scale (s, s, z) with s = ratio x
    // 2 / activeHeight and z = ratio x 2 / fixedHeight (x scaleFactor), the
    // ratio being height / width on a screen at least as high as wide, else 1.
    void UpdateScale(bool updateAnchors = true) override;
};

#pragma once
// CScreenPortraitSolution: the portrait solution. The UI is designed for a
// 720 x 1440 portrait area; on a screen of another shape the usable area is
// taken from the UI camera's pixel rectangle: side margins on a wider screen,
// a reserve at the bottom and the top on a taller one. Screen points are
// pixels from the bottom-left corner.

#include "platform/Camera.h"
#include "platform/Math.h"
#include "ui/UIWidget.h"

class CScreenPortraitSolution {
public:
    static constexpr int m_nStandardWidth = 720;
    static constexpr int m_nStandardHeight = 1440;
    static constexpr float m_fFloatCompare = 1e-6f;

    // The usable area in screen pixels.
    struct Corners {
        float left = 0.f;
        float right = 0.f;
        float centreX = 0.f;
        float centreY = 0.f;
        float top = 0.f;
        float bottom = 0.f;
    };

    static bool IsUsingPortraitSolution() { return true; }
    // The screen is exactly twice as high as wide (within m_fFloatCompare).
    static bool IsScreenRatioEqualThanStander();
    // The screen is less than twice as high as wide.
    static bool IsScreenRatioLessThanStander();

    // The usable area of `uiCamera`'s pixel rectangle.
    static Corners CalcScreenCornersPoints(const platform::Camera& uiCamera);
    // The point of the usable area at an anchor `side`; a value outside the
    // sides counts as the bottom edge's centre.
    static platform::Vector2 CalcScreenPosition(const platform::Camera& uiCamera, ui::Side side);
    // `designSize` (in the 720 x 1440 space) mapped into the usable area, in
    // the units of `trWidget`'s parent (world units without one).
    // `designSize` is first clamped to 720 x 1440, and keeps the clamped size.
    static platform::Vector2 CalcWidgetSizeInScreen(const platform::Camera& uiCamera,
                                                    const platform::Transform& trWidget,
                                                    platform::Vector2& designSize);
};

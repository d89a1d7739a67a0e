#pragma once
// UIRoot: the top of a UI hierarchy. It scales its transform so that the
// screen's height maps to its active height in virtual pixels, chosen by the
// scaling style: flexible (the screen's pixels, within limits) or
// constrained (the manual size, fitted by width and/or height). When the
// screen's size or the rectangle screen anchors use changes, the widgets
// below update their anchors.

#include <optional>

#include "platform/Screen.h"
#include "ui/UIWidget.h"

namespace ui {

// The toolkit lays out against the platform's screen.
using platform::Screen;

class UIRoot : public platform::Component {
public:
    enum class Scaling { Flexible, Constrained, ConstrainedOnMobiles };

    Scaling scalingStyle = Scaling::Flexible;
    int manualWidth = 1280;
    int manualHeight = 720;
    int minimumHeight = 320;
    int maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;
    // Flexible: a portrait screen counts its height as if it were landscape.
    bool shrinkPortraitUI = false;
    // Height the UI was laid out for; roots that scale depth separately use it.
    int fixedHeight = 720;
    // Multiplies the scale.
    float scaleFactor = 1.f;

    // ConstrainedOnMobiles counts as Constrained on Android and iOS and as
    // Flexible elsewhere.
    Scaling activeScaling() const;
    // Virtual pixels of the screen's height.
    virtual int activeHeight() const;
    // Virtual pixels per screen pixel.
    float pixelSizeAdjustment() const;
    // Sets the transform's scale to 2 / activeHeight × scaleFactor; when it changed and
    // `updateAnchors`, the widgets below update their anchors.
    virtual void UpdateScale(bool updateAnchors = true);

protected:
    // A root scales as soon as it is made, so that what is built below it in
    // the same frame already has its place on the screen.
    void Awake() override { UpdateScale(false); }
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    // Tells every widget below the root to update its anchors.
    void BroadcastUpdateAnchors() const;
    // Sets the transform's scale unless every part is within `epsilon` of
    // it already; when it changed and `updateAnchors`, broadcasts.
    void ApplyScale(const platform::Vector3& scale, float epsilon, bool updateAnchors);

private:
    // What screen anchors depend on: the screen's size and the rectangle they use.
    struct ScreenLayout {
        int width = 0;
        int height = 0;
        platform::Rect anchorRect;

        friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
    };

    // Updates the scale, and the anchors below once, when the scale or the
    // screen layout changed (and on the first call).
    void Refresh();

    std::optional<ScreenLayout> m_lastLayout;
};

}  // namespace ui

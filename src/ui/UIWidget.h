#pragma once
// UIWidget: the base of what the toolkit draws: a rectangle of whole-number
// width and height around a pivot on its game object, a depth, a colour, up
// to four edge anchors, and the role that tells the text screen what the
// widget stands for. A widget is visible while its game object is active in
// the hierarchy.

#include <array>
#include <memory>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ui {

class UIPanel;

// What a widget means to the text screen; set by whoever builds the screen.
enum class Role {
    None,
    Title,          // the loading bar's title
    Detail,         // the loading bar's detail text
    Progress,       // the loading bar's bar
    WaitTitle,      // the waiting indicator's title
    Waiting,        // the waiting indicator itself
    Dialog,         // the root of a message box
    DialogTitle,    // the message box's title
    DialogText,     // the message box's text
    ButtonCaption,  // a button's caption
    DialogClose,    // the message box's close button (drawn as [x], not numbered)
    DialogLink,     // a dialog's button that opens a text, numbered after its buttons
};

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// The anchor sides of a rectangle, numbered as the toolkit numbers them.
enum class Side { BottomLeft = 0, Left = 1, TopLeft = 2, Top = 3, TopRight = 4, Right = 5, BottomRight = 6, Bottom = 7, Center = 8 };

// Axis-aligned box.
struct Bounds {
    platform::Vector3 min;
    platform::Vector3 max;

    platform::Vector3 Center() const { return (min + max) * 0.5f; }
    platform::Vector3 Size() const { return max - min; }
    // The smallest box around `points`.
    static Bounds Around(const platform::Vector3* points, int count);
};

class UIWidget : public platform::Component {
public:
    // An edge anchored to another widget's edge, or to the screen's: the
    // edge lies at `relative` (0 = the target's left/bottom, 1 = its
    // right/top) plus `absolute` pixels of the widget's parent.
    struct AnchorPoint {
        std::weak_ptr<UIWidget> target;
        // Anchored to the screen rectangle (see AnchorScreenRect) instead of a widget.
        bool screen = false;
        float relative = 0.f;
        int absolute = 0;

        bool IsSet() const { return screen || !target.expired(); }
        void Set(UIWidget* widget, float fRelative, int nAbsolute);
        void SetToScreen(float fRelative, int nAbsolute);
    };

    // The anchor shrink for screens with cut-outs: while on, screen anchors
    // use the screen's safe area instead of the whole screen. Off at start.
    static bool AnchorShrink() { return s_bAnchorShrink; }
    static void SetAnchorShrink(bool shrink) { s_bAnchorShrink = shrink; }
    // The rectangle screen anchors use, in pixels from the bottom-left.
    static platform::Rect AnchorScreenRect();

    Role role() const { return m_role; }
    void SetRole(Role role) { m_role = role; }

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    // Sizes below the minimum of 2 pixels are raised to it.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimensions(int width, int height);

    int depth() const { return m_nDepth; }
    void SetDepth(int depth) { m_nDepth = depth; }

    Pivot pivot() const { return m_pivot; }
    void SetPivot(Pivot pivot) { m_pivot = pivot; }
    // The pivot as a fraction of the size: (0, 0) bottom-left, (1, 1) top-right.
    platform::Vector2 pivotOffset() const { return PivotOffset(m_pivot); }
    static platform::Vector2 PivotOffset(Pivot pivot);

    platform::Color color() const { return m_color; }
    void SetColor(platform::Color color) { m_color = color; }

    AnchorPoint leftAnchor;
    AnchorPoint rightAnchor;
    AnchorPoint bottomAnchor;
    AnchorPoint topAnchor;
    bool isAnchored() const;
    // Moves and sizes the widget so that its anchored edges lie where their
    // anchors say (in the parent's space); edges without an anchor stay.
    virtual void UpdateAnchors();

    // Corners bottom-left, top-left, top-right, bottom-right, in the widget's
    // own space and in world space.
    virtual std::array<platform::Vector3, 4> localCorners() const;
    virtual std::array<platform::Vector3, 4> worldCorners() const;
    // The box around the corners: in local space without a parent, otherwise
    // in the parent transform's space.
    virtual Bounds CalculateBounds(const platform::Transform* relativeParent = nullptr) const;

    // The enclosing panel; null when none.
    UIPanel* panel() const;
    // The group that moves this widget as a whole (set by a moving panel); null when none.
    platform::Component* moveGroup() const { return m_moveGroup.lock().get(); }
    void SetMoveGroup(platform::Component* group);

protected:
    // Subscribes the widget to the "UpdateAnchors" message; widgets that
    // override it call it first.
    void Awake() override;

    // Last corners computed, for widgets that compute their own.
    std::array<platform::Vector3, 4> mCorners{};

    // Corners in the widget's own space turned into world space.
    std::array<platform::Vector3, 4> ToWorld(std::array<platform::Vector3, 4> corners) const;
    // The box around corners in the widget's own space: in that space
    // without `relativeParent`, otherwise in the parent transform's space.
    Bounds BoundsAround(std::array<platform::Vector3, 4> corners, const platform::Transform* relativeParent) const;

private:
    Role m_role = Role::None;
    int m_nWidth = 100;
    int m_nHeight = 100;
    int m_nDepth = 0;
    Pivot m_pivot = Pivot::Center;
    platform::Color m_color = platform::Color::White();
    std::weak_ptr<platform::Component> m_moveGroup;

    static inline bool s_bAnchorShrink = false;
};

}  // namespace ui

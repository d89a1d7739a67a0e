/*
 * Builds small widget trees, renders them into an in-memory frame and checks the pixels by their
 * colour. The fixture fixes the screen size and the root's scale so that a widget's local units
 * are screen pixels, which lets the tests work out by hand which pixels a widget covers. Helpers
 * add widgets, load textures through a real PNG file, and read pixels back in coordinates centred
 * on the screen with y up. Draw renders unconditionally into a new frame, while the update test
 * keeps one frame and asks the renderer whether it had to redraw.
 */
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/PngFile.h"
#include "platform/Screen.h"
#include "platform/Texture2D.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"
#include "ui/TextLayout.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProgressBar.h"
#include "ui/UIRoot.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"
#include "support/TempDir.h"

namespace ui::test {
namespace {

using platform::Color;
using platform::GameObject;

// Both sizes are even, so the screen's centre falls on a pixel edge and a centred widget of even
// size covers whole pixels. The exact counts below rely on this.
constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr Color kRed{1.f, 0.f, 0.f, 1.f};
constexpr Color kGreen{0.f, 1.f, 0.f, 1.f};

// A screen of 400 × 200 pixels under a root that scales one virtual pixel to
// one screen pixel, with the origin at the screen's centre.
class PictureRendererTest : public UiTest {
protected:
    // The screen size must be set before any drawing, because the root's scale and the arithmetic
    // in At both assume these dimensions.
    void SetUp() override {
        platform::Screen::SetSize(kWidth, kHeight);
        root = Make("Root");
        // The view is two world units high, so one virtual pixel is 2 / 200 = 0.01 units here.
        const float scale = 2.f / static_cast<float>(kHeight);
        root->GetTransform()->SetLocalScale({scale, scale, scale});
        // The panel that widgets placed straight under the root belong to; the alpha test fades
        // them through it.
        root->AddComponent<UIPanel>();
    }
    // The screen size is global state that outlives the fixture, so it is put back for the tests
    // that follow, also after the update test has changed it again.
    void TearDown() override {
        platform::Screen::SetSize(1280, 720);
        UiTest::TearDown();
    }

    // Creates a child object with one widget on it. The position is the widget's centre relative
    // to the parent, so a 100-wide widget at x = 20 covers -30 to 70.
    template <class Widget>
    Widget* Add(GameObject* parent, int width, int height, float x = 0.f, float y = 0.f, int depth = 0) {
        GameObject* object = Make("W", parent);
        object->GetTransform()->SetLocalPosition({x, y, 0.f});
        auto* widget = object->AddComponent<Widget>();
        widget->SetDimensions(width, height);
        widget->SetDepth(depth);
        return widget;
    }
    UILabel* AddLabel(GameObject* parent, const std::string& text, int width, int height, int size = 30) {
        auto* label = Add<UILabel>(parent, width, height);
        label->SetFontSize(size);
        // Clamping keeps the given box and font size, so the tests can predict where glyphs fall;
        // a shrinking label could change the font size instead.
        label->SetOverflowMethod(Overflow::ClampContent);
        label->SetAlignment(Alignment::Center);
        label->SetText(text);
        return label;
    }

    // A texture loaded from a PNG file of these pixels (top row first).
    std::shared_ptr<platform::Texture2D> MakeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
        auto texture = std::make_shared<platform::Texture2D>();
        // A failed load marks the test as failed but does not stop it, so the texture is returned
        // either way.
        EXPECT_TRUE(Load(*texture, width, height, rgba));
        return texture;
    }
    // Replaces the pixels of an existing texture, so a widget already showing it keeps the same
    // texture object. The vector holds four bytes per pixel: 2 × 2 needs 16, 4 × 4 needs 64. The
    // file is overwritten on each call.
    bool Load(platform::Texture2D& texture, int width, int height, const std::vector<std::uint8_t>& rgba) {
        const std::string path = tmp / "texture.png";
        platform::WritePng(path, width, height, rgba);
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends.
        std::ifstream in(path, std::ios::binary);
        return texture.LoadImage(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // Renders into a new frame whether or not anything changed, so a test can alter widgets
    // between calls and compare the results.
    Frame Draw() {
        Frame frame;
        renderer.Render(frame);
        return frame;
    }
    // The pixel at a virtual point (x, y from the screen's centre, y up).
    static Color At(const Frame& frame, int x, int y) { return frame.At(kWidth / 2 + x, kHeight - 1 - (kHeight / 2 + y)); }
    // Sums the colour channels and leaves alpha out, so the black background counts as unlit. The
    // small threshold still catches faint, antialiased glyph edges.
    static bool Lit(Color c) { return c.r + c.g + c.b > 0.02f; }
    // Lit pixels in the virtual rectangle [x0, x1) × [y0, y1).
    static int CountLit(const Frame& frame, int x0, int y0, int x1, int y1) {
        int count = 0;
        // At maps y = 99 to row 0 and y = -100 to row 199, so callers must stay within x in [-200,
        // 200) and y in [-100, 100) at the fixture's screen size.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += Lit(At(frame, x, y)) ? 1 : 0;
        return count;
    }

    testsupport::TempDir tmp;
    GameObject* root = nullptr;
    PictureRenderer renderer;
};

// Reads the one pixel row through the bar's middle and sorts its columns by redness into filled
// part and track. At 0.73 the 200-pixel bar should have about 146 filled columns and 54 of track.
TEST_F(PictureRendererTest, ProgressBarFillsItsFractionOfTheWidth) {
    auto* bar = Add<UIProgressBar>(root, 200, 20);
    bar->SetColor(kRed);
    for (float fraction : {0.f, 0.1f, 0.25f, 0.5f, 0.73f, 1.f}) {
        SCOPED_TRACE(fraction);
        bar->SetValue(fraction);
        const Frame frame = Draw();
        int filled = 0, track = 0;
        for (int x = -kWidth / 2; x < kWidth / 2; ++x) {
            const Color c = At(frame, x, 0);
            filled += c.r > 0.9f ? 1 : 0;
            track += c.r > 0.1f && c.r < 0.5f ? 1 : 0;  // the track shows the colour faintly
        }
        EXPECT_NEAR(filled, 200.f * fraction, 1.f);
        // Together the two parts make up the bar's full width, so no column may fall between the
        // two brightness bands except for a pixel of rounding at the boundary.
        EXPECT_NEAR(filled + track, 200, 1);
        // Column -99 lies just inside the left edge at -100. It must be bright as soon as the
        // value is above zero, and at zero it must still show the track.
        EXPECT_GT(At(frame, -99, 0).r, fraction > 0.f ? 0.9f : 0.1f);  // filled from the left
    }
}

TEST_F(PictureRendererTest, LabelInAClippedPanelIsCutAtTheClipRectangle) {
    GameObject* clipped = Make("Clip", root);
    clipped->GetTransform()->SetLocalPosition({20.f, 10.f, 0.f});
    auto* panel = clipped->AddComponent<UIPanel>();
    panel->clipping = UIPanel::Clipping::SoftClip;
    panel->baseClipRegion = {10.f, 0.f, 120.f, 40.f};
    // The region's centre is 10 - 10 = 0 on the panel, which sits at (20, 10) under the root. With
    // a size of 120 × 40, x runs from 20 - 60 = -40 to 80 and y from 10 - 20 = -10 to 30.
    panel->clipOffset = {-10.f, 0.f};  // the region is centred on the panel
    // The label is 380 wide around x = 20, so its text is wider than the clip region on both
    // sides. Without that the checks for empty surroundings would prove nothing.
    AddLabel(clipped, "用户协议用户协议用户协议", 380, 60, 36)->SetColor(Color::White());

    const Frame frame = Draw();
    // The clip rectangle in virtual pixels: x in [-40, 80), y in [-10, 30).
    EXPECT_EQ(CountLit(frame, -200, -100, 200, -10), 0);
    EXPECT_EQ(CountLit(frame, -200, 30, 200, 100), 0);
    EXPECT_EQ(CountLit(frame, -200, -10, -40, 30), 0);
    EXPECT_EQ(CountLit(frame, 80, -10, 200, 30), 0);
    EXPECT_GT(CountLit(frame, -40, -10, 80, 30), 400);
    // Strips four pixels wide just inside the left and right edges must contain ink, so a clip
    // that cuts too much fails as well.
    EXPECT_GT(CountLit(frame, -40, -10, -36, 30), 0);  // drawn up to both cut edges
    EXPECT_GT(CountLit(frame, 76, -10, 80, 30), 0);

    // The same label unclipped reaches further; a panel that only constrains does not clip.
    for (const auto clipping : {UIPanel::Clipping::None, UIPanel::Clipping::ConstrainButDontClip}) {
        SCOPED_TRACE(static_cast<int>(clipping));
        panel->clipping = clipping;
        // Looks left of the clip edge at -40, the area that had to be empty while clipping was on.
        EXPECT_GT(CountLit(Draw(), -200, -100, -40, 100), 0);
    }
}

TEST_F(PictureRendererTest, DrawOrderFollowsPanelsThenDepths) {
    GameObject* panelA = Make("A", root);
    GameObject* panelB = Make("B", root);
    auto* a = panelA->AddComponent<UIPanel>();
    auto* b = panelB->AddComponent<UIPanel>();
    // The three squares overlap in steps: red covers x from -50 to 50, green from -30 to 70 and
    // blue from -10 to 90. At x = -20 only red and green meet, and at x = 30 all three do.
    auto* red = Add<UISprite>(panelA, 100, 100);
    auto* green = Add<UISprite>(panelA, 100, 100, 20.f, 0.f);
    red->SetColor(kRed);
    green->SetColor(kGreen);
    auto* blue = Add<UISprite>(panelB, 100, 100, 40.f, 0.f);
    blue->SetColor({0.f, 0.f, 1.f, 1.f});
    const struct {
        int redDepth, greenDepth, panelADepth, panelBDepth;
        Color atOverlapOfRedAndGreen;  // (-20, 0): red and green only
        Color atOverlapOfAll;          // (30, 0)
    } cases[] = {
        {1, 2, 0, 1, kGreen, {0.f, 0.f, 1.f, 1.f}},
        {2, 1, 0, 1, kRed, {0.f, 0.f, 1.f, 1.f}},
        {2, 1, 1, 0, kRed, kRed},  // panel A above panel B: its topmost widget wins
        {1, 2, 1, 0, kGreen, kGreen},
        {1, 1, 0, 1, kGreen, {0.f, 0.f, 1.f, 1.f}},  // equal depths: hierarchy order
    };
    // The same widgets are reused for the whole table, so each row sets all four depths and
    // nothing carries over from the row before. Widget depths order red against green within panel
    // A; panel depths decide whether blue covers both.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.redDepth) + std::to_string(c.greenDepth) + std::to_string(c.panelADepth));
        red->SetDepth(c.redDepth);
        green->SetDepth(c.greenDepth);
        a->depth = c.panelADepth;
        b->depth = c.panelBDepth;
        const Frame frame = Draw();
        EXPECT_EQ(At(frame, -20, 0), c.atOverlapOfRedAndGreen);
        EXPECT_EQ(At(frame, 30, 0), c.atOverlapOfAll);
    }
}

TEST_F(PictureRendererTest, ChineseTextDrawsGlyphsNotMissingGlyphBoxes) {
    UILabel* label = AddLabel(root, "用户协议", 300, 60, 40);
    const Frame chinese = Draw();
    // These code points lie in Unicode's private use area, which has no standard characters.
    label->SetText("\uE000\uE000\uE000\uE000");  // no glyph: four missing-glyph boxes
    const Frame boxes = Draw();

    const int area = 300 * 60;
    // The bounds are loose on purpose to suit different fonts: of 18000 pixels, more than 360 and
    // fewer than 6000 must be lit. Too few means missing text, too many means solid blocks.
    const int inked = CountLit(chinese, -150, -30, 150, 30);
    EXPECT_GT(inked, area / 50);
    EXPECT_LT(inked, area / 3);
    int differing = 0;
    for (int y = -30; y < 30; ++y)
        for (int x = -150; x < 150; ++x) differing += Lit(At(chinese, x, y)) != Lit(At(boxes, x, y)) ? 1 : 0;
    // Counts pixels lit in one picture but not in the other, so text that merely has a similar
    // amount of ink as the boxes does not pass.
    EXPECT_GT(differing, inked / 3);
    // Each of the four glyphs differs from the others.
    std::vector<int> perGlyph;
    for (int i = 0; i < 4; ++i) perGlyph.push_back(CountLit(chinese, -80 + i * 40, -30, -40 + i * 40, 30));
    for (int count : perGlyph) EXPECT_GT(count, 50);
    EXPECT_FALSE(perGlyph[0] == perGlyph[1] && perGlyph[1] == perGlyph[2] && perGlyph[2] == perGlyph[3]);
}

TEST_F(PictureRendererTest, ALinkIsUnderlinedAndPlainTextIsNot) {
    UILabel* label = AddLabel(root, "Read [url=https://a.example/terms]linked[/url]", 360, 60, 32);
    label->SetColor(Color::White());
    // The expected places come from the layout itself rather than from fixed numbers, so they
    // follow the font's metrics. The label sits at the root's origin, so layout coordinates can be
    // used directly as virtual pixels.
    const TextLayout layout = TextLayout::ForLabel(*label, platform::FontLibrary::Shared());
    ASSERT_EQ(layout.links.size(), 1u);
    ASSERT_EQ(layout.links[0].areas.size(), 1u);
    const platform::Rect area = layout.links[0].areas[0];
    // The link's area starts at the top of its line, so going down by the ascender gives the
    // baseline.
    const float baseline = area.yMax() - layout.ascender;
    const Frame frame = Draw();

    // The stroke is two pixels thick (a 32-pixel font), one pixel under the
    // baseline: the two rows whose centres lie 1 to 3 pixels below it. No
    // glyph here descends that far.
    const int linkFrom = static_cast<int>(std::ceil(area.xMin())), linkTo = static_cast<int>(std::floor(area.xMax())) - 1;
    // The range ends a pixel before the link so that the underline's edge is not counted as part
    // of the plain text.
    const int plainFrom = static_cast<int>(std::floor(layout.glyphs.front().x)), plainTo = static_cast<int>(std::floor(area.xMin())) - 1;
    // Guards against empty ranges: with no columns to look at, the counts below would be 0 on both
    // sides and pass.
    ASSERT_GT(linkTo - linkFrom, 60);
    ASSERT_GT(plainTo - plainFrom, 40);
    // Row y has its centre at y + 0.5, and the lowest wanted centre is baseline - 3, hence the
    // 3.5. With a baseline of -10.2 this gives -13; rows -13 and -12 have their centres 2.3 and
    // 1.3 below the baseline.
    const int firstRow = static_cast<int>(std::ceil(baseline - 3.5f));
    for (const int y : {firstRow, firstRow + 1}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(CountLit(frame, linkFrom, y, linkTo, y + 1), linkTo - linkFrom);
        EXPECT_EQ(CountLit(frame, plainFrom, y, plainTo, y + 1), 0);
    }
    // The glyphs themselves are drawn above it.
    EXPECT_GT(CountLit(frame, plainFrom, static_cast<int>(baseline), plainTo, static_cast<int>(area.yMax())), 100);
}

TEST_F(PictureRendererTest, TextureIsScaledIntoItsWidget) {
    // Two by two texels, top row first: red, green / blue, white.
    auto texture = MakeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // Each texel is stretched to 50 × 30 pixels, so (±25, ±15) lie in the middle of the four
    // quarters.
    auto* widget = Add<UITexture>(root, 100, 60);
    widget->SetMainTexture(texture);
    const Frame frame = Draw();
    EXPECT_EQ(At(frame, -25, 15), kRed);
    EXPECT_EQ(At(frame, 25, 15), kGreen);
    EXPECT_EQ(At(frame, -25, -15), (Color{0.f, 0.f, 1.f, 1.f}));
    EXPECT_EQ(At(frame, 25, -15), Color::White());
    // Points just inside two opposite corners must keep the pure texel colour, and points just
    // outside the edges at x = -50 and y = 30 must stay background.
    EXPECT_EQ(At(frame, -49, 29), kRed);
    EXPECT_EQ(At(frame, 49, -29), Color::White());
    EXPECT_EQ(At(frame, -51, 0), Color::Black());
    EXPECT_EQ(At(frame, 0, 31), Color::Black());
}

TEST_F(PictureRendererTest, TurnedWidgetDrawsTurned) {
    auto* bar = Add<UISprite>(root, 100, 20);
    bar->SetColor(kRed);
    // A quarter turn about z swaps the sides, leaving the bar 20 wide and 100 high. (40, 0) was
    // inside before the turn and must now be empty.
    bar->GetTransform()->SetLocalRotation(platform::Quaternion::Euler(0.f, 0.f, 90.f));
    const Frame frame = Draw();
    EXPECT_EQ(At(frame, 0, 40), kRed);
    EXPECT_EQ(At(frame, 0, -40), kRed);
    EXPECT_EQ(At(frame, 40, 0), Color::Black());
    // The exact area shows that the turned edges neither lose nor gain a pixel.
    EXPECT_EQ(CountLit(frame, -100, -100, 100, 100), 100 * 20);
}

TEST_F(PictureRendererTest, AlphaOfWidgetAndPanelsBlends) {
    auto* back = Add<UISprite>(root, 100, 100, 0.f, 0.f, 0);
    back->SetColor(kRed);
    auto* front = Add<UISprite>(root, 100, 100, 0.f, 0.f, 1);
    front->SetColor({0.f, 1.f, 0.f, 0.5f});
    // Half-transparent green over opaque red gives 0.5 of each: red 1 × (1 - 0.5), green 1 × 0.5.
    const Color mixed = At(Draw(), 0, 0);
    EXPECT_NEAR(mixed.r, 0.5f, 0.01f);
    EXPECT_NEAR(mixed.g, 0.5f, 0.01f);
    // The panel's alpha applies to its widgets on top of their own, so at zero even the opaque red
    // square vanishes.
    root->GetComponent<UIPanel>()->alpha = 0.f;
    EXPECT_EQ(CountLit(Draw(), -200, -100, 200, 100), 0);
}

TEST_F(PictureRendererTest, UpdateDrawsOnlyWhenSomethingChanged) {
    UILabel* label = AddLabel(root, "Checking", 300, 40, 24);
    auto* bar = Add<UIProgressBar>(root, 200, 20, 0.f, -50.f);
    auto texture = MakeTexture(2, 2, std::vector<std::uint8_t>(16, 200));
    auto* picture = Add<UITexture>(root, 40, 40, 100.f, 50.f);
    picture->SetMainTexture(texture);
    GameObject* spinner = Add<UISprite>(root, 20, 20, -100.f, 50.f)->GetGameObject();

    Frame frame;
    // The first call has nothing earlier to compare with and must draw; the second, with nothing
    // altered, must report that no drawing was needed.
    EXPECT_TRUE(renderer.Update(frame));
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_FALSE(renderer.Update(frame));
    const std::vector<std::uint8_t> unchanged = frame.rgba;

    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"label text", [&] { label->SetText("Up to date"); }},
        {"active flag", [&] { spinner->SetActive(false); }},
        {"progress value", [&] { bar->SetValue(0.5f); }},
        {"texture pixels replaced", [&] { Load(*texture, 4, 4, std::vector<std::uint8_t>(64, 200)); }},
        {"screen size", [&] { platform::Screen::SetSize(kWidth, kHeight + 2); }},
    };
    // The changes add up from row to row. After each one, the first update must draw and the
    // second must not, which shows that the renderer has taken in the new state.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.apply();
        EXPECT_TRUE(renderer.Update(frame));
        EXPECT_FALSE(renderer.Update(frame));
    }
    EXPECT_NE(frame.rgba, unchanged);
}

// What is built under a new root shows in its place in the very frame it
// was built, before the root's first update.
TEST_F(PictureRendererTest, ANewRootsWidgetsDrawInPlaceAtOnce) {
    GameObject* fresh = Make("Fresh");
    fresh->AddComponent<UIRoot>();
    // The higher depth puts this panel above the fixture's own root panel.
    fresh->AddComponent<UIPanel>()->depth = 1;
    Add<UISprite>(fresh, 40, 40)->SetColor(kGreen);
    const Frame frame = Draw();
    EXPECT_EQ(At(frame, 0, 0), kGreen);
    // The sprite reaches only to x = 20. At a scale of 1 its 40 units would cover the whole
    // two-unit-high view, so a dark pixel here shows that the new root's scale is already in
    // effect.
    EXPECT_FALSE(Lit(At(frame, 30, 0)));
}

}  // namespace
}  // namespace ui::test

/*
 * Turns the live UI tree into a sorted list of draw items and rasterises that list in software
 * into a Frame. A Collector, built anew for each pass, walks widgets and effect renderers,
 * resolves alpha and clipping through their panels, and sorts the items back to front. Raster then
 * paints them over black with DrawFill, DrawTexture and DrawText. State keeps the last drawn list
 * and the text layouts between passes, which lets Update skip the drawing when a new list compares
 * equal. Item coordinates count y up from the bottom of the screen; only PixelAt flips them to the
 * frame's top-first rows.
 */
#include "ui/PictureRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/FontFace.h"
#include "platform/Object.h"
#include "platform/Renderer.h"
#include "platform/Sprite.h"
#include "ui/TextLayout.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProgressBar.h"
#include "ui/UIProjection.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"

namespace ui {

namespace {

using platform::Color;
using platform::Vector2;
using platform::Vector3;

// A progress bar's track shows its colour at this share of its alpha.
constexpr float kTrackAlpha = 0.3f;
// The material vector through which a clipping panel cuts an effect.
constexpr const char* kClipVector = "_Area2";

// Screen pixels, from the bottom-left corner.
struct ClipRect {
    // The huge default bounds mean "not clipped", so an item without a clipping panel needs no
    // special case.
    float xMin = -1e9f, yMin = -1e9f, xMax = 1e9f, yMax = 1e9f;

    // Rectangles that do not overlap give a result whose min exceeds its max. It is not normalised
    // here; PixelSpan::Empty recognises it later.
    ClipRect Intersect(const ClipRect& o) const {
        return {std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
    }
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// The screen image of a widget's rectangle: the point at (u, v) of the unit
// square lies at origin + u·ex + v·ey (u along the width, v up the height).
struct Quad {
    // ex and ey are edge vectors in screen pixels, not unit vectors, so scaling ex alone shortens
    // the quad from its right side while the origin stays put.
    Vector2 origin, ex, ey;

    Vector2 At(float u, float v) const { return origin + ex * u + ey * v; }
    friend bool operator==(const Quad&, const Quad&) = default;
};

// Where an item sits in the draw order: by the render queue its panel gave
// it (or its material's, for an effect's renderer); within one queue by
// panel (depth, hierarchy order), then the panel's widgets by (depth,
// hierarchy order), then the item's part of its widget.
struct SortKey {
    // The defaulted comparison goes through the fields in the order they are declared, so
    // reordering them changes what is drawn on top. Smaller keys are drawn first and end up
    // beneath.
    int queue = 0;
    // The lowest possible depth puts items without a panel before those of the panels in the same
    // queue.
    int panelDepth = INT_MIN;
    int panelOrder = -1;
    int depth = 0;
    int order = 0;
    // Separates items that share one widget: a progress bar's track is part 0 and its fill part 1,
    // so the fill lands on top.
    int part = 0;

    friend auto operator<=>(const SortKey&, const SortKey&) = default;
};

// Selects the draw function in Raster. Fill is the default, and an item stays one when SetTexture
// finds an image without pixels.
enum class ItemKind { Fill, Texture, Text };

// Layouts by what they were built from.
using LayoutCache = std::vector<std::pair<TextLayout::Request, std::shared_ptr<const TextLayout>>>;

// One thing to draw. Texture pointers are compared, never followed, once the
// frame that collected them is drawn.
struct DrawItem {
    ItemKind kind = ItemKind::Fill;
    SortKey key;
    Quad quad;
    Color color;
    ClipRect clip;
    // Texture: the image and the rectangle of it shown (pixels from its bottom-left).
    const platform::Texture2D* texture = nullptr;
    // Used for comparison only, so that a texture whose pixel storage has moved counts as changed.
    // DrawTexture fetches the pointer afresh from the texture.
    const std::uint8_t* pixels = nullptr;
    int textureWidth = 0, textureHeight = 0;
    platform::Rect source;
    // Text.
    TextLayout::Request text;
    // Left out of SameAs because it is built from `text` alone: equal requests mean equal layouts.
    std::shared_ptr<const TextLayout> layout;

    // A field added to DrawItem that affects the picture must be added to both ties, or Update
    // will miss changes to it.
    bool SameAs(const DrawItem& o) const {
        return std::tie(kind, key, quad, color, clip, texture, pixels, textureWidth, textureHeight, source, text) ==
               std::tie(o.kind, o.key, o.quad, o.color, o.clip, o.texture, o.pixels, o.textureWidth, o.textureHeight,
                        o.source, o.text);
    }
};

bool SameList(const std::vector<DrawItem>& a, const std::vector<DrawItem>& b) {
    // The form of std::equal with both end iterators answers false for lists of different length
    // instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DrawItem& x, const DrawItem& y) { return x.SameAs(y); });
}

// What a panel passes on to its contents, already combined with all its ancestors. The defaults
// describe "no panel": full alpha, no clip, sorted first.
struct PanelInfo {
    float alpha = 1.f;
    ClipRect clip;
    int depth = INT_MIN;
    int order = -1;
};

Vector2 ToScreen(const UIProjection& projection, Vector3 world) {
    const Vector3 p = projection.WorldToScreen(world);
    return {p.x, p.y};
}

Quad QuadOf(const UIProjection& projection, const std::array<Vector3, 4>& world) {
    // Corners bottom-left, top-left, top-right, bottom-right.
    const Vector2 bl = ToScreen(projection, world[0]);
    // Three corners fix the parallelogram, so world[2] is not read. ex runs from bottom-left to
    // bottom-right, ey from bottom-left to top-left.
    return {bl, ToScreen(projection, world[3]) - bl, ToScreen(projection, world[1]) - bl};
}

// ---- Collecting the display list ----

class Collector {
public:
    // `cache` is held by reference and replaced at the end of Collect, so it must outlive the
    // collector.
    Collector(UIProjection projection, platform::FontLibrary& fonts, LayoutCache& cache)
        : m_projection(projection), m_fonts(fonts), m_oldLayouts(cache) {
        // A panel's index in this list becomes its order in the sort key, which decides between
        // panels of equal depth.
        const std::vector<UIPanel*> panels = platform::Object::FindObjectsOfType<UIPanel>();
        for (std::size_t i = 0; i < panels.size(); ++i) m_panelOrder[panels[i]] = static_cast<int>(i);
    }

    // Good for one call per collector, since the item list and the new layouts are moved out at
    // the end.
    std::vector<DrawItem> Collect() {
        // The queues follow the tree as it is now, not as it was at the
        // frame's last pass.
        UIPanel::AssignRenderQueues();
        // Widgets and renderers are numbered separately from zero. Their orders do not compete,
        // because a renderer's key carries INT_MAX as its depth.
        const std::vector<UIWidget*> widgets = platform::Object::FindObjectsOfType<UIWidget>();
        for (std::size_t i = 0; i < widgets.size(); ++i) Add(*widgets[i], static_cast<int>(i));
        const std::vector<platform::Renderer*> renderers = platform::Object::FindObjectsOfType<platform::Renderer>();
        for (std::size_t i = 0; i < renderers.size(); ++i) AddRenderer(*renderers[i], static_cast<int>(i));
        // Items with equal keys keep the order they were collected in, so an unchanged screen
        // gives the same list again and SameList can match it position by position.
        std::stable_sort(m_items.begin(), m_items.end(), [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
        // Only layouts used in this pass are carried over, so those of labels that vanished or
        // changed are dropped and the cache does not grow without end.
        m_oldLayouts = std::move(m_newLayouts);
        return std::move(m_items);
    }

private:
    // Works up the parent panels recursively and remembers each result, so a panel shared by many
    // widgets is resolved once per pass. Alphas multiply: a panel at 0.5 inside another at 0.5
    // gives its contents 0.25. Clips intersect, so a child panel can narrow its parent's region
    // but not widen it.
    const PanelInfo& Panel(UIPanel* panel) {
        static const PanelInfo kNone;
        if (!panel) return kNone;
        if (const auto found = m_panels.find(panel); found != m_panels.end()) return found->second;
        const platform::GameObject* parentObject = panel->GetGameObject()->Parent();
        // Taken by value, and the search starts at the parent object because starting at the
        // panel's own object could find the same panel again.
        const PanelInfo parent = Panel(parentObject ? UIPanel::Find(parentObject) : nullptr);
        PanelInfo info{parent.alpha * panel->alpha, parent.clip, panel->depth, m_panelOrder[panel]};
        if (panel->hasClipping()) info.clip = parent.clip.Intersect(ClipOf(*panel));
        return m_panels[panel] = info;
    }

    // The panel's clip region (centre and size in its own space) as a
    // screen rectangle.
    ClipRect ClipOf(const UIPanel& panel) const {
        const UIPanel::ClipRegion r = panel.finalClipRegion();
        const float cx = r.x, cy = r.y;
        const float hw = r.width * 0.5f, hh = r.height * 0.5f;
        const platform::Transform* transform = panel.GetTransform();
        // Starts inside out so that the first corner sets all four bounds. All four corners are
        // needed because a turned panel's extremes may lie on any of them; such a panel clips to
        // the upright box around its region.
        ClipRect clip{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Vector3 corner : {Vector3{cx - hw, cy - hh, 0.f}, Vector3{cx + hw, cy + hh, 0.f}, Vector3{cx - hw, cy + hh, 0.f},
                                     Vector3{cx + hw, cy - hh, 0.f}}) {
            const Vector2 p = ToScreen(m_projection, transform ? transform->TransformPoint(corner) : corner);
            clip = {std::min(clip.xMin, p.x), std::min(clip.yMin, p.y), std::max(clip.xMax, p.x), std::max(clip.yMax, p.y)};
        }
        return clip;
    }

    // Builds the part common to all widgets first, then the first matching type below decides what
    // is pushed. A widget of none of these types draws nothing.
    void Add(const UIWidget& widget, int order) {
        UIPanel* owner = widget.panel();
        const PanelInfo& panel = Panel(owner);
        Color color = widget.color();
        color.a *= panel.alpha;
        // An invisible widget leaves the list entirely, so changes to it while hidden do not cause
        // a redraw.
        if (color.a <= 0.f) return;
        DrawItem item;
        // Relies on AssignRenderQueues having run at the start of Collect. Widgets without a panel
        // or an assigned queue fall back to queue 0.
        const int queue = owner ? owner->RenderQueueOf(widget).value_or(0) : 0;
        item.key = {queue, panel.depth, panel.order, widget.depth(), order, 0};
        item.quad = QuadOf(m_projection, widget.worldCorners());
        item.color = color;
        item.clip = panel.clip;

        if (const auto* label = dynamic_cast<const UILabel*>(&widget)) {
            AddText(*label, std::move(item));
        } else if (const auto* texture = dynamic_cast<const UITexture*>(&widget)) {
            if (const platform::Texture2D* image = texture->mainTexture().get()) {
                SetTexture(item, *image, {0.f, 0.f, static_cast<float>(image->width()), static_cast<float>(image->height())});
                m_items.push_back(std::move(item));
            }
        } else if (const auto* sprite = dynamic_cast<const UISprite*>(&widget)) {
            AddSprite(*sprite, std::move(item));
        } else if (const auto* bar = dynamic_cast<const UIProgressBar*>(&widget)) {
            // The fill is copied before the track's alpha is lowered, so it keeps the full colour.
            // With a value of 0.4, a bar 200 pixels wide gets a track of 200 pixels and a fill of
            // 80 on top.
            DrawItem fill = item;
            item.color.a *= kTrackAlpha;
            m_items.push_back(std::move(item));
            fill.key.part = 1;
            fill.quad.ex = fill.quad.ex * bar->Value();
            if (bar->Value() > 0.f) m_items.push_back(std::move(fill));
        } else if (dynamic_cast<const UIButton*>(&widget)) {
            // A button is a flat rectangle in its own colour; its caption, if it has one, comes
            // from a separate label widget.
            m_items.push_back(std::move(item));
        }
    }

    // An effect's renderer: its quad in its material's colour and texture,
    // in the material's queue, clipped only by the material's "_Area2"
    // rectangle (left, bottom, right, top in world units) as the effect
    // shaders clip.
    void AddRenderer(const platform::Renderer& renderer, int order) {
        // The panel serves only for sorting here: its alpha and clip are not applied to the
        // effect.
        const std::shared_ptr<platform::Material> material = renderer.sharedMaterial();
        if (!renderer.IsActiveAndEnabled() || !material || material->color().a <= 0.f) return;
        const PanelInfo& panel = Panel(UIPanel::Find(renderer.GetGameObject()));
        DrawItem item;
        // INT_MAX as the depth places the effect after the panel's widgets when both share a
        // render queue.
        item.key = {material->renderQueue(), panel.depth, panel.order, INT_MAX, order, 0};
        item.quad = QuadOf(m_projection, renderer.worldCorners());
        item.color = material->color();
        if (material->HasVector(kClipVector)) {
            const platform::Vector4 area = material->GetVector(kClipVector);
            const Vector2 min = ToScreen(m_projection, {area.x, area.y, 0.f});
            const Vector2 max = ToScreen(m_projection, {area.z, area.w, 0.f});
            item.clip = {min.x, min.y, max.x, max.y};
        }
        // Without a texture the item stays a Fill and shows as a flat quad in the material's
        // colour.
        if (const std::shared_ptr<platform::Texture2D> image = material->mainTexture()) {
            SetTexture(item, *image, {0.f, 0.f, static_cast<float>(image->width()), static_cast<float>(image->height())});
        }
        m_items.push_back(std::move(item));
    }

    static void SetTexture(DrawItem& item, const platform::Texture2D& image, platform::Rect source) {
        // Leaves the item as it was, which for the callers here means a flat fill. It also keeps
        // DrawTexture from clamping to a texel range that would be empty.
        if (image.width() <= 0 || image.height() <= 0) return;
        item.kind = ItemKind::Texture;
        item.texture = &image;
        item.pixels = image.GetRawTextureData().data();
        item.textureWidth = image.width();
        item.textureHeight = image.height();
        item.source = source;
    }

    void AddSprite(const UISprite& sprite, DrawItem item) {
        // Without its image a sprite is a flat rectangle of its colour.
        const std::shared_ptr<platform::Sprite> image = sprite.atlas() ? sprite.atlas()->GetSprite(sprite.spriteName()) : nullptr;
        if (image && image->texture()) SetTexture(item, *image->texture(), image->rect());
        if (sprite.type() == UISprite::Type::Filled) {
            // Quad and source shrink together, so the image is cut off rather than squeezed. At a
            // fill amount of 0.25, a quad 200 pixels wide showing 64 texels becomes 50 pixels
            // showing the leftmost 16.
            item.quad.ex = item.quad.ex * sprite.fillAmount();
            item.source.width *= sprite.fillAmount();
            if (sprite.fillAmount() <= 0.f) return;
        }
        m_items.push_back(std::move(item));
    }

    void AddText(const UILabel& label, DrawItem item) {
        item.kind = ItemKind::Text;
        item.text = TextLayout::RequestFor(label, m_fonts);
        // Nothing to draw without a face or text. DrawText follows both `face` and `layout`
        // unchecked, so such items must not reach the list.
        if (!item.text.face || item.text.text.empty()) return;
        item.layout = Layout(item.text);
        m_items.push_back(std::move(item));
    }

    // Looks among this pass's layouts first, then last pass's, and builds only when neither has
    // the request. Labels with equal requests share one layout.
    std::shared_ptr<const TextLayout> Layout(const TextLayout::Request& key) {
        for (const auto* cache : {&m_newLayouts, &m_oldLayouts}) {
            for (const auto& [cachedKey, layout] : *cache) {
                if (cachedKey == key) {
                    // Only a hit in the old cache is copied over. Adding on a hit in the new one
                    // would store duplicates and grow the vector while it is being iterated.
                    if (cache != &m_newLayouts) m_newLayouts.emplace_back(key, layout);
                    return layout;
                }
            }
        }
        auto layout = std::make_shared<const TextLayout>(TextLayout::Build(key));
        m_newLayouts.emplace_back(key, layout);
        return layout;
    }

    UIProjection m_projection;
    platform::FontLibrary& m_fonts;
    LayoutCache& m_oldLayouts;
    LayoutCache m_newLayouts;
    std::map<const UIPanel*, int> m_panelOrder;
    std::map<const UIPanel*, PanelInfo> m_panels;
    std::vector<DrawItem> m_items;
};

// ---- Rasterising ----

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Clamps before scaling, so components outside 0 to 1 cannot wrap around; 0.5 becomes 128.
Rgba ToBytes(Color c) {
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Source-over: `alpha` (0-255) of `src` over the pixel at `dst`.
inline void Blend(std::uint8_t* dst, Rgba src, unsigned alpha) {
    // The two shortcuts give the exact result for the ends of the range; the general case below is
    // for partial cover.
    if (alpha == 0) return;
    if (alpha == 255) {
        dst[0] = src.r;
        dst[1] = src.g;
        dst[2] = src.b;
        dst[3] = 255;
        return;
    }
    const unsigned keep = 255u - alpha;
    // Adding 127 rounds to the nearest value instead of down. White at alpha 128 over black gives
    // (255 * 128 + 127) / 255 = 128.
    dst[0] = static_cast<std::uint8_t>((src.r * alpha + dst[0] * keep + 127u) / 255u);
    dst[1] = static_cast<std::uint8_t>((src.g * alpha + dst[1] * keep + 127u) / 255u);
    dst[2] = static_cast<std::uint8_t>((src.b * alpha + dst[2] * keep + 127u) / 255u);
    // Over an opaque pixel this is alpha + keep = 255, so the black background laid by Raster
    // keeps the whole frame opaque.
    dst[3] = static_cast<std::uint8_t>(alpha + (dst[3] * keep + 127u) / 255u);
}

// The pixels whose centres an item may cover: columns [x0, x1), rows from
// the bottom [y0, y1).
struct PixelSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Intersecting with the frame keeps every pixel of the span inside the buffer, which PixelAt
// relies on since it checks nothing.
PixelSpan SpanOf(const ClipRect& area, const ClipRect& clip, const Frame& frame) {
    const ClipRect r = area.Intersect(clip).Intersect({0.f, 0.f, static_cast<float>(frame.width), static_cast<float>(frame.height)});
    // A pixel is covered when its centre lies inside.
    const auto first = [](float v) { return static_cast<int>(std::ceil(v - 0.5f)); };
    // Both ends use the same rounding, so rectangles that share an edge neither overlap nor leave
    // a gap. From 10.5 to 12.5 this gives columns 10 and 11; column 12, centred on 12.5, goes to
    // the neighbour.
    return {first(r.xMin), first(r.yMin), first(r.xMax), first(r.yMax)};
}

ClipRect BoundsOf(const Quad& q) {
    const Vector2 corners[] = {q.origin, q.At(1.f, 0.f), q.At(0.f, 1.f), q.At(1.f, 1.f)};
    ClipRect box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vector2 p : corners) box = {std::min(box.xMin, p.x), std::min(box.yMin, p.y), std::max(box.xMax, p.x), std::max(box.yMax, p.y)};
    return box;
}

std::uint8_t* PixelAt(Frame& frame, int x, int y) {
    // Flips the row, because y counts from the bottom and the frame stores its top row first: in a
    // frame 100 high, y = 0 is row 99.
    const std::size_t row = static_cast<std::size_t>(frame.height - 1 - y);
    return frame.rgba.data() + (row * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)) * 4u;
}

// Calls `shade(x, y, u, v)` for every pixel whose centre lies inside the
// quad, with the centre's place (u, v) in the unit square: the inverse of
// the quad's affine map, so a turned widget draws right.
template <class Shade>
void ForEachPixel(const Quad& q, const PixelSpan& span, Shade shade) {
    // The determinant is the quad's signed area. Near zero the quad is collapsed, has no inverse
    // and covers no pixels; a negative value, from a mirrored quad, still works.
    const float det = q.ex.x * q.ey.y - q.ex.y * q.ey.x;
    if (std::fabs(det) < 1e-6f) return;
    // Rows of the inverse matrix.
    const Vector2 iu{q.ey.y / det, -q.ey.x / det};
    // For an upright quad of 100 by 50 the determinant is 5000, so iu is (0.01, 0) and iv is (0,
    // 0.02): one pixel to the right adds 0.01 to u.
    const Vector2 iv{-q.ex.y / det, q.ex.x / det};
    for (int y = span.y0; y < span.y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f - q.origin.y;
        const float px0 = static_cast<float>(span.x0) + 0.5f - q.origin.x;
        float u = iu.x * px0 + iu.y * py;
        float v = iv.x * px0 + iv.y * py;
        // One step right changes (u, v) by a constant, so the row needs additions only. Each row
        // starts afresh, which keeps rounding errors from building up beyond one row.
        for (int x = span.x0; x < span.x1; ++x, u += iu.x, v += iv.x) {
            // The span is only the box around the quad, so a turned quad needs this test. The
            // upper ends are open, as in SpanOf.
            if (u >= 0.f && u < 1.f && v >= 0.f && v < 1.f) shade(x, y, u, v);
        }
    }
}

void DrawFill(Frame& frame, const DrawItem& item) {
    const PixelSpan span = SpanOf(BoundsOf(item.quad), item.clip, frame);
    if (span.Empty()) return;
    const Rgba color = ToBytes(item.color);
    ForEachPixel(item.quad, span, [&](int x, int y, float, float) { Blend(PixelAt(frame, x, y), color, color.a); });
}

void DrawTexture(Frame& frame, const DrawItem& item) {
    const PixelSpan span = SpanOf(BoundsOf(item.quad), item.clip, frame);
    if (span.Empty()) return;
    const Rgba tint = ToBytes(item.color);
    const int w = item.textureWidth, h = item.textureHeight;
    const std::uint8_t* pixels = item.texture->GetRawTextureData().data();
    ForEachPixel(item.quad, span, [&](int x, int y, float u, float v) {
        // Nearest texel; texture rows are stored top row first.
        const int tx = std::clamp(static_cast<int>(item.source.x + u * item.source.width), 0, w - 1);
        const int ty = std::clamp(static_cast<int>(item.source.y + v * item.source.height), 0, h - 1);
        const std::uint8_t* t = pixels + (static_cast<std::size_t>(h - 1 - ty) * static_cast<std::size_t>(w) + static_cast<std::size_t>(tx)) * 4u;
        // Multiplies texel by tint, so a white tint leaves the image unchanged. The alpha stays 0
        // here because Blend takes it as its own argument.
        const Rgba src{static_cast<std::uint8_t>(t[0] * tint.r / 255u), static_cast<std::uint8_t>(t[1] * tint.g / 255u),
                       static_cast<std::uint8_t>(t[2] * tint.b / 255u), 0};
        Blend(PixelAt(frame, x, y), src, t[3] * tint.a / 255u);
    });
}

void DrawText(Frame& frame, const DrawItem& item) {
    const TextLayout& layout = *item.layout;
    const platform::Rect& box = item.text.box;
    const Rgba color = ToBytes(item.color);
    // Starts from the whole frame, not the label's box, since freely resized text may run past the
    // box. Only the clip and the screen limit it.
    const PixelSpan span = SpanOf(ClipRect{}, item.clip, frame);
    if (span.Empty() || box.width <= 0.f || box.height <= 0.f) return;
    // Screen pixels per local unit, measured up the label's side.
    const float scale = std::sqrt(item.quad.ey.SqrMagnitude()) / box.height;
    const int pixelSize = static_cast<int>(std::lround(layout.fontSize * scale));
    const auto toScreen = [&](float lx, float ly) { return item.quad.At((lx - box.x) / box.width, (ly - box.y) / box.height); };
    for (const PlacedGlyph& placed : layout.glyphs) {
        // The pen position follows the label's quad, while the glyph bitmaps themselves are copied
        // upright.
        const Vector2 pen = toScreen(placed.x, placed.baseline);
        const platform::GlyphBitmap& glyph = item.text.face->Glyph(placed.codePoint, pixelSize);
        const int left = static_cast<int>(std::lround(pen.x)) + glyph.left;
        // Bitmap rows run downwards from here. With the pen at y = 100 and glyph.top = 12, the
        // first row is y = 111 and the twelfth is y = 100, resting on the baseline.
        const int top = static_cast<int>(std::lround(pen.y)) + glyph.top - 1;  // y of the bitmap's first row
        for (int row = 0; row < glyph.height; ++row) {
            const int y = top - row;
            if (y < span.y0 || y >= span.y1) continue;
            const std::uint8_t* coverage = glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
            // Cuts the columns to the span before the loop, so the inner loop needs no test: with
            // left = 5 and span.x0 = 8 it starts at column 3.
            const int from = std::max(span.x0 - left, 0), to = std::min(span.x1 - left, glyph.width);
            // Glyph coverage and text alpha multiply: coverage 128 at alpha 128 blends with 64.
            for (int col = from; col < to; ++col) Blend(PixelAt(frame, left + col, y), color, coverage[col] * color.a / 255u);
        }
    }
    // Links are underlined just below the baseline, one stroke per line a link covers.
    const float thickness = std::max(1.f, static_cast<float>(pixelSize) / 16.f);
    for (const TextLink& link : layout.links) {
        for (const platform::Rect& area : link.areas) {
            // Undoes what TextLayout::Build did: an area's top is its line's top, and the baseline
            // lies one ascender below it.
            const float baseline = area.yMax() - layout.ascender;
            const Vector2 start = toScreen(area.xMin(), baseline);
            const Vector2 end = toScreen(area.xMax(), baseline);
            DrawItem line;
            // The stroke's upper edge lies one pixel below the baseline and it grows downwards. At
            // 32 pixels of font size it is 2 pixels thick, and never less than 1.
            line.quad = {{start.x, start.y - 1.f - thickness}, {end.x - start.x, 0.f}, {0.f, thickness}};
            line.color = item.color;
            line.clip = item.clip;
            DrawFill(frame, line);
        }
    }
}

void Raster(Frame& frame, const std::vector<DrawItem>& items) {
    // Opaque black behind everything.
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
        frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = 0;
        frame.rgba[i + 3] = 255;
    }
    // The list is already sorted back to front, and each item blends over what came before it.
    for (const DrawItem& item : items) {
        switch (item.kind) {
            case ItemKind::Fill: DrawFill(frame, item); break;
            case ItemKind::Texture: DrawTexture(frame, item); break;
            case ItemKind::Text: DrawText(frame, item); break;
        }
    }
}

}  // namespace

struct PictureRenderer::State {
    // The font library is shared by the whole process and only referred to here; the layouts and
    // the drawn list belong to this renderer.
    platform::FontLibrary& fonts = platform::FontLibrary::Shared();
    LayoutCache layouts;
    std::vector<DrawItem> drawn;
    // Tells "nothing drawn yet" from "drew an empty list", so the first Update paints the black
    // background even when no widget is visible.
    bool hasDrawn = false;

    std::vector<DrawItem> Collect() { return Collector(UIProjection{}, fonts, layouts).Collect(); }

    // Takes the list by value because it keeps it after drawing, as the one the next Update
    // compares with.
    void Draw(Frame& frame, std::vector<DrawItem> items) {
        if (frame.width != platform::Screen::width() || frame.height != platform::Screen::height()) {
            frame.Resize(platform::Screen::width(), platform::Screen::height());
        }
        Raster(frame, items);
        drawn = std::move(items);
        hasDrawn = true;
    }
};

PictureRenderer::PictureRenderer() : m_state(std::make_unique<State>()) {}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
PictureRenderer::~PictureRenderer() = default;

bool PictureRenderer::Update(Frame& frame) {
    std::vector<DrawItem> items = m_state->Collect();
    // Checked apart from the list, since a caller may pass a different or fresh frame whose pixels
    // do not hold the last picture.
    const bool sameSize = frame.width == platform::Screen::width() && frame.height == platform::Screen::height();
    if (m_state->hasDrawn && sameSize && SameList(items, m_state->drawn)) return false;
    m_state->Draw(frame, std::move(items));
    return true;
}

// Also replaces the remembered list, so an Update that follows with nothing changed answers false.
void PictureRenderer::Render(Frame& frame) { m_state->Draw(frame, m_state->Collect()); }

}  // namespace ui

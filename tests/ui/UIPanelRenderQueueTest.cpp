// The panels' render queues: the order of panels, the queues of their
// widgets and effect children, assigned by the pass a frame runs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/PlayerFixture.h"
#include "ui/UIPanel.h"
#include "ui/UIWidget.h"

namespace ui {
namespace {

using platform::GameObject;

// An effect child that remembers what the toolkit told it.
class RecordingEffect : public IUIEffect {
public:
    // Keeps the panel's effect list in step with the pointer: the effect leaves the old panel
    // before it joins the new one, so it is not listed in both. Null just detaches it.
    void SetPanel(UIPanel* value) override {
        if (panel) panel->RemoveEffect(this);
        panel = value;
        if (panel) panel->AddEffect(this);
    }
    void SetRenderQ(int value) override { queue = value; }

    UIPanel* panel = nullptr;
    int queue = 0;
};

// The expected numbers follow one scheme. An automatic panel sorts its visible widgets by depth,
// and each distinct depth takes a rank r: its widgets get base + 2r, and the effects that belong
// to it get base + 2r + 1. Effects with no visible widget above them come one rank past the last.
// The first automatic panel starts at 3000, a later one right after the highest queue used before
// it.
class UIPanelRenderQueueTest : public platform::test::PlayerTest {
protected:
    static GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* object = GameObject::Create(name);
        if (parent) object->SetParent(parent, false);
        return object;
    }
    static UIPanel* MakePanel(const std::string& name, int depth, GameObject* parent = nullptr) {
        auto* panel = Make(name, parent)->AddComponent<UIPanel>();
        panel->depth = depth;
        return panel;
    }
    static UIWidget* MakeWidget(GameObject* parent, int depth) {
        auto* widget = Make("w" + std::to_string(depth), parent)->AddComponent<UIWidget>();
        widget->SetDepth(depth);
        return widget;
    }
    // The effect has to be on the object before RegisterEffectChild runs, since the call is given
    // only the object.
    static RecordingEffect* MakeEffect(GameObject* at) {
        auto* effect = at->AddComponent<RecordingEffect>();
        UIPanel::RegisterEffectChild(at);
        return effect;
    }
    // Asks the panel the widget belongs to, so the widget must have one. The result is empty for a
    // widget that panel does not draw.
    static std::optional<int> QueueOf(const UIWidget* widget) { return widget->panel()->RenderQueueOf(*widget); }
};

TEST_F(UIPanelRenderQueueTest, PanelsTakeTurnsFromTheirBase) {
    struct PanelSpec {
        int depth;
        UIPanel::RenderQueue mode;
        int start;
        std::vector<int> widgetDepths;
        std::vector<int> queues;  // expected, per widget
    };
    struct Case {
        const char* name;
        std::vector<PanelSpec> panels;  // in hierarchy order
    };
    using RQ = UIPanel::RenderQueue;
    // In the first case the distinct depths 1, 5 and 9 take ranks 0, 1 and 2, so the widgets
    // created as 5, 1, 5, 9 get 3002, 3000, 3002, 3004. The last queue used is 3004, so the next
    // panel starts at 3005.
    const Case cases[] = {
        {"automatic panels, equal depths share a queue",
         {{0, RQ::Automatic, 0, {5, 1, 5, 9}, {3002, 3000, 3002, 3004}}, {1, RQ::Automatic, 0, {0}, {3005}}}},
        {"panel depth before hierarchy order",
         {{2, RQ::Automatic, 0, {0, 1}, {3001, 3003}}, {1, RQ::Automatic, 0, {7}, {3000}}}},
        {"equal panel depths keep hierarchy order",
         {{0, RQ::Automatic, 0, {3}, {3000}}, {0, RQ::Automatic, 0, {3}, {3001}}}},
        {"start at, then automatic after it",
         {{0, RQ::Automatic, 0, {0}, {3000}},
          {1, RQ::StartAt, 4000, {0, 2}, {4000, 4002}},
          {2, RQ::Automatic, 0, {0}, {4003}}}},
        {"explicit gives every item its queue",
         {{0, RQ::Explicit, 2500, {0, 3}, {2500, 2500}}, {1, RQ::Automatic, 0, {0}, {2501}}}},
        {"an empty panel uses no queue", {{0, RQ::Automatic, 0, {}, {}}, {1, RQ::Automatic, 0, {4}, {3000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<UIWidget*>> widgets;
        for (std::size_t i = 0; i < c.panels.size(); ++i) {
            const PanelSpec& spec = c.panels[i];
            UIPanel* panel = MakePanel("p" + std::to_string(i), spec.depth);
            panel->renderQueue = spec.mode;
            panel->startingRenderQueue = spec.start;
            // Added even for a panel without widgets, so that widgets[i] stays in line with
            // panels[i].
            widgets.emplace_back();
            for (int depth : spec.widgetDepths) widgets.back().push_back(MakeWidget(panel->GetGameObject(), depth));
        }
        Frames(1);
        for (std::size_t i = 0; i < c.panels.size(); ++i) {
            for (std::size_t w = 0; w < widgets[i].size(); ++w) {
                SCOPED_TRACE("panel " + std::to_string(i) + " widget " + std::to_string(w));
                EXPECT_EQ(QueueOf(widgets[i][w]), c.panels[i].queues[w]);
            }
        }
        // Clears the panels of this case; left in place, they would take queues in the next one
        // and shift its numbers.
        platform::SceneManager::Reset();
    }
}

TEST_F(UIPanelRenderQueueTest, OnlyThePanelsOwnVisibleWidgetsCount) {
    UIPanel* outer = MakePanel("outer", 0);
    UIWidget* low = MakeWidget(outer->GetGameObject(), 0);
    UIWidget* hidden = MakeWidget(outer->GetGameObject(), 1);
    hidden->GetGameObject()->SetActive(false);
    UIWidget* disabled = MakeWidget(outer->GetGameObject(), 2);
    disabled->SetEnabled(false);
    UIWidget* high = MakeWidget(outer->GetGameObject(), 3);
    // Lies below outer in the tree, but its widgets count for inner alone. Outer's two visible
    // depths end at 3002, so inner starts at 3003.
    UIPanel* inner = MakePanel("inner", 1, outer->GetGameObject());
    UIWidget* nested = MakeWidget(inner->GetGameObject(), 1);

    Frames(1);
    EXPECT_EQ(QueueOf(low), 3000);
    EXPECT_EQ(QueueOf(high), 3002);  // depths 1 and 2 are not drawn, so they take no rank
    EXPECT_EQ(QueueOf(hidden), std::nullopt);
    EXPECT_EQ(QueueOf(disabled), std::nullopt);
    EXPECT_EQ(QueueOf(nested), 3003);
    EXPECT_EQ(outer->RenderQueueOf(*nested), std::nullopt);
}

TEST_F(UIPanelRenderQueueTest, EffectsDrawRightAfterTheirWidgetsGroup) {
    UIPanel* panel = MakePanel("panel", 0);
    UIWidget* back = MakeWidget(panel->GetGameObject(), 0);
    UIWidget* front = MakeWidget(panel->GetGameObject(), 4);
    RecordingEffect* onWidget = MakeEffect(back->GetGameObject());
    // The holder has no widget, so the search has to go further up, and the effect joins front's
    // group: 3002 + 1.
    RecordingEffect* belowWidget = MakeEffect(Make("sparks", Make("holder", front->GetGameObject())));
    RecordingEffect* withoutWidget = MakeEffect(Make("glow", panel->GetGameObject()));
    UIPanel* next = MakePanel("next", 1);
    UIWidget* after = MakeWidget(next->GetGameObject(), 0);

    Frames(1);
    struct Case {
        const char* name;
        const RecordingEffect* effect;
        int queue;
    };
    // The two widget depths use ranks 0 and 1. The effect without a widget takes rank 2, so it
    // gets 3000 + 2 × 2 + 1 = 3005, and 3004 stays unused.
    const Case cases[] = {
        {"on the widget's own object", onWidget, 3001},
        {"below a widget", belowWidget, 3003},
        {"without a widget above: after all", withoutWidget, 3005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.effect->panel, panel);
        EXPECT_EQ(c.effect->queue, c.queue);
        EXPECT_EQ(panel->RenderQueueOf(*c.effect), c.queue);
    }
    EXPECT_EQ(QueueOf(back), 3000);
    EXPECT_EQ(QueueOf(front), 3002);
    EXPECT_EQ(QueueOf(after), 3006);  // the next panel follows the last effect

    // Explicit drops the ranks: widgets and effects share the one starting queue, and the next
    // panel follows at 2900 + 1.
    panel->renderQueue = UIPanel::RenderQueue::Explicit;
    panel->startingRenderQueue = 2900;
    Frames(1);
    EXPECT_EQ(belowWidget->queue, 2900);
    EXPECT_EQ(withoutWidget->queue, 2900);
    EXPECT_EQ(QueueOf(after), 2901);
}

TEST_F(UIPanelRenderQueueTest, TheQueuesFollowTheTreeEachFrame) {
    UIPanel* panel = MakePanel("panel", 0);
    UIWidget* a = MakeWidget(panel->GetGameObject(), 0);
    UIWidget* b = MakeWidget(panel->GetGameObject(), 1);
    RecordingEffect* effect = MakeEffect(Make("fx", b->GetGameObject()));
    Frames(1);
    EXPECT_EQ(effect->queue, 3003);

    // Moves b before a, so the two swap ranks at the next frame and the effect follows b from 3003
    // to 3001.
    b->SetDepth(-1);
    Frames(1);
    EXPECT_EQ(QueueOf(b), 3000);
    EXPECT_EQ(QueueOf(a), 3002);
    EXPECT_EQ(effect->queue, 3001);

    b->GetGameObject()->SetActive(false);  // the effect's object goes with it
    // With b hidden, a and c hold ranks 0 and 1. The effect stays registered though its object is
    // inactive, and it falls to rank 2: 3000 + 5.
    UIWidget* c = MakeWidget(panel->GetGameObject(), 5);
    Frames(1);
    EXPECT_EQ(QueueOf(a), 3000);
    EXPECT_EQ(QueueOf(c), 3002);
    EXPECT_EQ(effect->queue, 3005);  // no visible widget above it now
}

TEST_F(UIPanelRenderQueueTest, RegisteringFindsTheNearestPanel) {
    UIPanel* outer = MakePanel("outer", 0);
    UIPanel* inner = MakePanel("inner", 1, outer->GetGameObject());
    GameObject* fx = Make("fx", Make("holder", inner->GetGameObject()));
    RecordingEffect* effect = MakeEffect(fx);
    EXPECT_EQ(effect->panel, inner);
    EXPECT_EQ(inner->Effects(), std::vector<IUIEffect*>{effect});
    EXPECT_TRUE(outer->Effects().empty());

    UIPanel::UnregisterEffectChild(fx);
    EXPECT_EQ(effect->panel, nullptr);
    EXPECT_TRUE(inner->Effects().empty());

    RecordingEffect* outside = MakeEffect(Make("loose"));
    EXPECT_EQ(outside->panel, nullptr);

    // An effect that is gone leaves its panel's list.
    UIPanel::RegisterEffectChild(fx);
    // Makes sure the effect is back in the list; otherwise the checks for an empty list below
    // would prove nothing.
    ASSERT_EQ(inner->Effects().size(), 1u);
    // RecordingEffect has no cleanup of its own, so the toolkit has to drop the pointer. The list
    // is checked at once and again after a frame, as a pointer left behind would dangle.
    platform::Object::Destroy(effect);
    EXPECT_TRUE(inner->Effects().empty());
    Frames(1);
    EXPECT_TRUE(inner->Effects().empty());
}

TEST_F(UIPanelRenderQueueTest, ClipRegionAndClipping) {
    UIPanel* panel = MakePanel("panel", 0);
    panel->baseClipRegion = {10.f, -20.f, 300.f, 100.f};
    panel->clipOffset = {5.f, 7.f};
    // The offset moves the region and leaves its size alone: x is 10 + 5, y is -20 + 7.
    const UIPanel::ClipRegion region = panel->finalClipRegion();
    EXPECT_FLOAT_EQ(region.x, 15.f);
    EXPECT_FLOAT_EQ(region.y, -13.f);
    EXPECT_FLOAT_EQ(region.width, 300.f);
    EXPECT_FLOAT_EQ(region.height, 100.f);

    using C = UIPanel::Clipping;
    const std::pair<C, bool> cases[] = {
        {C::None, false}, {C::TextureMask, true}, {C::SoftClip, true}, {C::ConstrainButDontClip, false}};
    for (const auto& [clipping, clips] : cases) {
        SCOPED_TRACE(static_cast<int>(clipping));
        panel->clipping = clipping;
        EXPECT_EQ(panel->hasClipping(), clips);
    }
}

}  // namespace
}  // namespace ui

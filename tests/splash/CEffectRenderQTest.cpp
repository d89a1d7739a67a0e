// CEffectRenderQ: which renderers an effect collects, how their materials
// take the panel's queue and clip rectangle, and its life in a panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TCFC.h"
#include "platform/PlayerFixture.h"
#include "splash/CEffectRenderQ.h"
#include "splash/CMNUILabelHelper.h"
#include "ui/UIWidget.h"

namespace {

using platform::GameObject;
using platform::Material;
using platform::Renderer;
using platform::Vector4;
using Materials = Renderer::Materials;

// The tests take CEffectRenderQ along its whole path: BuildRender collects renderers into rLisr,
// or SetLive2D switches to a model's materials; SetRenderQ hands the queue to those materials;
// SetPanel and CalcClipArea provide the rectangle that ends up in _Area2. Most tests call these
// steps by hand, while the later panel tests let frames run them. Table loops reset the scene
// after each row so that rows do not see each other's objects. The sentinel is a vector that none
// of the expected rectangles equals, so planting it in _Area2 shows whether a call wrote there.
constexpr Vector4 kSentinel{7.f, 7.f, 7.f, 7.f};

std::shared_ptr<Material> Opaque(const std::string& name) {
    auto material = std::make_shared<Material>(name);
    material->SetTag("RenderType", "Opaque");
    return material;
}

// The tag name is a parameter because a renderer qualifies through either "RenderType" or "Queue";
// the value Transparent under another tag does not count.
std::shared_ptr<Material> Transparent(const std::string& name, const char* tag = "RenderType") {
    auto material = std::make_shared<Material>(name);
    material->SetTag(tag, "Transparent");
    return material;
}

class CEffectRenderQTest : public platform::test::PlayerTest {
protected:
    CEffectRenderQTest() {
        TCFC::m_dgOnLog = [this](const std::string& text) { m_lines.push_back(text); };
    }
    // The hook is static and its lambda captures this fixture, so it has to be cleared here; a
    // later log line would otherwise call into a destroyed object.
    ~CEffectRenderQTest() override { TCFC::m_dgOnLog = nullptr; }

    static GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* object = GameObject::Create(name);
        if (parent) object->SetParent(parent, false);
        return object;
    }
    static Renderer* AddRenderer(GameObject* object, Materials materials) {
        auto* renderer = object->AddComponent<Renderer>();
        renderer->SetSharedMaterials(std::move(materials));
        return renderer;
    }
    // Keeps the order and the duplicates of rLisr. An entry whose renderer has been destroyed
    // comes out as null instead of being skipped.
    static std::vector<Renderer*> Collected(const CEffectRenderQ& effect) {
        std::vector<Renderer*> renderers;
        for (const auto& entry : effect.rLisr) renderers.push_back(entry.lock().get());
        return renderers;
    }
    // A soft-clipping panel at `position`, scaled by `scale`.
    ui::UIPanel* MakePanel(platform::Vector3 position, float scale) {
        GameObject* object = Make("panel");
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetLocalScale({scale, scale, 1.f});
        auto* panel = object->AddComponent<ui::UIPanel>();
        // SoftClip is the mode in which an effect follows the panel's rectangle; a test below
        // switches it to None to show the opposite.
        panel->clipping = ui::UIPanel::Clipping::SoftClip;
        return panel;
    }

    // The debug lines among the console warnings.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines = m_log.Texts(platform::LogType::Warning);
        // rfind with start position 0 can match only at the beginning, so this is a prefix test: a
        // warning that has the text further in is dropped.
        std::erase_if(lines, [](const std::string& line) { return line.rfind("SetRenderQ: ", 0) != 0; });
        return lines;
    }

    std::vector<std::string> m_lines;  // the layer's log lines
};

TEST_F(CEffectRenderQTest, CollectsRenderersWithATransparentMaterial) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Material>> materials;
        bool active;
        bool collected;
    };
    // One match in any slot is enough, so neither an opaque nor a null material ahead of it ends
    // the search. The row with an inactive child shows that the search does not depend on the
    // object being active.
    const Case cases[] = {
        {"transparent render type", {Transparent("t")}, true, true},
        {"transparent queue tag", {Transparent("q", "Queue")}, true, true},
        {"opaque only", {Opaque("o")}, true, false},
        {"opaque first, transparent second", {Opaque("o"), Transparent("t")}, true, true},
        {"a null material before a transparent one", {nullptr, Transparent("t")}, true, true},
        {"an inactive child", {Transparent("t")}, false, true},
        {"no material", {}, true, false},
        {"tags other than transparent", {Transparent("x", "IgnoreProjector")}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = Make("fx");
        auto* effect = root->AddComponent<CEffectRenderQ>();
        // The renderer sits two levels below the effect, so a search of the direct children alone
        // would miss it.
        GameObject* child = Make("child", Make("holder", root));
        Renderer* renderer = AddRenderer(child, c.materials);
        child->SetActive(c.active);
        effect->BuildRender();
        EXPECT_EQ(Collected(*effect), c.collected ? std::vector<Renderer*>{renderer} : std::vector<Renderer*>{});
        platform::SceneManager::Reset();
    }
}

TEST_F(CEffectRenderQTest, TheOwnRendererComesLastAndMayBeListedTwice) {
    struct Case {
        const char* name;
        bool includeChild;
        bool ownMainTransparent;
        int ownTimes;    // how often the object's own renderer is listed
        bool childListed;
    };
    // Two passes add up here. The child pass also visits the effect's own object and accepts a
    // match in any slot; the own pass looks only at the main material. For the own renderer that
    // gives 1 + 1 = 2 in the first row, 1 + 0 = 1 in the second, 0 + 1 = 1 in the third and 0 + 0
    // = 0 in the last, where the transparent material is in the second slot and no child pass
    // runs.
    const Case cases[] = {
        {"children and own, transparent main", true, true, 2, true},
        {"children and own, transparent second", true, false, 1, true},
        {"own only, transparent main", false, true, 1, false},
        {"own only, transparent second", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = Make("fx");
        auto* effect = root->AddComponent<CEffectRenderQ>();
        effect->m_bIncludeChild = c.includeChild;
        Renderer* own = AddRenderer(root, c.ownMainTransparent ? Materials{Transparent("t")}
                                                               : Materials{Opaque("o"), Transparent("t")});
        Renderer* child = AddRenderer(Make("child", root), {Transparent("c")});
        effect->BuildRender();
        const std::vector<Renderer*> listed = Collected(*effect);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), own), c.ownTimes);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), child), c.childListed ? 1 : 0);
        if (c.ownMainTransparent) {
            EXPECT_EQ(listed.back(), own);  // the own renderer's pass comes last
        }
        platform::SceneManager::Reset();
    }
}

TEST_F(CEffectRenderQTest, SharedMaterialsOrOwnCopiesTakeTheQueue) {
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "own copies");
        const auto main = Opaque("main");
        const auto glow = Transparent("glow");
        const auto solid = Opaque("solid");
        GameObject* root = Make("fx");
        auto* effect = root->AddComponent<CEffectRenderQ>();
        effect->m_bUseShareMaterial = shared;
        Renderer* renderer = AddRenderer(Make("child", root), {main, glow, solid});
        // This renderer lies outside the effect, so it reveals both side effects: a changed queue
        // on a shared material, and a material list that was replaced where it should not be.
        Renderer* other = AddRenderer(Make("elsewhere"), {main, glow, solid});  // shares the materials
        effect->BuildRender();
        effect->SetRenderQ(3101);

        // The main material always takes it, the rest only when they match.
        const Materials used = renderer->sharedMaterials();
        EXPECT_EQ(used[0]->renderQueue(), 3101);
        EXPECT_EQ(used[1]->renderQueue(), 3101);
        EXPECT_EQ(used[2]->renderQueue(), 2000);
        // With own copies the renderer's list holds new objects, so slot 0 is no longer `main`,
        // and the source materials keep their starting queue of 2000. With sharing the same object
        // stays in the slot and its queue becomes 3101 for everyone who uses it.
        EXPECT_EQ(used[0] == main, shared);
        EXPECT_EQ(main->renderQueue(), shared ? 3101 : 2000);
        EXPECT_EQ(glow->renderQueue(), shared ? 3101 : 2000);
        // The outside renderer keeps its three original pointers in both modes; sharing changes
        // the materials behind them, not the list.
        EXPECT_EQ(other->sharedMaterials(), (Materials{main, glow, solid}));
        platform::SceneManager::Reset();
    }
}

TEST_F(CEffectRenderQTest, RenderQSetter) {
    GameObject* root = Make("fx");
    auto* effect = root->AddComponent<CEffectRenderQ>();
    // Sharing makes the queue readable on the test's own pointers; with copies, `kept` and `gone`
    // would never change.
    effect->m_bUseShareMaterial = true;
    const auto kept = Transparent("kept");
    const auto gone = Transparent("gone");
    AddRenderer(Make("a", root), {kept});
    Renderer* doomed = AddRenderer(Make("b", root), {gone});
    effect->BuildRender();
    ASSERT_EQ(effect->rLisr.size(), 2u);

    effect->SetRenderQ(3101);
    EXPECT_EQ(kept->renderQueue(), 3101);

    // Equal: nothing happens, even where a material was changed meanwhile.
    kept->SetRenderQueue(1);
    effect->SetRenderQ(3101);
    EXPECT_EQ(kept->renderQueue(), 1);

    // 0: only stored.
    effect->SetRenderQ(0);
    EXPECT_EQ(effect->m_NewRenderQ, 0);
    EXPECT_EQ(kept->renderQueue(), 1);

    // Another value: destroyed renderers leave the list, the rest take it.
    platform::Object::Destroy(doomed);
    gone->SetRenderQueue(5);
    // The stored value is 0 after the call above, so 3200 counts as a change, and the list shrinks
    // from two entries to one within this call.
    effect->SetRenderQ(3200);
    EXPECT_EQ(effect->m_NewRenderQ, 3200);
    EXPECT_EQ(kept->renderQueue(), 3200);
    EXPECT_EQ(gone->renderQueue(), 5);
    EXPECT_EQ(effect->rLisr.size(), 1u);

    // A collection made while a queue is set applies it at once.
    const auto late = Transparent("late");
    AddRenderer(Make("c", root), {late});
    // The queue stored by now is 3200, so the new renderer's material gets it without a further
    // SetRenderQ, which would return early on the equal value.
    effect->BuildRender();
    EXPECT_EQ(late->renderQueue(), 3200);
}

TEST_F(CEffectRenderQTest, DebugLinesForEveryChangedQueue) {
    struct Case {
        const char* name;
        bool live2D;
        bool shared;
        const char* line;
    };
    // Lines are compared whole, so the trailing space of the first and third counts, and the
    // second must not have one. The own copy is recognised by the "(Instance)" suffix of its
    // material name, and "root/fx" is the effect's path from the top of the hierarchy.
    const Case cases[] = {
        {"model", true, false, "SetRenderQ: Live2D | root/fx | m | 2000 -> 3101 "},
        {"shared", false, true, "SetRenderQ: NotLive2D | m_bUseShareMaterial = true | root/fx | m | 2000 -> 3101"},
        {"own", false, false,
         "SetRenderQ: NotLive2D | m_bUseShareMaterial = false | root/fx | m (Instance) | 2000 -> 3101 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs live as long as the fixture, so lines of the previous row would otherwise be
        // counted again.
        m_log.Clear();
        m_lines.clear();
        GameObject* fx = Make("fx", Make("root"));
        auto* effect = fx->AddComponent<CEffectRenderQ>();
        effect->m_bDebugPrintSetLog = true;
        effect->m_bUseShareMaterial = c.shared;
        if (c.live2D) {
            Make("model", fx)->AddComponent<platform::IMaterials>()->materials = {Transparent("m")};
        } else {
            AddRenderer(fx, {Transparent("m")});
        }
        // This comes before BuildRender, which leaves the renderer list empty once a model has
        // been found. In the two rows without a model the call changes nothing and the renderer
        // path is used.
        effect->SetLive2D();
        effect->BuildRender();
        effect->SetRenderQ(3101);
        // One line: the main material is also the first of the list, and is
        // unchanged the second time.
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.line});
        // The same text also goes through the TCFC hook, once, so the console and the layer's log
        // are checked separately.
        EXPECT_EQ(std::count(m_lines.begin(), m_lines.end(), c.line), 1);

        effect->m_bDebugPrintSetLog = false;
        // The queue really changes here, from 3101 to 3102, so the unchanged count of warnings is
        // due to the switched-off flag and not to the early return for equal values.
        effect->SetRenderQ(3102);
        EXPECT_EQ(Warnings().size(), 1u);
        platform::SceneManager::Reset();
    }
}

TEST_F(CEffectRenderQTest, ModelMaterialsTakeTheQueueInsteadOfRenderers) {
    GameObject* fx = Make("fx");
    auto* effect = fx->AddComponent<CEffectRenderQ>();
    const auto skin = Transparent("skin");
    const auto mask = Opaque("mask");
    auto* model = Make("model", fx)->AddComponent<platform::IMaterials>();
    model->materials = {skin, mask};
    const auto sparks = Transparent("sparks");
    // This transparent renderer would be collected in the ordinary mode; it is there to show that
    // a model shuts renderers out.
    AddRenderer(Make("sparks", fx), {sparks});

    effect->SetLive2D();
    EXPECT_TRUE(effect->m_bLive2D);
    EXPECT_EQ(effect->m_live2d.lock().get(), model);
    effect->BuildRender();
    EXPECT_TRUE(effect->rLisr.empty());

    effect->SetRenderQ(3105);
    EXPECT_EQ(skin->renderQueue(), 3105);
    // The model's list is filtered by tag as well: the opaque second material keeps its queue.
    EXPECT_EQ(mask->renderQueue(), 2000);
    EXPECT_EQ(sparks->renderQueue(), 2000);

    // No IMaterials is found under this object, so the flag stays false and the effect remains in
    // renderer mode.
    auto* plain = Make("plain")->AddComponent<CEffectRenderQ>();
    plain->SetLive2D();
    EXPECT_FALSE(plain->m_bLive2D);
}

TEST_F(CEffectRenderQTest, PanelSetterMovesTheEffectAndOpensTheClip) {
    ui::UIPanel* first = MakePanel({}, 1.f);
    ui::UIPanel* second = MakePanel({}, 1.f);
    GameObject* fx = Make("fx");
    auto* effect = fx->AddComponent<CEffectRenderQ>();
    effect->m_bSoftClip = true;
    effect->m_bUseShareMaterial = true;
    const auto main = Transparent("main");
    const auto extra = Opaque("extra");
    AddRenderer(fx, {main, extra});
    // The list must be filled before SetPanel, since the open clip is written to the materials of
    // the collected renderers.
    effect->BuildRender();

    // A non-zero value is planted so that the reset to zero by SetPanel becomes visible.
    effect->m_vLastClip = kSentinel;
    effect->SetPanel(first);
    EXPECT_EQ(effect->Panel(), first);
    EXPECT_EQ(first->Effects(), std::vector<ui::IUIEffect*>{effect});
    EXPECT_EQ(main->GetVector("_Area2"), CEffectRenderQ::kOpenClip);
    EXPECT_EQ(extra->GetVector("_Area2"), CEffectRenderQ::kOpenClip);  // every material, matching or not
    EXPECT_EQ(effect->m_vLastClip, Vector4::Zero());

    // The same panel again: nothing.
    main->SetVector("_Area2", kSentinel);
    effect->SetPanel(first);
    EXPECT_EQ(main->GetVector("_Area2"), kSentinel);

    // Changing panels has to update both sides: the effect leaves the first panel's list and
    // enters the second's, and its clip opens again until a new rectangle is sent.
    effect->SetPanel(second);
    EXPECT_TRUE(first->Effects().empty());
    EXPECT_EQ(second->Effects(), std::vector<ui::IUIEffect*>{effect});
    EXPECT_EQ(main->GetVector("_Area2"), CEffectRenderQ::kOpenClip);

    // Out of every panel: the clip opens too.
    main->SetVector("_Area2", kSentinel);
    effect->SetPanel(nullptr);
    EXPECT_TRUE(second->Effects().empty());
    EXPECT_EQ(main->GetVector("_Area2"), CEffectRenderQ::kOpenClip);

    // Without soft clipping the clip vector is left alone.
    effect->m_bSoftClip = false;
    main->SetVector("_Area2", kSentinel);
    effect->SetPanel(first);
    EXPECT_EQ(main->GetVector("_Area2"), kSentinel);
}

TEST_F(CEffectRenderQTest, ClipAreaInWorldUnits) {
    struct Case {
        const char* name;
        platform::Vector3 position;
        float scale;
        ui::UIPanel::ClipRegion region;
        platform::Vector2 offset;
        Vector4 area;
    };
    // A region is centre x, centre y, width, height; an area is min x, min y, max x, max y. In the
    // second row x runs from 10 - 100 = -90 to 110 and y from -30 to 70; times 0.01 plus the
    // position (0.5, 0.25) this gives -0.4, -0.05, 1.6, 0.95. In the third the offset moves the
    // centre to (3, -1), so x runs from -2 to 8; times 2 plus 1 that is -3 to 17.
    const Case cases[] = {
        {"unit scale at the origin", {}, 1.f, {0.f, 0.f, 300.f, 200.f}, {}, {-150.f, -100.f, 150.f, 100.f}},
        {"moved and scaled", {0.5f, 0.25f, 0.f}, 0.01f, {10.f, 20.f, 200.f, 100.f}, {}, {-0.4f, -0.05f, 1.6f, 0.95f}},
        {"clip offset shifts it", {1.f, 2.f, 0.f}, 2.f, {0.f, 0.f, 10.f, 4.f}, {3.f, -1.f}, {-3.f, -4.f, 17.f, 4.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::UIPanel* panel = MakePanel(c.position, c.scale);
        panel->baseClipRegion = c.region;
        panel->clipOffset = c.offset;
        auto* effect = Make("fx")->AddComponent<CEffectRenderQ>();
        EXPECT_EQ(effect->CalcClipArea(), Vector4::Zero());  // no panel yet
        effect->SetPanel(panel);
        EXPECT_EQ(effect->CalcClipArea(), c.area);
        platform::SceneManager::Reset();
    }
}

TEST_F(CEffectRenderQTest, InAPanelTheEffectTakesItsQueueAndFollowsTheClip) {
    ui::UIPanel* panel = MakePanel({0.5f, 0.25f, 0.f}, 0.01f);
    panel->baseClipRegion = {10.f, 20.f, 200.f, 100.f};
    GameObject* button = Make("button", panel->GetGameObject());
    // With widgets at depths 3 and 5 in the panel, the expected queue has to come from the button
    // the effect hangs under, not from the end of the panel's drawing order.
    button->AddComponent<ui::UIWidget>()->SetDepth(3);
    Make("frame", panel->GetGameObject())->AddComponent<ui::UIWidget>()->SetDepth(5);
    GameObject* fx = Make("fx", button);
    auto* effect = fx->AddComponent<CEffectRenderQ>();
    // Nothing here calls SetPanel or BuildRender; with this flag the effect does both by itself in
    // the first frame, so it has to be set before that frame runs.
    effect->m_InitFromUI = true;
    effect->m_bSoftClip = true;
    const auto shared = Transparent("sparks");
    Renderer* renderer = AddRenderer(Make("particles", fx), {shared});

    Frames(1);
    EXPECT_EQ(effect->Panel(), panel);
    EXPECT_EQ(effect->m_NewRenderQ, 3001);  // right after the button's group
    // m_bUseShareMaterial is left at its default, which the next checks show to mean own copies.
    const std::shared_ptr<Material> own = renderer->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->renderQueue(), 3001);
    EXPECT_EQ(shared->renderQueue(), 2000);  // the shared one is untouched
    // The panel has the position, scale and region of the second row in ClipAreaInWorldUnits,
    // hence the same numbers.
    const Vector4 area{-0.4f, -0.05f, 1.6f, 0.95f};
    EXPECT_EQ(own->GetVector("_Area2"), area);
    EXPECT_EQ(effect->m_vLastClip, area);

    // An unmoved panel sends nothing.
    own->SetVector("_Area2", kSentinel);
    Frames(1);
    EXPECT_EQ(own->GetVector("_Area2"), kSentinel);

    // A moved one sends its new rectangle the next frame.
    panel->GetTransform()->SetPosition({0.6f, 0.25f, 0.f});
    Frames(1);
    // The move of 0.1 in x shifts both x bounds, -0.4 to -0.3 and 1.6 to 1.7, and leaves y alone.
    EXPECT_EQ(own->GetVector("_Area2"), (Vector4{-0.3f, -0.05f, 1.7f, 0.95f}));

    // A panel that does not clip is not followed.
    panel->clipping = ui::UIPanel::Clipping::None;
    panel->GetTransform()->SetPosition({0.f, 0.f, 0.f});
    Frames(1);
    // Had the effect followed the panel to the origin, the rectangle would be -0.9, -0.3, 1.1,
    // 0.7; the old one remains.
    EXPECT_EQ(own->GetVector("_Area2"), (Vector4{-0.3f, -0.05f, 1.7f, 0.95f}));

    // Destroyed, it leaves the panel.
    platform::Object::Destroy(effect);
    Frames(1);
    EXPECT_TRUE(panel->Effects().empty());
}

TEST_F(CEffectRenderQTest, WithoutInitFromUIItStaysOutOfThePanel) {
    ui::UIPanel* panel = MakePanel({}, 1.f);
    // The effect is a child of the panel, so this shows that its place in the hierarchy alone does
    // not register it. Its queue stays at 0, the value that means none has been set.
    auto* effect = Make("fx", panel->GetGameObject())->AddComponent<CEffectRenderQ>();
    Frames(1);
    EXPECT_EQ(effect->Panel(), nullptr);
    EXPECT_TRUE(panel->Effects().empty());
    EXPECT_EQ(effect->m_NewRenderQ, 0);
}

// This needs no player fixture: the markers are static and the helper is built without a scene.
TEST(CMNUILabelHelper, MarkersAndEmptyLists) {
    EXPECT_EQ(CMNUILabelHelper::m_strStringID_Start, "[FuckFuck");
    EXPECT_EQ(CMNUILabelHelper::m_strStringID_End, "FuckFuck]");
    const CMNUILabelHelper helper;
    EXPECT_TRUE(helper.m_lstStringID.empty());
    EXPECT_TRUE(helper.m_lstStringRealValue.empty());
}

}  // namespace

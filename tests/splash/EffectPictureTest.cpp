// An effect inside a clipping panel, drawn as a picture: it takes its place
// among the panel's widgets by render queue and is cut at the clip.

#include <gtest/gtest.h>

#include <memory>

#include "platform/PlayerFixture.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "splash/CEffectRenderQ.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"
#include "ui/UIPanel.h"
#include "ui/UIRoot.h"
#include "ui/UISprite.h"

namespace {

using platform::Color;
using platform::GameObject;

const Color kRed{1.f, 0.f, 0.f, 1.f};
const Color kGreen{0.f, 1.f, 0.f, 1.f};
const Color kBlue{0.f, 0.f, 1.f, 1.f};
const Color kBlack{0.f, 0.f, 0.f, 1.f};

class EffectPictureTest : public platform::test::PlayerTest {
protected:
    void SetUp() override {
        platform::Screen::SetSize(1280, 720);
        GameObject* root = Make("root", nullptr);
        root->AddComponent<ui::UIRoot>();
        m_panel = Make("panel", root)->AddComponent<ui::UIPanel>();
        m_panel->clipping = ui::UIPanel::Clipping::SoftClip;
        // Virtual pixels match screen pixels: screen x 440..840, y 260..460.
        m_panel->baseClipRegion = {0.f, 0.f, 400.f, 200.f};
        m_background = Sprite("background", m_panel->GetGameObject(), 1, 600, kRed);
        Sprite("top", m_panel->GetGameObject(), 10, 100, kBlue);
    }

    static GameObject* Make(const char* name, GameObject* parent) {
        GameObject* object = GameObject::Create(name);
        if (parent) object->SetParent(parent, false);
        return object;
    }
    static GameObject* Sprite(const char* name, GameObject* parent, int depth, int size, Color color) {
        GameObject* object = Make(name, parent);
        auto* sprite = object->AddComponent<ui::UISprite>();
        sprite->SetDimensions(size, size);
        sprite->SetDepth(depth);
        sprite->SetColor(color);
        return object;
    }
    // A green band 1000 × 100 across the panel, below the background's
    // object; with `queued` it carries the component that gives it the
    // panel's queue and clip.
    void AddEffect(bool queued) {
        GameObject* fx = Make("fx", m_background);
        if (queued) {
            auto* effect = fx->AddComponent<CEffectRenderQ>();
            effect->m_InitFromUI = true;
            effect->m_bSoftClip = true;
        }
        auto material = std::make_shared<platform::Material>("sparks");
        material->SetTag("RenderType", "Transparent");
        material->SetColor(kGreen);
        auto* renderer = Make("particles", fx)->AddComponent<platform::Renderer>();
        renderer->size = {1000.f, 100.f};
        renderer->SetSharedMaterial(material);
    }
    ui::Frame Draw() {
        Frames(2);
        ui::Frame frame;
        m_renderer.Render(frame);
        return frame;
    }
    static Color At(const ui::Frame& frame, int x, int y) { return frame.At(x, frame.height - 1 - y); }

    ui::UIPanel* m_panel = nullptr;
    GameObject* m_background = nullptr;
    ui::PictureRenderer m_renderer;
};

TEST_F(EffectPictureTest, AQueuedEffectDrawsBetweenTheWidgetsAndIsCutAtTheClip) {
    AddEffect(true);
    const ui::Frame frame = Draw();
    EXPECT_EQ(At(frame, 640, 360), kBlue);   // the top widget over the effect
    EXPECT_EQ(At(frame, 500, 360), kGreen);  // the effect over the background
    EXPECT_EQ(At(frame, 500, 440), kRed);    // the background beside the band
    EXPECT_EQ(At(frame, 445, 360), kGreen);  // inside the clip's left edge
    EXPECT_EQ(At(frame, 435, 360), kBlack);  // cut at the clip, as the background is
    EXPECT_EQ(At(frame, 845, 360), kBlack);
}

TEST_F(EffectPictureTest, WithoutTheQueueTheEffectDrawsBeforeThePanelAndUnclipped) {
    AddEffect(false);
    const ui::Frame frame = Draw();
    EXPECT_EQ(At(frame, 500, 360), kRed);    // the panel's widgets cover it
    EXPECT_EQ(At(frame, 300, 360), kGreen);  // and nothing cuts it
}

}  // namespace

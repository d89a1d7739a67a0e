// The full-screen blockers of the start-up screen on screens of another
// shape than its 1280 × 720 design: the margins the root leaves around the
// design are dimmed and take the touches too, so nothing under a dialog or
// the waiting indicator can be pressed there.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Screen.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/CUIWaiting_Static.h"
#include "splash/SplashScreenFixture.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIInput.h"
#include "ui/UISprite.h"

namespace {

using platform::GameObject;
using platform::Screen;

// The fixture builds the splash screen over a huge white sprite that counts clicks, and the single
// test opens each blocker in turn on wide and tall screens. For every pairing it presses a point
// in the margin through UIInput, compares the collider that was hit with the blocker's own, then
// renders the picture and reads the colour at the same point. All overlays hang on one m_splash,
// so each pass has to hide them again before the next one begins.
class BlockerTest : public splash_test::SplashScreenTest {
protected:
    void SetUp() override {
        SplashScreenTest::SetUp();
        m_splash = CUISplash::CreateScreen();
        ASSERT_NE(m_splash, nullptr);
        AddUnderlay();
    }

    void TearDown() override {
        // Screen's size is static state, so without the reset below the last shape of the loop
        // would carry over into later tests.
        SplashScreenTest::TearDown();
        Screen::SetSize(1280, 720);
    }

    // A white touch area under everything, far larger than any screen: what
    // a dialog covers.
    void AddUnderlay() {
        GameObject* object = GameObject::Create("Underlay");
        object->SetParent(m_splash->GetGameObject(), false);
        auto* sprite = object->AddComponent<ui::UISprite>();
        sprite->SetDimensions(20000, 20000);
        // The low depth keeps the sprite under widgets of higher depth. Being white, it reads 1.0
        // where nothing darkens it, well above the 0.6 limit of the dimming check.
        sprite->SetDepth(-100);
        sprite->SetColor(platform::Color::White());
        auto* collider = object->AddComponent<ui::UIBoxCollider>();
        collider->size = {20000.f, 20000.f, 0.f};
        collider->SetOnClick([this] { ++m_underlayClicks; });
    }

    CUISplash* m_splash = nullptr;
    int m_underlayClicks = 0;
};

// The blocker of a dialog frame: the "Mask" child of its object.
const ui::UIBoxCollider* MaskOf(const platform::Component* dialog) {
    // A missing child and a child without a collider both give null, which the test's assertion
    // turns into a failure.
    const GameObject* mask = dialog->GetGameObject()->FindChild("Mask");
    return mask ? mask->GetComponent<ui::UIBoxCollider>() : nullptr;
}

TEST_F(BlockerTest, TheMarginsOfAnotherScreenShapeAreDimmedAndBlocked) {
    struct Shape {
        int width, height;
        platform::Vector3 margin;  // a point in the margin beside the design
    };
    // Fitted whole, the 16:9 design takes 1920 of the 2400 pixels and leaves 240 on each side; on
    // 1080 × 2400 it is about 607 high. Points 8 pixels from an edge are thus well inside the
    // margin.
    const Shape shapes[] = {{2400, 1080, {8.f, 540.f, 0.f}}, {2400, 1080, {2392.f, 300.f, 0.f}},
                              {1080, 2400, {540.f, 2392.f, 0.f}}, {1080, 2400, {300.f, 8.f, 0.f}}};
    struct Shown {
        std::string name;
        std::function<void()> show;
        std::function<const ui::UIBoxCollider*()> blocker;
    };
    // The lookups run at call time, because the table below is built before anything has been
    // shown.
    const auto dialog = [this] { return m_splash->m_cUIReadAgreement.lock().get(); };
    const auto page = [this] { return m_splash->m_cUIReadAgreementSub.lock().get(); };
    const Shown shown[] = {
        {"agreement", [this] { m_splash->ShowReadAgreement(nullptr, nullptr); }, [dialog] { return MaskOf(dialog()); }},
        {"refusal box",
         [this, dialog] {
             m_splash->ShowReadAgreement(nullptr, nullptr);
             dialog()->OnClick_Cancel();
         },
         [dialog] {
             // The refusal box has a mask of its own under m_goMsgBox; MaskOf(dialog()) would look
             // directly under the agreement's object instead.
             const auto box = dialog()->m_goMsgBox.lock();
             const GameObject* mask = box ? box->FindChild("Mask") : nullptr;
             return mask ? mask->GetComponent<ui::UIBoxCollider>() : nullptr;
         }},
        {"text page", [this] { m_splash->ShowReadAgreementSub("title", "text"); }, [page] { return MaskOf(page()); }},
        {"waiting", [this] { m_splash->SetWaiting(true); },
         [] { return CUIWaiting_Static::Inst()->m_boxMask.lock().get(); }},
    };
    for (const Shape& screen : shapes) {
        Screen::SetSize(screen.width, screen.height);
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.name + " on " + std::to_string(screen.width) + "x" + std::to_string(screen.height) + " at " +
                         std::to_string(screen.margin.x) + "," + std::to_string(screen.margin.y));
            s.show();
            Frames(2, 0.1);
            const ui::UIBoxCollider* blocker = s.blocker();
            // This must stop the test: a null blocker would equal the null collider of a press
            // that hits nothing.
            ASSERT_NE(blocker, nullptr);
            EXPECT_EQ(ui::UIInput::Press(screen.margin).collider, blocker);
            EXPECT_EQ(m_underlayClicks, 0);

            ui::Frame frame;
            ui::PictureRenderer().Render(frame);
            // Frame rows count from the top and screen points from the bottom, so y is flipped:
            // 2392 on a 2400-pixel height reads row 7.
            const platform::Color pixel =
                frame.At(static_cast<int>(screen.margin.x), frame.height - 1 - static_cast<int>(screen.margin.y));
            EXPECT_LT(pixel.r, 0.6f) << "dimmed";

            // Everything is closed whichever row ran, so the dialog and the page must both exist
            // even when only the waiting indicator was shown.
            dialog()->OnClick_MsgCancel();
            dialog()->SetVisible(false);
            page()->SetVisible(false);
            CUIWaiting_Static::Inst()->SetVisible(false);
        }
    }
}

}  // namespace

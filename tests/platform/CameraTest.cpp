/*
 * Tests how a camera maps between world and screen, how the main camera is chosen and where the
 * pixel size comes from. The projection tests build one camera with MakeCamera and move it with
 * Place for each row of a table, so the numbers can be checked by hand. Screen is shared by the
 * whole program, so the fixture saves its size on construction and restores it in TearDown.
 */
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/Camera.h"
#include "platform/Screen.h"

namespace platform::test {
namespace {

// The screen's size is put back afterwards.
class CameraTest : public PlayerTest {
protected:
    void TearDown() override {
        Screen::SetSize(m_nWidth, m_nHeight);
        PlayerTest::TearDown();
    }

    // 200x100 pixels, a 90-degree field of view, an orthographic half height of 10.
    static Camera* MakeCamera() {
        auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
        // A size of its own makes the camera independent of the Screen. The aspect of 2 gives an
        // orthographic half width of 20.
        camera->SetPixelSize(200, 100);
        camera->SetFieldOfView(90);
        camera->SetOrthographicSize(10);
        return camera;
    }
    // Sets position, rotation and projection every time, so nothing carries over from the previous
    // case on the shared camera.
    static void Place(Camera& camera, Vector3 position, Quaternion rotation, bool orthographic) {
        camera.GetTransform()->SetPosition(position);
        camera.GetTransform()->SetRotation(rotation);
        camera.SetOrthographic(orthographic);
    }

private:
    // Initialised when the fixture is constructed, before the test body can change the size.
    int m_nWidth = Screen::width();
    int m_nHeight = Screen::height();
};

TEST_F(CameraTest, WorldToScreenPointProjectsFromTheTransform) {
    struct Case {
        const char* name;
        Vector3 cameraPosition;
        Quaternion cameraRotation;
        bool orthographic;
        Vector3 world;
        Vector3 expected;
    };
    // 200x100 pixels; a 90-degree field of view sees +-depth up and +-2*depth across.
    const Case cases[] = {
        {"centre", {}, Quaternion::Identity(), false, {0, 0, 10}, {100, 50, 10}},
        {"right edge half way", {}, Quaternion::Identity(), false, {10, 0, 10}, {150, 50, 10}},
        {"top edge", {}, Quaternion::Identity(), false, {0, 10, 10}, {100, 100, 10}},
        {"bottom-left corner is the origin", {}, Quaternion::Identity(), false, {-20, -10, 10}, {0, 0, 10}},
        {"camera moved back", {0, 0, -10}, Quaternion::Identity(), false, {0, 0, 0}, {100, 50, 10}},
        {"camera turned right", {}, Quaternion::Euler(0, 90, 0), false, {10, 0, 0}, {100, 50, 10}},
        {"behind the camera has negative z", {}, Quaternion::Identity(), false, {0, 0, -5}, {100, 50, -5}},
        {"orthographic ignores depth", {}, Quaternion::Identity(), true, {5, 0, 30}, {125, 50, 30}},
    };
    Camera* camera = MakeCamera();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place(*camera, c.cameraPosition, c.cameraRotation, c.orthographic);
        // At depth 10 the view reaches 20 units to the side, so x = 10 lands at 100 + 100 * 10 /
        // 20 = 150. Orthographic x = 5 gives 125 at any depth. The turned camera looks along +X,
        // which puts (10, 0, 0) straight ahead.
        const Vector3 screen = camera->WorldToScreenPoint(c.world);
        EXPECT_NEAR(screen.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(screen.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(screen.z, c.expected.z, 1e-3f);
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    GameObject::Create("Untagged")->AddComponent<Camera>();
    // An enabled camera without the tag does not count.
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject* tagged = GameObject::Create("Main");
    tagged->SetTag("MainCamera");
    auto* camera = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), camera);
    // Disabling must take effect on the next call, so an earlier answer may not simply be kept.
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, ScreenToWorldPointUndoesWorldToScreenPoint) {
    struct Case {
        const char* name;
        Vector3 cameraPosition;
        Quaternion cameraRotation;
        bool orthographic;
        Vector3 screen;
        Vector3 world;
    };
    // 200x100 pixels; orthographic half height 10 (half width 20); a
    // 90-degree field of view sees +-depth up and +-2*depth across.
    const Case cases[] = {
        {"orthographic centre", {}, Quaternion::Identity(), true, {100, 50, 0}, {0, 0, 0}},
        {"orthographic top right", {}, Quaternion::Identity(), true, {200, 100, 0}, {20, 10, 0}},
        {"orthographic bottom left", {}, Quaternion::Identity(), true, {0, 0, 0}, {-20, -10, 0}},
        {"orthographic depth is the distance ahead", {}, Quaternion::Identity(), true, {150, 50, 5}, {10, 0, 5}},
        {"orthographic camera moved", {3, 4, -10}, Quaternion::Identity(), true, {100, 50, 10}, {3, 4, 0}},
        {"orthographic camera turned right", {}, Quaternion::Euler(0, 90, 0), true, {150, 50, 2}, {2, 0, -10}},
        {"perspective right edge", {}, Quaternion::Identity(), false, {200, 50, 10}, {20, 0, 10}},
        {"perspective top half way", {}, Quaternion::Identity(), false, {100, 75, 10}, {0, 5, 10}},
        {"perspective camera moved back", {0, 0, -10}, Quaternion::Identity(), false, {100, 50, 10}, {0, 0, 0}},
    };
    Camera* camera = MakeCamera();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place(*camera, c.cameraPosition, c.cameraRotation, c.orthographic);
        // The z of the screen point is the distance ahead of the camera. Pixel 75 is half way from
        // centre to top, so at depth 10 it gives y = 5. With the camera turned right, its right
        // side points along -Z: pixel 150 and depth 2 give (2, 0, -10).
        const Vector3 world = camera->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(world.x, c.world.x, 1e-3f);
        EXPECT_NEAR(world.y, c.world.y, 1e-3f);
        EXPECT_NEAR(world.z, c.world.z, 1e-3f);
        // The table checks one direction alone; going back checks that both methods agree, depth
        // included.
        const Vector3 back = camera->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-3f);
        EXPECT_NEAR(back.z, c.screen.z, 1e-3f);
    }
}

TEST_F(CameraTest, PixelRectIsTheScreenUntilASizeIsSet) {
    // Made without MakeCamera, which would set a pixel size and hide the fallback to the Screen.
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(camera->pixelRect(), (Rect{0, 0, 1080, 1920}));
    // The second resize shows that the size is looked up on each call, not copied when the camera
    // is created.
    Screen::SetSize(2400, 1080);
    EXPECT_EQ(camera->pixelRect(), (Rect{0, 0, 2400, 1080}));
    EXPECT_FLOAT_EQ(camera->Aspect(), 2400.f / 1080.f);

    // From here on the camera's own size wins, and the Screen change that follows must leave it
    // alone.
    camera->SetPixelSize(256, 128);
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(camera->pixelRect(), (Rect{0, 0, 256, 128}));
}

}  // namespace
}  // namespace platform::test

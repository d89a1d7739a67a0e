#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/Camera.h"

namespace platform::test {
namespace {

class CameraTest : public PlayerTest {};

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
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->SetPixelSize(200, 100);
    camera->SetFieldOfView(90);
    camera->SetOrthographicSize(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera->GetTransform()->SetPosition(c.cameraPosition);
        camera->GetTransform()->SetRotation(c.cameraRotation);
        camera->SetOrthographic(c.orthographic);
        const Vector3 screen = camera->WorldToScreenPoint(c.world);
        EXPECT_NEAR(screen.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(screen.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(screen.z, c.expected.z, 1e-3f);
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    GameObject::Create("Untagged")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject* tagged = GameObject::Create("Main");
    tagged->SetTag("MainCamera");
    auto* camera = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace platform::test

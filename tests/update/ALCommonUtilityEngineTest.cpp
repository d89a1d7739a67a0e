// ALCommonUtility helpers that read engine objects: scenes, layers, cameras.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/LayerMask.h"
#include "platform/Scene.h"
#include "support/ConsoleCapture.h"
#include "update/ALCommonUtility.h"

namespace {

using platform::GameObject;
using platform::Vector3;

// Each test gets its own console capture, which starts before the test body, so a test can compare
// the complete list of errors it caused.
class ALCommonUtilityEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The layer name is set through a static call and belongs to no scene object, so it is
        // cleared separately from the scene.
        platform::LayerMask::SetLayerName(8, "");
        platform::SceneManager::Reset();
    }

    // A 200 x 100 orthographic camera at the origin looking along +z that
    // sees x in -10..10 and y in -5..5.
    static platform::Camera* MakeCamera() {
        auto* camera = GameObject::Create("cam")->AddComponent<platform::Camera>();
        camera->SetOrthographic(true);
        // The size is half the visible height: 100 pixels show 10 units, which makes 10 pixels per
        // unit and 20 units across the 200 pixels.
        camera->SetOrthographicSize(5.f);
        camera->SetPixelSize(200, 100);
        return camera;
    }

    static GameObject* At(Vector3 position) {
        GameObject* object = GameObject::Create();
        object->GetTransform()->SetPosition(position);
        return object;
    }

    std::vector<std::string> Errors() const { return m_console.Texts(platform::LogType::Error); }

private:
    testsupport::ConsoleCapture m_console;
};

}  // namespace

TEST_F(ALCommonUtilityEngineTest, GetPosByFaceOfAnObject) {
    GameObject* object = At({1, 0, 0});
    // The turn takes the forward direction from +z to -x, so 3 units ahead of x = 1 is x = -2.
    object->GetTransform()->SetRotation(platform::Quaternion::Euler(0, -90, 0));  // facing -x
    EXPECT_EQ(ALCommonUtility::GetPosByFace(object, 3.f), (Vector3{-2, 0, 0}));

    EXPECT_EQ(ALCommonUtility::GetPosByFace(nullptr, 3.f), Vector3::Zero());
    platform::Object::Destroy(object);
    // A destroyed object counts as null although the pointer still has its old value. Both calls
    // log the same line, hence the two equal entries below.
    EXPECT_EQ(ALCommonUtility::GetPosByFace(object, 3.f), Vector3::Zero());
    EXPECT_EQ(Errors(), std::vector<std::string>(2, "GetPosByFace obj == null"));
}

TEST_F(ALCommonUtilityEngineTest, GameObjectsWithLayerAreTheNamedRoots) {
    ASSERT_TRUE(platform::LayerMask::SetLayerName(8, "Hero"));
    GameObject* hero = GameObject::Create("hero");
    hero->SetLayer(8);
    GameObject* child = GameObject::Create("child");
    child->SetLayer(8);
    // The child is on the layer too, but it is left out of the result because it is no longer a
    // root.
    child->SetParent(hero);
    GameObject::Create("plain");
    EXPECT_EQ(ALCommonUtility::GetGameObjectsWithLayer("Hero"), std::vector<GameObject*>{hero});
    EXPECT_TRUE(ALCommonUtility::GetGameObjectsWithLayer("Water").empty());
}

TEST_F(ALCommonUtilityEngineTest, ScreenBoundsAreIncluded) {
    const platform::Camera* camera = MakeCamera();
    struct Row {
        Vector3 pos;
        bool inScreen;
    };
    // Points exactly on the edge count as seen. At x = 10.5 the point lies 5 pixels beyond the
    // right edge.
    const Row rows[] = {
        {{0, 0, 5}, true},    {{-10, -5, 5}, true},  {{10, 5, 5}, true},
        {{10.5f, 0, 5}, false}, {{0, -5.5f, 5}, false}, {{0, 0, -5}, false},  // behind the camera
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pos.x << "," << row.pos.y << "," << row.pos.z);
        EXPECT_EQ(ALCommonUtility::IsInSrcreenByObj(row.pos, camera), row.inScreen);
    }
    EXPECT_FALSE(ALCommonUtility::IsInSrcreenByObj({0, 0, 5}, nullptr));
}

TEST_F(ALCommonUtilityEngineTest, GameObjectsInScreen) {
    const platform::Camera* camera = MakeCamera();
    GameObject* seen = At({1, 1, 5});
    GameObject* outside = At({50, 0, 5});
    // The null entry is skipped silently: the error list at the end has no line for it.
    const std::vector<GameObject*> objs{seen, nullptr, outside};
    EXPECT_EQ(ALCommonUtility::GetGameObjectsInSceen(&objs, camera), std::vector<GameObject*>{seen});

    // A missing list or camera gives an empty optional and an error line, which a caller can tell
    // from a list with nothing in view.
    EXPECT_FALSE(ALCommonUtility::GetGameObjectsInSceen(nullptr, camera));
    EXPECT_FALSE(ALCommonUtility::GetGameObjectsInSceen(&objs, nullptr));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"_objs is null", "Main Camera is null"}));
}

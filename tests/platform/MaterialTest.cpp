/*
 * Checks materials as plain values and then as the slots of a renderer. The MaterialValues tests
 * need no player, while the MaterialTest ones use the player fixture because a Renderer lives on a
 * GameObject. The central rule is copy on first use: reading material() or materials() replaces
 * shared slots with instances the renderer owns, and changes to those do not reach the originals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Material.h"
#include "platform/PlayerFixture.h"
#include "platform/Renderer.h"

namespace platform {
namespace {

using MaterialTest = test::PlayerTest;

TEST(MaterialValues, QueueFollowsTheShaderTagUntilSet) {
    struct Case {
        const char* tag;
        int queue;
    };
    // No tag and an unknown tag both fall back to the Geometry queue, 2000.
    const Case cases[] = {{nullptr, 2000},      {"Background", 1000}, {"Geometry", 2000},
                          {"AlphaTest", 2450},  {"Transparent", 3000}, {"Overlay", 4000},
                          {"Unknown", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "(no tag)");
        Material material("m");
        if (c.tag) material.SetTag("Queue", c.tag);
        EXPECT_EQ(material.renderQueue(), c.queue);
        // An explicit queue wins over whatever the tag gave.
        material.SetRenderQueue(3105);
        EXPECT_EQ(material.renderQueue(), 3105);
    }
}

TEST(MaterialValues, TagsAndVectors) {
    Material material("fx");
    EXPECT_EQ(material.GetTag("RenderType"), "");
    material.SetTag("RenderType", "Transparent");
    EXPECT_EQ(material.GetTag("RenderType"), "Transparent");

    EXPECT_FALSE(material.HasVector("_Area2"));
    // An unset vector reads as zero, so HasVector is what tells it from one set to zero.
    EXPECT_EQ(material.GetVector("_Area2"), Vector4::Zero());
    material.SetVector("_Area2", {-1.f, -2.f, 3.f, 4.f});
    EXPECT_TRUE(material.HasVector("_Area2"));
    EXPECT_EQ(material.GetVector("_Area2"), (Vector4{-1.f, -2.f, 3.f, 4.f}));
    // Only the last component differs, which shows that equality looks at all four.
    EXPECT_FALSE(material.GetVector("_Area2") == (Vector4{-1.f, -2.f, 3.f, 4.5f}));
}

TEST(MaterialValues, CloneCopiesEverythingUnderAnInstanceName) {
    Material material("fx");
    material.SetTag("Queue", "Transparent");
    material.SetRenderQueue(3002);
    material.SetVector("_Area2", {1.f, 2.f, 3.f, 4.f});
    material.SetColor({0.5f, 0.25f, 1.f, 1.f});
    material.SetMainTexture(std::make_shared<Texture2D>(2, 2));

    const std::shared_ptr<Material> copy = material.Clone();
    EXPECT_EQ(copy->name(), "fx (Instance)");
    EXPECT_EQ(copy->GetTag("Queue"), "Transparent");
    EXPECT_EQ(copy->renderQueue(), 3002);
    EXPECT_EQ(copy->GetVector("_Area2"), (Vector4{1.f, 2.f, 3.f, 4.f}));
    EXPECT_EQ(copy->color(), (Color{0.5f, 0.25f, 1.f, 1.f}));
    // The texture is shared, not duplicated: both materials hold the same pointer.
    EXPECT_EQ(copy->mainTexture(), material.mainTexture());

    // The copy's queue is its own, so the source keeps 3002.
    copy->SetRenderQueue(3100);
    EXPECT_EQ(material.renderQueue(), 3002);
}

TEST_F(MaterialTest, RendererMakesItsOwnCopiesOnFirstUseOnly) {
    auto first = std::make_shared<Material>("a");
    auto second = std::make_shared<Material>("b");
    Renderer* renderer = GameObject::Create("fx")->AddComponent<Renderer>();
    renderer->SetSharedMaterials({first, second});
    // The single-material accessors work on slot 0.
    EXPECT_EQ(renderer->sharedMaterial(), first);

    const std::shared_ptr<Material> own = renderer->material();
    ASSERT_NE(own, first);
    EXPECT_EQ(own->name(), "a (Instance)");
    EXPECT_EQ(renderer->material(), own);  // no second copy
    EXPECT_EQ(renderer->sharedMaterial(), own);  // the copy takes the slot, as in the engine

    // Copies only the slots that are still shared. Slot 0 already holds an instance and is kept,
    // so just "b" is copied now.
    const Renderer::Materials all = renderer->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], own);
    EXPECT_EQ(all[1]->name(), "b (Instance)");
    EXPECT_EQ(renderer->materials(), all);

    own->SetRenderQueue(3500);
    // 2000 is the default queue, untouched by the change to the copy.
    EXPECT_EQ(first->renderQueue(), 2000);

    // A newly assigned shared material is copied again on the next use.
    renderer->SetSharedMaterial(first);
    EXPECT_EQ(renderer->sharedMaterial(), first);
    EXPECT_NE(renderer->material(), first);
    // SetSharedMaterial replaced slot 0 alone; the instance in slot 1 stays.
    EXPECT_EQ(renderer->sharedMaterials()[1], all[1]);
}

TEST_F(MaterialTest, RendererWithoutMaterialsHasNone) {
    Renderer* renderer = GameObject::Create("fx")->AddComponent<Renderer>();
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    // With no slots there is nothing to copy, and the accessor gives null.
    EXPECT_EQ(renderer->material(), nullptr);
    EXPECT_TRUE(renderer->materials().empty());

    auto material = std::make_shared<Material>("a");
    // Assigning to an empty list creates slot 0.
    renderer->SetSharedMaterial(material);
    ASSERT_EQ(renderer->sharedMaterials().size(), 1u);
    EXPECT_EQ(renderer->sharedMaterial(), material);
}

TEST_F(MaterialTest, RendererQuadFollowsItsTransform) {
    GameObject* object = GameObject::Create("fx");
    object->GetTransform()->SetPosition({10.f, 20.f, 0.f});
    object->GetTransform()->SetLocalScale({2.f, 3.f, 1.f});
    Renderer* renderer = object->AddComponent<Renderer>();
    renderer->center = {1.f, 1.f};
    renderer->size = {4.f, 2.f};
    // The quad is centre plus or minus half the size: x from -1 to 3, y from 0 to 2. Scaling by
    // (2, 3) gives -2 to 6 and 0 to 6, and the position moves that to 8 to 16 and 20 to 26.
    const auto corners = renderer->worldCorners();
    EXPECT_EQ(corners[0], (Vector3{8.f, 20.f, 0.f}));   // bottom-left
    EXPECT_EQ(corners[1], (Vector3{8.f, 26.f, 0.f}));   // top-left
    EXPECT_EQ(corners[2], (Vector3{16.f, 26.f, 0.f}));  // top-right
    EXPECT_EQ(corners[3], (Vector3{16.f, 20.f, 0.f}));  // bottom-right
}

}  // namespace
}  // namespace platform

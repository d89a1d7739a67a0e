/*
 * Exercises the pooling of prefab instances: spawning from a path, parking an instance in its
 * named pool, handing it out again, and unloading the template behind it. Instances belong to one
 * pool each, while the loaded template is shared by the pools that use its path, so it may go only
 * when none of them holds it. The managers are singletons that keep pools and templates between
 * calls; a test that runs several cases destroys them in between.
 */
#include "korrin/PrefabLoadManager.h"

#include <gtest/gtest.h>

#include <string>

#include "ResourcePoolFixture.h"
#include "korrin/EngineObjectPoolManager.h"
#include "korrin/ResourceLoadManager.h"

namespace korrintest {
namespace {

using Korrin::ObjectPool::EngineObjectPool;
using Korrin::ObjectPool::EngineObjectPoolManager;
using Korrin::ObjectPool::GameObjectPool;
using Korrin::ObjectPool::PrefabLoadManager;
using Korrin::ResourceLoad::ResourcePool;
using platform::GameObject;
using platform::LogType;

class PrefabLoadManagerTest : public ResourcePoolTest {
protected:
    // Whether the resource pool's template of the cube is still loaded.
    static bool CubeLoaded() {
        // Goes through two layers: the resource pool's entry for the path and the Prefab type,
        // then the asset load manager's list with that entry's array. It answers false if either
        // layer has dropped the template, so a path never loaded reads the same as one unloaded.
        const auto* entries = ResourcePool::Entries(kCube);
        if (!entries) return false;
        const auto entry = ResourcePool::GetTargetTypeData(*entries, &platform::AssetType::Of<platform::Prefab>());
        return entry && entry->singleAsset && ListLoaded(entry->singleAsset->hash());
    }
};

TEST_F(PrefabLoadManagerTest, SpawnDespawnAndSpawnAgainReuseTheInstance) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    GameObject* first = prefabs.Spawn(kCube);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name(), "Cube");
    ASSERT_TRUE(first->FindChild("Face"));
    EXPECT_TRUE(first->ActiveSelf());
    // A new instance stands at the scene root. Once it has been despawned its parent is the pool's
    // object, and spawning it again does not move it back.
    EXPECT_EQ(first->Parent(), nullptr);
    GameObject* second = prefabs.Spawn(kCube);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Name(), "Cube");

    // An empty name means the default pool; false asks for an existing pool without creating one.
    GameObjectPool* pool = prefabs.GetPool({}, false);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->PoolName(), "[DefaultGameObjectPool]");
    EXPECT_TRUE(prefabs.Despawn(first));
    // The second despawn must be refused: an instance waiting twice could be handed to two callers
    // at once.
    EXPECT_FALSE(prefabs.Despawn(first));
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(first->Parent(), pool->GetGameObject());
    EXPECT_TRUE(prefabs.Despawn(second));
    // The latest despawned comes back first, active again, where it waited.
    EXPECT_EQ(prefabs.Spawn(kCube), second);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_EQ(second->Parent(), pool->GetGameObject());
    // The last argument is the active state wanted, so the reused instance stays inactive here.
    EXPECT_EQ(prefabs.Spawn(kCube, {}, false), first);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(prefabs.SpawnFromGameObject(first)->Name(), "Cube");
}

// The pool name given to Despawn does not decide where the instance goes. It was spawned by A, so
// it waits under A and the next spawn from A returns it. An object that no pool spawned is
// refused.
TEST_F(PrefabLoadManagerTest, AnInstanceDespawnedUnderAnotherPoolNameGoesBackToItsPool) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    GameObject* fromA = prefabs.Spawn(kCube, "A");
    ASSERT_TRUE(fromA);
    EXPECT_TRUE(prefabs.Despawn(fromA, "B"));
    EXPECT_EQ(fromA->Parent(), prefabs.GetPool("A", false)->GetGameObject());
    EXPECT_EQ(prefabs.Spawn(kCube, "A"), fromA);
    EXPECT_FALSE(prefabs.Despawn(GameObject::Create("stranger")));
}

// The instance arrives through the callback some frames later, and the named pool must know it as
// its own, just as after a synchronous Spawn.
TEST_F(PrefabLoadManagerTest, AsynchronousSpawnsComeFromThePool) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    GameObject* spawned = nullptr;
    prefabs.SpawnAsync(kCube, [&spawned](GameObject* instance) { spawned = instance; }, "async");
    ASSERT_TRUE(RunUntil([&spawned] { return spawned != nullptr; }));
    EXPECT_EQ(spawned->Name(), "Cube");
    EXPECT_TRUE(prefabs.GetPool("async", false)->IsSpawnedFromThis(spawned));
}

TEST_F(PrefabLoadManagerTest, DestroyingTheLastInstanceUnloadsTheTemplateOnceNoPoolHoldsIt) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    GameObject* inA = prefabs.Spawn(kCube, "A");
    GameObject* inB = prefabs.Spawn(kCube, "B");
    ASSERT_TRUE(inA && inB);
    ASSERT_TRUE(CubeLoaded());

    // This was the only cube of pool A, so A drops the path as well, while the template stays
    // loaded.
    EXPECT_TRUE(prefabs.DestroySpawned(inA, "A", kCube, true));
    EXPECT_TRUE(inA->IsDestroyed());
    EXPECT_FALSE(prefabs.GetPool("A", false)->Contains(kCube));
    EXPECT_TRUE(CubeLoaded());  // pool B still holds it

    // An empty path is enough here: the instance itself leads to its entry in the pool.
    EXPECT_TRUE(prefabs.DestroySpawned(inB, "B", {}, true));
    EXPECT_FALSE(prefabs.GetPool("B", false)->Contains(kCube));
    EXPECT_FALSE(CubeLoaded());
    // An instance no pool knows.
    EXPECT_FALSE(prefabs.DestroySpawned(GameObject::Create("stranger"), "B", kCube, true));
    // The refusal is told by the result alone, without this warning in the log.
    EXPECT_FALSE(m_log.Has(LogType::Warning, "DestroySpawned FAILED : stranger"));
}

// The template is loaded directly through ResourceLoadManager, and the default pool exists but
// never spawned from it. The false result says that the pool had nothing to destroy; the template
// is unloaded all the same, so false does not mean that nothing happened.
TEST_F(PrefabLoadManagerTest, DestroyTargetInPoolOfAnUnregisteredPathStillUnloadsIt) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    ASSERT_TRUE(Korrin::ResourceLoad::ResourceLoadManager::Instance().Load<platform::Prefab>(kCube));
    ASSERT_TRUE(prefabs.GetPool({}, true));
    ASSERT_TRUE(CubeLoaded());
    EXPECT_FALSE(prefabs.DestroyTargetInPool(kCube, {}, true));
    EXPECT_FALSE(CubeLoaded());
}

// Pool B is the only difference between the cases: if it has spawned the cube too, the template
// outlives pool A, otherwise it goes with A.
TEST_F(PrefabLoadManagerTest, DestroyingAPoolKeepsATemplateAnotherPoolHolds) {
    struct Case {
        const char* name;
        bool shared;
    };
    for (const Case& c : {Case{"shared", true}, Case{"alone", false}}) {
        SCOPED_TRACE(c.name);
        PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
        // A weak reference lets the test see the instance die without keeping it alive.
        const std::weak_ptr<GameObject> inA = platform::WeakRef(prefabs.Spawn(kCube, "A"));
        if (c.shared) {
            ASSERT_TRUE(prefabs.Spawn(kCube, "B"));
        }
        prefabs.DestroyPool("A", true);
        EXPECT_FALSE(prefabs.GetPool("A", false));
        EXPECT_EQ(CubeLoaded(), c.shared);
        // The pool takes its instances with it at the end of the frame.
        Frames(1);
        EXPECT_TRUE(inA.expired());
        // Takes pool B of the shared case away, which would otherwise still hold the template in
        // the next one.
        Korrin::Common::Singletons::DestroyAll();
    }
}

// Pool "kept" has its instance out and "emptied" has its one back, so only the latter drops the
// path, and its waiting instance is destroyed with it. The template itself stays loaded because
// "kept" still uses it.
TEST_F(PrefabLoadManagerTest, CheckEmptySpawnedDropsTemplatesWithoutInstancesOut) {
    PrefabLoadManager& prefabs = PrefabLoadManager::Instance();
    GameObject* out = prefabs.Spawn(kCube, "kept");
    GameObject* back = prefabs.Spawn(kCube, "emptied");
    ASSERT_TRUE(prefabs.Despawn(back));
    prefabs.CheckEmptySpawned();
    EXPECT_TRUE(prefabs.GetPool("kept", false)->Contains(kCube));
    EXPECT_FALSE(prefabs.GetPool("emptied", false)->Contains(kCube));
    EXPECT_TRUE(back->IsDestroyed());
    EXPECT_FALSE(out->IsDestroyed());
    EXPECT_TRUE(CubeLoaded());
    EXPECT_TRUE(m_log.Has(LogType::Warning, "CheckEmptySpawned End. CostTime: "));
    EXPECT_TRUE(m_log.Has(LogType::Warning, " S Count:1"));
}

TEST_F(PrefabLoadManagerTest, PoolsAreNamedObjectsUnderThePoolManager) {
    EngineObjectPoolManager& manager = *EngineObjectPoolManager::Instance();
    EXPECT_EQ(manager.GetGameObject()->Name(), "[EngineObjectPoolManager]");
    // Without the create flag a missing pool is answered with null, and the lookup leaves no pool
    // behind.
    EXPECT_FALSE(manager.GetObjectPool<EngineObjectPool>({}, false));
    EngineObjectPool* pool = manager.GetObjectPool<EngineObjectPool>({}, true);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->PoolName(), "[DefaultPool]");
    EXPECT_EQ(pool->GetGameObject()->Name(), "[DefaultPool]");
    EXPECT_EQ(pool->GetGameObject()->Parent(), manager.GetGameObject());
    EXPECT_EQ(manager.GetObjectPool<EngineObjectPool>("", false), pool);
    // A pool keeps its first name; the later one is ignored, so the manager can still find the
    // pool under the name it was created with.
    pool->PoolName("renamed");
    EXPECT_EQ(pool->PoolName(), "[DefaultPool]");
    // Destroying needs the full default name. The pool is marked and out of the lookup as soon as
    // the call returns, before any frame runs.
    manager.DestroyPool("[DefaultPool]");
    EXPECT_TRUE(pool->destroied());
    EXPECT_FALSE(manager.GetObjectPool<EngineObjectPool>({}, false));
}

}  // namespace
}  // namespace korrintest

/*
 * Checks the loading of assets by path, the cache in front of it and the ways to unload. A request
 * is first looked up in ResourcePool by path and type; only a miss goes on to the asset load
 * manager, where it completes an asset list. CountManagerCalls counts those completions, so an
 * unchanged counter proves a cache hit. Unloading works on the same lists, which ListLoaded finds
 * by the hash of their asset array. Tests with several cases destroy the singletons after each, so
 * that the next one starts with an empty cache.
 */
#include "korrin/ResourceLoadManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>

#include "ResourcePoolFixture.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Sprite.h"
#include "platform/SpriteAtlasManager.h"
#include "platform/TextAsset.h"

namespace korrintest {
namespace {

using Korrin::ResourceLoad::ResourceLoadManager;
using Korrin::ResourceLoad::ResourcePool;
using Korrin::ResourceLoad::ResourceRequest;
using platform::Asset;
using platform::TextAsset;

using ResourceLoadManagerTest = ResourcePoolTest;

// An empty component, needed only because routines are started on one.
struct RoutineHost : platform::Component {};

// Waits on `request`, then notes what it answered.
platform::Routine Await(std::shared_ptr<ResourceRequest> request, std::shared_ptr<Asset>& answered, bool& resumed) {
    // The routine continues once the request stops waiting. It holds its own reference to the
    // request, but the two results are references and must outlive the routine.
    co_yield std::static_pointer_cast<platform::IEnumerator>(request);
    answered = request->asset();
    resumed = true;
}

// The asset list's array behind the entry of `path` and `type`.
std::int32_t SingleArrayHash(const std::string& path, const platform::AssetType* type) {
    // The path must have been loaded with this very type by a single load before; neither lookup
    // is checked for null.
    return ResourcePool::GetTargetTypeData(*ResourcePool::Entries(path), type)->singleAsset->hash();
}

TEST_F(ResourceLoadManagerTest, ASecondRequestForALiveAssetIsAnsweredFromTheCache) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const std::shared_ptr<TextAsset> item = loads.Load<TextAsset>(kItem);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "item");
    // Installed after the first load, so that load is not counted. The reference stays live, and
    // later checks read the current count through it.
    int& managerCalls = CountManagerCalls();

    EXPECT_EQ(loads.Load<TextAsset>(kItem), item);
    std::shared_ptr<TextAsset> byCallback;
    // On a hit the callback runs inside the call, so the result can be checked without running a
    // frame.
    loads.LoadAsync<TextAsset>(kItem, [&byCallback](const std::shared_ptr<TextAsset>& asset) { byCallback = asset; });
    EXPECT_EQ(byCallback, item);
    const auto request = loads.LoadAsync<TextAsset>(kItem);
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->keepWaiting());
    EXPECT_EQ(request->asset(), item);
    EXPECT_EQ(managerCalls, 0);

    // A request for another type of the same path is no hit.
    EXPECT_TRUE(loads.Load(kItem));
    EXPECT_EQ(managerCalls, 1);
}

// The test still holds the asset, so the cached pointer is not null after the destruction. The
// cache has to ask whether the object is alive and load again if it is not.
TEST_F(ResourceLoadManagerTest, ADestroyedAssetIsACacheMiss) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const std::shared_ptr<TextAsset> item = loads.Load<TextAsset>(kItem);
    ASSERT_TRUE(item);
    int& managerCalls = CountManagerCalls();
    item->DestroyNow();
    loads.Load<TextAsset>(kItem);
    EXPECT_EQ(managerCalls, 1);
}

TEST_F(ResourceLoadManagerTest, AnAwaitableRequestIsAwaitedFromARoutine) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const auto request = loads.LoadAsync<TextAsset>(kSkill);
    // Nothing is cached for this path yet, so unlike the request for a cached asset this one
    // starts out waiting.
    EXPECT_TRUE(request->keepWaiting());
    EXPECT_FALSE(request->isDone());
    std::shared_ptr<Asset> answered;
    bool resumed = false;
    platform::GameObject::Create("host")->AddComponent<RoutineHost>()->StartCoroutine(
        Await(request, answered, resumed));
    // Starting the routine runs it only up to its wait; the answer comes in a later frame.
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(RunUntil([&resumed] { return resumed; }));
    ASSERT_TRUE(answered);
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(answered)->text(), "skill");
    // The completed list filled the cache.
    int& managerCalls = CountManagerCalls();
    EXPECT_EQ(loads.Load<TextAsset>(kSkill), answered);
    EXPECT_EQ(managerCalls, 0);
}

// A single load keeps one asset of the folder and cannot tell that there are two, so it cannot
// answer a load-all. The counter goes to 1 for the first LoadAll and stays there for the repeated
// one, the asynchronous one and the single load after it.
TEST_F(ResourceLoadManagerTest, LoadAllIsAnsweredByTheLoadAllCacheOnly) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const platform::AssetType* text = &platform::AssetType::Of<TextAsset>();
    // A folder is a valid path too. This one holds Item.txt and Skill.txt, and Load answers with
    // one of them.
    const auto first = loads.Load(kTables, text);
    ASSERT_TRUE(first);
    int& managerCalls = CountManagerCalls();
    // The first-only cache does not answer a load-all.
    const auto all = loads.LoadAll(kTables, text);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->Length(), 2u);
    EXPECT_EQ(all->elementType(), text);
    EXPECT_EQ(managerCalls, 1);
    // The load-all result answers both now.
    const std::vector<std::shared_ptr<TextAsset>> again = loads.LoadAll<TextAsset>(kTables);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], all->items[0]);
    EXPECT_EQ(again[1], all->items[1]);
    std::shared_ptr<Korrin::AssetLoad::AssetArray> byCallback;
    loads.LoadAllAsync(kTables, text, [&byCallback](const auto& assets) { byCallback = assets; });
    ASSERT_TRUE(byCallback);
    EXPECT_EQ(byCallback->Length(), 2u);
    EXPECT_EQ(loads.Load(kTables, text), first);
    EXPECT_EQ(managerCalls, 1);
}

TEST_F(ResourceLoadManagerTest, UnloadingByObjectReleasesTheListOnceNoAssetIsLeft) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const platform::AssetType* text = &platform::AssetType::Of<TextAsset>();
    const auto all = loads.LoadAll(kTables, text);
    ASSERT_EQ(all->Length(), 2u);
    const auto entry = ResourcePool::GetTargetTypeData(*ResourcePool::Entries(kTables), text);
    // Read before the unloads, because the hash is the only way to ask for the list later.
    const std::int32_t listHash = entry->allAssets->hash();
    ASSERT_TRUE(ListLoaded(listHash));

    // One of the two assets is released: the entry is marked incomplete, but the list stays
    // because the other asset still needs it.
    loads.UnloadAsset(all->items[0]);
    EXPECT_TRUE(entry->anyUnloaded);
    EXPECT_TRUE(ListLoaded(listHash));
    // An object the pool never loaded does nothing.
    loads.UnloadAsset(std::static_pointer_cast<Asset>(loads.Load<TextAsset>(kItem)), &platform::AssetType::Object());
    int& managerCalls = CountManagerCalls();
    loads.LoadAll(kTables, text);
    EXPECT_EQ(managerCalls, 1);  // the unloaded asset made the load-all miss

    // The miss loaded the folder again, so the entry is looked up anew; the earlier hash belongs
    // to the old list.
    const auto reloaded = ResourcePool::GetTargetTypeData(*ResourcePool::Entries(kTables), text);
    const std::int32_t reloadedHash = reloaded->allAssets->hash();
    // Copied, since the list and its array go away with the last unload while the items are still
    // needed as arguments.
    const std::vector<std::shared_ptr<Asset>> items = Manager::Instance()->assetLoaderHashDict().at(reloadedHash)->Assets->items;
    loads.UnloadAsset(items[0], text);
    EXPECT_TRUE(ListLoaded(reloadedHash));
    loads.UnloadAsset(items[1], text);
    EXPECT_FALSE(ListLoaded(reloadedHash));
}

// The cache entry belongs to the text type. Unloading by Object matches only entries of exactly
// that type and leaves it alone; with inherit, entries of derived types match as well, and the
// text is released.
TEST_F(ResourceLoadManagerTest, UnloadingByPathFollowsTheTypeAndInherit) {
    struct Case {
        const char* name;
        const platform::AssetType* unloadType;
        bool inherit;
        bool textUnloaded;
    };
    const platform::AssetType* text = &platform::AssetType::Of<TextAsset>();
    const platform::AssetType* object = &platform::AssetType::Object();
    for (const Case& c : {Case{"the exact type", text, false, true}, Case{"a base type", object, false, false},
                          Case{"a base type with inherit", object, true, true}}) {
        SCOPED_TRACE(c.name);
        ResourceLoadManager& loads = ResourceLoadManager::Instance();
        ASSERT_TRUE(loads.Load(kItem, text));
        // Taken before the unload, after which the path may have no entry left to read it from.
        const std::int32_t hash = SingleArrayHash(kItem, text);
        loads.UnloadAsset(kItem, c.unloadType, c.inherit);
        EXPECT_EQ(ListLoaded(hash), !c.textUnloaded);
        Korrin::Common::Singletons::DestroyAll();
    }
}

// The two paths share a bundle but have a list each, and both lists must be gone after the one
// call.
TEST_F(ResourceLoadManagerTest, UnloadAllAssetsReleasesEveryList) {
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const platform::AssetType* text = &platform::AssetType::Of<TextAsset>();
    ASSERT_TRUE(loads.Load(kItem, text));
    ASSERT_TRUE(loads.Load(kSkill, text));
    const std::int32_t item = SingleArrayHash(kItem, text), skill = SingleArrayHash(kSkill, text);
    loads.UnloadAllAssets();
    EXPECT_FALSE(ListLoaded(item));
    EXPECT_FALSE(ListLoaded(skill));
}

// One of two assets of a bundle released by object and dropped: the
// manager's unload cycle (its delays on the manual clock) runs the
// engine-wide unload, which takes that asset, and its report drops the
// path's entries; the other asset, still loaded and held, keeps its own.
TEST_F(ResourceLoadManagerTest, TheUnloadCycleDropsEntriesWhoseAssetsAreGone) {
    // Any released asset is enough to start the engine-wide unload.
    Manager::Instance()->minUnloadAssetCounter = -1;
    ResourceLoadManager& loads = ResourceLoadManager::Instance();
    const platform::AssetType* text = &platform::AssetType::Of<TextAsset>();
    std::shared_ptr<TextAsset> item = loads.Load<TextAsset>(kItem);
    const std::shared_ptr<TextAsset> skill = loads.Load<TextAsset>(kSkill);
    ASSERT_TRUE(item && skill);
    std::unordered_set<std::string> reported;
    const auto handle =
        Manager::onResourcesUnloaded().Add([&reported](const auto& paths) { reported.insert(paths.begin(), paths.end()); });
    // Both steps are needed: the release lets the manager start its cycle, and dropping the
    // reference below lets the engine-wide unload take the asset.
    loads.UnloadAsset(item);
    item.reset();
    ASSERT_TRUE(RunUntil([&reported] { return !reported.empty(); }, 1.0));
    // The event is static while the handler refers to a local set, so the handler must be gone
    // before the test returns.
    Manager::onResourcesUnloaded().Remove(handle);
    // Exactly one path is reported: the skill asset comes from the same bundle but was not
    // released.
    EXPECT_EQ(reported, std::unordered_set<std::string>{kItem});
    EXPECT_EQ(ResourcePool::Entries(kItem), nullptr);
    ASSERT_NE(ResourcePool::Entries(kSkill), nullptr);
    EXPECT_EQ(ResourcePool::GetTargetTypeData(*ResourcePool::Entries(kSkill), text)->GetObject(), skill);
}

TEST_F(ResourceLoadManagerTest, TheEnginesAtlasRequestIsAnswered) {
    struct Case {
        const char* name;
        bool immediate;
    };
    for (const Case& c : {Case{"at once", true}, Case{"asynchronously", false}}) {
        SCOPED_TRACE(c.name);
        // Creating the manager is enough to connect it to the engine's atlas requests, so this
        // must come before the request.
        ResourceLoadManager::Instance();
        ResourceLoadManager::atlasLoadImmediate = c.immediate;
        std::shared_ptr<platform::SpriteAtlas> answered;
        bool called = false;
        platform::SpriteAtlasManager::RequestAtlas("icons", [&](const std::shared_ptr<platform::SpriteAtlas>& atlas) {
            answered = atlas;
            called = true;
        });
        // In immediate mode the answer arrives inside RequestAtlas; otherwise it must not, and
        // comes only after some frames.
        EXPECT_EQ(called, c.immediate);
        ASSERT_TRUE(RunUntil([&called] { return called; }));
        ASSERT_TRUE(answered);
        // Finding the sprite shows that the atlas was really read from the bundle and not just
        // created under its name.
        ASSERT_TRUE(answered->GetSprite("star"));
        EXPECT_EQ(platform::SpriteAtlasManager::Bound("icons"), answered);
        // The flag is static and is not reset with the singletons, so it is set back for whatever
        // runs next.
        ResourceLoadManager::atlasLoadImmediate = true;
        // Forgets the bound atlas, so that the next case cannot be answered with this one.
        platform::SpriteAtlasManager::Clear();
        answered.reset();
        Korrin::Common::Singletons::DestroyAll();
    }
}

}  // namespace
}  // namespace korrintest

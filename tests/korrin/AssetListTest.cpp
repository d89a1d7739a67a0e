/*
 * Checks how an asset list gathers the results of its loaders, in first-only and load-all form,
 * and what unloading it leaves behind. Each test has the manager build a list from a path of the
 * fixture's project, then reads the list's loaders, asset array and done flag. In the local modes
 * used here a synchronous request is done on return, while an asynchronous one finishes as frames
 * run. The coroutine root, the change event and the record of unloaded assets are process-wide, so
 * tests compare with a count taken beforehand or remove their handler.
 */
#include "korrin/AssetList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetLoadFixture.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetList;
using Korrin::AssetLoad::AssetLoader;
using Korrin::AssetLoad::LoadState;
using Korrin::AssetLoad::LoadThreadMode;
using Korrin::Common::CoroutineRoot;

// An absent array gives an empty result, so a failed load shows up as a failed comparison instead
// of a null access. The order of the items is kept.
std::vector<std::string> Names(const std::shared_ptr<AssetArray>& assets) {
    std::vector<std::string> names;
    if (assets) {
        for (const auto& asset : assets->items) names.push_back(asset->Name());
    }
    return names;
}

using AssetListTest = AssetLoadTest;

// The folder holds a text file and two images, and a texture is asked for. The text file ends in
// Error and moves the list on, the first image satisfies it, and the last loader stays untouched
// in Ready.
TEST_F(AssetListTest, AFirstOnlyListStopsAtTheFirstCandidateThatYields) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Mixed", Type("Texture2D"));
    ASSERT_TRUE(list->isDone());
    const auto& loaders = *list->loaders();
    ASSERT_EQ(loaders.size(), 3u);
    EXPECT_EQ(loaders[0]->assetName, "a_note.txt");
    EXPECT_EQ(loaders[0]->loadState, LoadState::Error);
    EXPECT_EQ(loaders[1]->loadState, LoadState::Loaded);
    EXPECT_EQ(loaders[2]->loadState, LoadState::Ready);  // never asked
    EXPECT_EQ(Names(list->Assets), (std::vector<std::string>{"assets/res/mixed/b_icon.png"}));
}

TEST_F(AssetListTest, AnAllListWhoseLoadersAreDoneCompletesInsideLoadRequest) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto first = manager.LoadAllAssetList("Assets/Res/Tables", Type("TextAsset"));
    ASSERT_EQ(first->loaders()->size(), 2u);

    // Built by hand because the manager would return the list it already has for this path and
    // type. The new list gets loaders that have finished, so it has nothing to wait for.
    const auto list = std::make_shared<AssetList>("Assets/Res/Tables", Type("TextAsset"), LoadThreadMode::Asynchronous, true);
    for (const auto& loader : *first->loaders()) list->AddLoader(loader);
    // Taken just before the request: an unchanged count afterwards shows that no waiting coroutine
    // was started.
    const std::size_t routines = CoroutineRoot::Instance()->Count();
    list->LoadRequest(LoadThreadMode::Asynchronous, 0);
    EXPECT_TRUE(list->isDone());
    EXPECT_EQ(CoroutineRoot::Instance()->Count(), routines);
    EXPECT_EQ(Names(list->Assets),
              (std::vector<std::string>{"assets/res/tables/item.txt", "assets/res/tables/skill.txt"}));
}

// The manager finds a list by the hash code of its asset array, so a replaced array must also move
// that entry. Keeping the array while the count is unchanged keeps hash codes held by callers
// valid.
TEST_F(AssetListTest, TheArrayObjectStaysWhileTheCountStays) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    std::vector<std::pair<AssetList*, std::shared_ptr<AssetArray>>> changes;
    const auto handle = AssetList::assetChanged().Add(
        [&changes](AssetList& list, const std::shared_ptr<AssetArray>& from) { changes.emplace_back(&list, from); });

    const auto list = manager.LoadAssetList("Assets/Res/Tables", Type("TextAsset"));
    const auto one = list->Assets;
    ASSERT_EQ(Names(one).size(), 1u);
    ASSERT_EQ(changes.size(), 1u);
    // The first array replaces nothing, so the old value in the report is null.
    EXPECT_EQ(changes[0].second, nullptr);
    EXPECT_EQ(manager.assetLoaderHashDict().at(one->GetHashCode()), list);

    // Another count: a new array, reported with the old one.
    manager.LoadAllAssets("Assets/Res/Tables", Type("TextAsset"));
    // The load-all request widened the same list from one asset to two, so its array was replaced.
    const auto two = list->Assets;
    ASSERT_EQ(Names(two).size(), 2u);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].second, one);
    // The old hash code no longer leads to the list; unloading has to use that of the current
    // array.
    EXPECT_EQ(manager.assetLoaderHashDict().count(one->GetHashCode()), 0u);
    EXPECT_EQ(manager.assetLoaderHashDict().at(two->GetHashCode()), list);

    // The same count again: the same array, nothing reported.
    list->ResetLoadingCommand();
    list->LoadRequest(LoadThreadMode::Synchronous, 0);
    EXPECT_TRUE(list->isDone());
    // Two assets before and two after, so callers that hold the array still share it with the
    // list.
    EXPECT_EQ(list->Assets, two);
    EXPECT_EQ(changes.size(), 2u);
    // The event outlives this test and the handler refers to a local vector, so it has to be
    // removed before that vector goes.
    AssetList::assetChanged().Remove(handle);
}

// The synchronous request must finish the pending list itself, call the waiting callback before it
// returns, and leave nothing that calls it again later. This is checked for bundles and for
// resources.
TEST_F(AssetListTest, AnAsynchronousListAskedSynchronouslyIsDoneOnReturn) {
    struct Case {
        const char* name;
        Mode mode;
        std::string path;
    };
    for (const Case& c : {Case{"bundles", Mode::AssetBundle_StreamingAssets, "Assets/Res/Tables/Item.txt"},
                          Case{"resources", Mode::Resources, "Korrin/Fixture/Item.txt"}}) {
        SCOPED_TRACE(c.name);
        testsupport::WriteText(m_tmp / "Data/Resources/Korrin/Fixture/Item.txt", "item");
        Manager& manager = Start(c.mode);
        int calls = 0;
        std::shared_ptr<AssetArray> given;
        const auto list = manager.LoadAssetsAsync(c.path, Type("TextAsset"), true,
                                                  [&](const std::shared_ptr<AssetArray>& assets) {
                                                      ++calls;
                                                      given = assets;
                                                  });
        // Makes sure the list is still pending; otherwise the synchronous request would have
        // nothing to finish.
        ASSERT_FALSE(list->isDone());
        const auto assets = manager.LoadAssets(c.path, Type("TextAsset"));
        EXPECT_TRUE(list->isDone());
        ASSERT_TRUE(assets);
        EXPECT_EQ(assets, list->Assets);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(given, assets);
        // Lets work begun by the asynchronous request run out, which must not report the list a
        // second time.
        WaitForAssetWorkers();
        EXPECT_EQ(calls, 1);
        // The next case needs a manager started in its own mode, so the current one and its
        // bundles are dropped. The manager reference is invalid from here on.
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }
}

// The second request joins the pending list and adds its callback to it. Completion uses up both,
// so a later request on the finished list calls neither.
TEST_F(AssetListTest, CompletionCallbacksRunOnceEach) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    int first = 0, second = 0;
    const auto list = manager.LoadAllAssetsAsync("Assets/Res/Tables", Type("TextAsset"), true,
                                                 [&first](const std::shared_ptr<AssetArray>&) { ++first; });
    manager.LoadAllAssetsAsync("Assets/Res/Tables", Type("TextAsset"), true,
                               [&second](const std::shared_ptr<AssetArray>&) { ++second; });
    // Neither callback may run inside the asynchronous calls.
    EXPECT_EQ(first + second, 0);
    ASSERT_TRUE(RunUntil([&] { return list->isDone(); }));
    EXPECT_EQ(Names(list->Assets).size(), 2u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    manager.LoadAllAssets("Assets/Res/Tables", Type("TextAsset"));
    Frames(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(AssetListTest, AnUnloadedListStopsWaiting) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const std::size_t routines = CoroutineRoot::Instance()->Count();
    const auto list = manager.LoadAllAssetsAsync("Assets/Res/Tables", Type("TextAsset"), true, nullptr);
    ASSERT_FALSE(list->isDone());
    // A copy, so the loaders stay reachable and alive after the list has been unloaded.
    const auto loaders = *list->loaders();
    // Unloaded while the assets are being read from the loaded bundle.
    ASSERT_TRUE(RunUntil([&] { return loaders[0]->_assetBundleRequest != nullptr; }));
    // Confirms that the read is still under way, which is the moment this test is about.
    ASSERT_FALSE(loaders[0]->_assetBundleRequest->IsDone());
    list->Unload();
    Frames(2);
    WaitForAssetWorkers();
    // Back at the count from before the request: the list's waiting coroutine has ended, and the
    // interrupted read has stored no assets in the loaders.
    EXPECT_EQ(CoroutineRoot::Instance()->Count(), routines);
    for (const auto& loader : loaders) EXPECT_FALSE(loader->Assets);
}

TEST_F(AssetListTest, UnloadingAPinnedLoaderRegistersItsAssetsForTheLostAssetCheck) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset"), false);
    // The loader, its bundle loader and the asset are held here because unloading clears the
    // loader's link to its bundle loader, as checked below.
    const auto loader = list->loaders()->front();
    const auto bundleLoader = loader->assetBundleLoader;
    const auto asset = list->Assets->items[0];
    manager.UnloadAsset(list->Assets->GetHashCode());

    ASSERT_EQ(AssetLoader::UnloadedAssets().size(), 1u);
    // Both names refer into the shared record, so they are read before the entry is released.
    const auto& [entry, references] = *AssetLoader::UnloadedAssets().begin();
    EXPECT_EQ(entry->loadPath, "Assets/Res/Tables/Item.txt");
    EXPECT_EQ(entry->assetBundleLoader, bundleLoader);
    // The bundle loader is marked for release although its bundle stays loaded for now.
    EXPECT_TRUE(bundleLoader->releaseMark);
    ASSERT_EQ(references->size(), 1u);
    EXPECT_EQ((*references)[0]->Object(), asset);
    EXPECT_EQ(Target(BundlePath("tables.ab")).loadState, LoadState::Loaded);  // kept for the asset
    EXPECT_FALSE(loader->assetBundleLoader);

    // Releasing the entry unloads the pinned bundle.
    entry->Release();
    Frames(2);  // the bundle and its dependency, one a frame
    EXPECT_EQ(Target(BundlePath("tables.ab")).loadState, LoadState::Ready);
}

// A texture is asked of a text file, so the loader ends in Error with no assets. There is nothing
// whose use could be tracked, so no entry is recorded and the bundle goes without waiting for one
// to be released.
TEST_F(AssetListTest, APinnedLoaderWithoutAssetsReleasesItsBundleAtOnce) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("Texture2D"), false);
    ASSERT_FALSE(list->Assets);
    const auto loader = list->loaders()->front();
    EXPECT_EQ(loader->loadState, LoadState::Error);
    list->Unload();
    EXPECT_TRUE(AssetLoader::UnloadedAssets().empty());
    Frames(1);  // handed to the unload manager, which takes one a frame
    EXPECT_EQ(Target(BundlePath("tables.ab")).loadState, LoadState::Ready);
}

}  // namespace
}  // namespace korrintest

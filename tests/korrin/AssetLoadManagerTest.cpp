/*
 * Runs the asset load manager in resources, local bundle and remote modes, and checks start-up,
 * sharing of lists, pinning and unloading. The configuration has to be stored before the instance
 * is first asked for, and a change of mode needs the old instance destroyed. A request leads from
 * path and type to a list, from there to loaders, and in bundle modes on to bundle loaders that
 * lists may share. Unloading goes the other way, from the hash code of an asset array to its list.
 * Remote tests wait for the start-up downloads before they ask for assets.
 */
#include "korrin/AssetLoadManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssetLoadFixture.h"
#include "DevServer.h"
#include "korrin/AssetBundleWebRequestController.h"
#include "platform/Application.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetBundleWebRequestController;
using Korrin::AssetLoad::LoadState;
using platform::LogType;

using AssetLoadManagerTest = AssetLoadTest;

// The last field of a case says whether bundles are used. It decides the mode flag, the manifest
// and the logged bundle version together, since resources mode has neither of the latter two.
TEST_F(AssetLoadManagerTest, StartsAndLogsItsVersionAndMode) {
    struct Case {
        Mode mode;
        const char* modeName;
        bool bundles;
    };
    for (const Case& c : {Case{Mode::Resources, "Resources", false},
                          Case{Mode::AssetBundle_StreamingAssets, "AssetBundle_StreamingAssets", true},
                          Case{Mode::AssetBundle_PersistentDataPath, "AssetBundle_PersistentDataPath", true}}) {
        SCOPED_TRACE(c.modeName);
        Manager& manager = Start(c.mode, {{"Version", "1.2.3"}});
        EXPECT_EQ(manager.GetGameObject()->Name(), "[AssetLoadManager]");
        EXPECT_TRUE(m_log.Has(LogType::Log, "Program Basic Version is : 1.2.3"));
        EXPECT_TRUE(m_log.Has(LogType::Log, std::string("Asset Load Mode is : ") + c.modeName));
        EXPECT_TRUE(manager.Prepared());
        EXPECT_EQ(manager.configs().isBundleMode, c.bundles);
        EXPECT_EQ(manager.assetBundleManifest() != nullptr, c.bundles);
        // The expected version is the one the fixture passes to the release tool when it builds
        // the project.
        EXPECT_EQ(m_log.Has(LogType::Log, "Current BundleVerison Version is : [fixture-1]"), c.bundles);
        // Without this the next round would get the existing instance, still in the old mode. The
        // log is cleared too, so that an earlier round's messages cannot satisfy the checks.
        Korrin::Common::Singletons::DestroyAll();
        m_log.Clear();
    }
}

// Stores a configuration but builds no project, so there is neither a manifest nor a version tree.
// A request must still complete, with no assets, instead of waiting for good.
TEST_F(AssetLoadManagerTest, WithoutAManifestItIsNotPrepared) {
    WriteConfig(Mode::AssetBundle_StreamingAssets);
    Manager& manager = *Manager::Instance();
    EXPECT_FALSE(manager.assetBundleManifest());
    EXPECT_FALSE(manager.Prepared());
    // Without a version tree no path has files: the list completes empty.
    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset"));
    EXPECT_TRUE(list->isDone());
    EXPECT_FALSE(list->Assets);
}

// The manager refuses to be destroyed while the program runs and says so with a logic error, whose
// text is compared exactly.
TEST_F(AssetLoadManagerTest, DestroyingItAtRunTimeRaises) {
    Start(Mode::Resources);
    try {
        Manager::Destroy();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Don't Destroy AssetLoadManager in Runtime !");
    }
    Manager::Instance();  // the package's reset drops this one
}

// Local modes have no downloads to wait for, so the callback runs before the call returns.
TEST_F(AssetLoadManagerTest, OnAssetLoadModuleInitedRunsAtOnceInLocalModes) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    int calls = 0;
    manager.OnAssetLoadModuleInited([&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
}

// Compares identity, not content: a repeated request gives back the same list object and the same
// array object, so its hash code stays usable for unloading.
TEST_F(AssetLoadManagerTest, TheSamePathAndTypeGiveTheSameList) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset"));
    const auto assets = list->Assets;
    ASSERT_TRUE(assets);
    EXPECT_EQ(manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset")), list);
    EXPECT_EQ(manager.LoadAssets("Assets/Res/Tables/Item.txt", Type("TextAsset")), assets);
}

// The folder gives the list two loaders, of which a first-only request needs one. Load-all then
// brings in the second asset on the same list, and the switch is not undone by later requests.
TEST_F(AssetLoadManagerTest, ALoadAllRequestTurnsAFirstOnlyListLoadAll) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Tables", Type("TextAsset"));
    ASSERT_FALSE(list->loadAll());
    // Copied, so the comparison after the switch is made against the loaders as they were before
    // it.
    const auto loaders = *list->loaders();
    ASSERT_EQ(list->Assets->Length(), 1u);

    EXPECT_EQ(manager.LoadAllAssets("Assets/Res/Tables", Type("TextAsset"))->Length(), 2u);
    EXPECT_TRUE(list->loadAll());
    EXPECT_EQ(*list->loaders(), loaders);  // the same loaders, none added twice

    // A later first-only request keeps it load-all.
    EXPECT_EQ(manager.LoadAssets("Assets/Res/Tables", Type("TextAsset"))->Length(), 2u);
    EXPECT_TRUE(list->loadAll());
}

// The type is part of what identifies a list, so one file asked for as two types gives two lists
// with a loader each. They meet at the bundle loader, which keeps the bundle from being requested
// twice.
TEST_F(AssetLoadManagerTest, TwoTypesOfOnePathShareTheBundleLoader) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto atlas = manager.LoadAssetList("Assets/Res/UI/A/a.spriteatlas", Type("SpriteAtlas"));
    const auto sprites = manager.LoadAllAssetList("Assets/Res/UI/A/a.spriteatlas", Type("Sprite"));
    ASSERT_NE(atlas, sprites);
    const auto atlasLoader = atlas->loaders()->front();
    const auto spriteLoader = sprites->loaders()->front();
    EXPECT_NE(atlasLoader, spriteLoader);
    EXPECT_EQ(atlasLoader->assetBundleLoader, spriteLoader->assetBundleLoader);
    // One request for the atlas bundle; the bundle that holds its texture is a dependency and is
    // not counted here.
    EXPECT_EQ(manager.assetBundleRequests().size(), 1u);
    ASSERT_TRUE(atlas->Assets);
    ASSERT_TRUE(sprites->Assets);
    EXPECT_EQ(atlas->Assets->items[0]->Type().Name(), "SpriteAtlas");
    EXPECT_EQ(sprites->Assets->items[0]->Type().Name(), "Sprite");
    // One user per list on the bundle.
    EXPECT_EQ(atlasLoader->assetBundleLoader->mainAssetBundle->referenceCount, 2);
}

// In bundle mode the folder becomes one loader per file, so two loaders bring one asset each. In
// resources mode a single loader takes the folder path as it is and brings both assets.
TEST_F(AssetLoadManagerTest, AFolderPathIsExpandedInBundleModesOnly) {
    struct Case {
        Mode mode;
        std::size_t loaders;
        std::size_t assets;
    };
    // Puts the same two files under the same path in the resources folder, so that both modes can
    // be asked the same question.
    testsupport::WriteText(m_tmp / "Data/Resources/Assets/Res/Tables/Item.txt", "item");
    testsupport::WriteText(m_tmp / "Data/Resources/Assets/Res/Tables/Skill.txt", "skill");
    for (const Case& c : {Case{Mode::AssetBundle_StreamingAssets, 2, 2}, Case{Mode::Resources, 1, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Manager& manager = Start(c.mode);
        const auto list = manager.LoadAllAssetList("Assets/Res/Tables", Type("TextAsset"));
        EXPECT_EQ(list->loaders()->size(), c.loaders);
        ASSERT_TRUE(list->Assets);
        EXPECT_EQ(list->Assets->Length(), c.assets);
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }
}

// The flag travels from the list through the loader and the bundle loader down to the bundles.
// Once false it stays false, even if a later request for the same list allows unloading.
TEST_F(AssetLoadManagerTest, UnloadableFalsePinsForGood) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/UI/A/a.spriteatlas", Type("SpriteAtlas"), false);
    manager.LoadAssetList("Assets/Res/UI/A/a.spriteatlas", Type("SpriteAtlas"), true);
    const auto loader = list->loaders()->front();
    EXPECT_FALSE(list->unloadable);
    EXPECT_FALSE(loader->unloadable);
    EXPECT_FALSE(loader->assetBundleLoader->unloadable);
    EXPECT_FALSE(loader->assetBundleLoader->mainAssetBundle->unloadable);
    // The atlas takes its texture from the shared bundle, so that dependency has to be pinned as
    // well. Otherwise the atlas could outlive the bundle its texture comes from.
    EXPECT_FALSE((*loader->assetBundleLoader->_dependenceList)[0]->unloadable);
}

// Unloading by hash marks the list, removes its hash entry, notes that there are loaders to unload
// and sets the countdown to the padding time. An unknown hash changes none of this.
TEST_F(AssetLoadManagerTest, UnloadAssetByHash) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset"));
    // Taken while the list still has its array, because the hash is needed again after the unload.
    const std::int32_t hash = list->Assets->GetHashCode();

    manager.UnloadAsset(hash + 12345);  // unknown: nothing
    EXPECT_FALSE(list->unloaded);
    EXPECT_FALSE(manager.unloadUnloadedLoaders());

    manager.UnloadAsset(hash);
    EXPECT_TRUE(list->unloaded);
    EXPECT_TRUE(manager.unloadUnloadedLoaders());
    EXPECT_EQ(manager.assetLoaderHashDict().count(hash), 0u);
    EXPECT_EQ(Manager::ms_assetUnloadCountDown.countDownTime, manager.unloadPaddingTime);
    // The next request makes a new list.
    EXPECT_NE(manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset")), list);
}

// Without bundles there is nothing to count down for, so the countdown stays at 0 and the released
// asset is added to a counter instead.
TEST_F(AssetLoadManagerTest, UnloadInResourcesModeCountsReleasedAssets) {
    testsupport::WriteText(m_tmp / "Data/Resources/Korrin/Fixture/Item.txt", "item");
    Manager& manager = Start(Mode::Resources);
    const auto list = manager.LoadAssetList("Korrin/Fixture/Item.txt", Type("TextAsset"));
    ASSERT_TRUE(list->Assets);
    // The counter is static and may not start at zero, so the test compares with this value: one
    // released asset adds one.
    const std::int32_t before = Manager::unusedAssetCount();
    manager.UnloadAsset(list->Assets->GetHashCode());
    EXPECT_EQ(Manager::unusedAssetCount(), before + 1);
    EXPECT_EQ(Manager::ms_assetUnloadCountDown.countDownTime, 0.f);
}

// Remote mode against the dev server serving the project's remote bundles.
class AssetLoadManagerRemoteTest : public AssetLoadTest {
protected:
    // Does the work of the fixture's start method itself, because the server's address has to be
    // known before the configuration is written. Faults are given to the server before it starts,
    // since the manager begins its downloads as soon as it exists. The cache path is moved to the
    // temporary folder before that as well.
    Manager& StartRemote(std::vector<devserver::FaultRule> faults = {}) {
        BuildProject();
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "root";
        std::filesystem::create_directories(options.root);
        // The bundles come from the folder built without the offset header and are reached below
        // the server's bundles path, apart from the empty root folder.
        options.bundles = RemoteDir();
        options.faults = std::move(faults);
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        m_previousCache = platform::Application::TemporaryCachePath();
        platform::Application::SetTemporaryCachePath(m_tmp / "cache");
        WriteConfig(Mode::AssetBundle_Remote, {{"RemoteURL", m_server->BaseUrl() + "/bundles"}});
        return *Manager::Instance();
    }
    // The old cache path was saved only if the server was created; otherwise the member is still
    // empty and must not be written back.
    void TearDown() override {
        AssetLoadTest::TearDown();
        if (m_server) platform::Application::SetTemporaryCachePath(m_previousCache);
    }
    // Belongs to the derived class, so it is destroyed before the temporary folder in the base
    // class whose files it serves.
    std::unique_ptr<devserver::DevServer> m_server;
    std::string m_previousCache;
};

// The manager needs the manifest and the version tree, and both arrive by download. A callback
// registered before then waits and runs once; one registered afterwards runs inside the call.
TEST_F(AssetLoadManagerRemoteTest, OnAssetLoadModuleInitedWaitsForBothDownloads) {
    Manager& manager = StartRemote();
    EXPECT_EQ(AssetBundleWebRequestController::Instance().MaxFailedCount, 5);
    int before = 0;
    manager.OnAssetLoadModuleInited([&] {
        ++before;
        EXPECT_TRUE(manager.Prepared());
    });
    // No frame has run yet, so neither download can have been handed over and the callback must
    // not have run.
    EXPECT_EQ(before, 0);
    EXPECT_FALSE(manager.Prepared());
    ASSERT_TRUE(RunUntil([&] { return before > 0; }));
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(m_log.Has(LogType::Log, "Current BundleVerison Version is : [fixture-1]"));

    int after = 0;
    manager.OnAssetLoadModuleInited([&after] { ++after; });
    EXPECT_EQ(after, 1);
}

// Holds the manifest back by 300 milliseconds so that the version tree comes first. The callback
// may not run on the first arrival alone, whichever of the two that is.
TEST_F(AssetLoadManagerRemoteTest, ItIsPreparedWhenTheManifestArrivesAfterTheVersionTree) {
    devserver::FaultRule late;
    late.pattern = "/bundles/AssetBundleManifest";
    late.delayMs = 300;
    // The rule has to be in place at start-up, because the manager asks for the manifest right
    // away.
    Manager& manager = StartRemote({late});
    bool ready = false;
    manager.OnAssetLoadModuleInited([&ready] { ready = true; });
    ASSERT_TRUE(RunUntil([&] { return ready; }));
    EXPECT_TRUE(manager.Prepared());
}

// Remote bundles cannot be read on the spot, so a synchronous request logs an error and goes on as
// an asynchronous one. The caller gets an unfinished list that completes after some frames.
TEST_F(AssetLoadManagerRemoteTest, ASynchronousRequestIsServedLater) {
    Manager& manager = StartRemote();
    bool ready = false;
    manager.OnAssetLoadModuleInited([&ready] { ready = true; });
    ASSERT_TRUE(RunUntil([&] { return ready; }));

    const auto list = manager.LoadAssetList("Assets/Res/Tables/Item.txt", Type("TextAsset"));
    // In remote mode a bundle target is registered under its full address, not under a file path
    // as in the local modes.
    const std::string address = m_server->BaseUrl() + "/bundles/tables.ab";
    EXPECT_TRUE(m_log.Has(LogType::Error, "Remote Mode do not support load Sync " + address));
    EXPECT_FALSE(list->isDone());
    ASSERT_TRUE(RunUntil([&] { return list->isDone(); }));
    ASSERT_TRUE(list->Assets);
    EXPECT_EQ(list->Assets->items[0]->Name(), "assets/res/tables/item.txt");
    EXPECT_EQ(Target(address).loadState, LoadState::Loaded);
}

// Unlike in local modes, the synchronous request cannot finish the loaders of the pending list.
TEST_F(AssetLoadManagerRemoteTest, AnAsynchronousAllListAskedSynchronouslyStillWaitsForItsLoaders) {
    Manager& manager = StartRemote();
    bool ready = false;
    manager.OnAssetLoadModuleInited([&ready] { ready = true; });
    ASSERT_TRUE(RunUntil([&] { return ready; }));

    const auto list = manager.LoadAllAssetsAsync("Assets/Res/Tables", Type("TextAsset"), true, nullptr);
    // Returns no array, and must not mark the list as done with an empty result; otherwise the two
    // assets checked below would be lost to those who wait for it.
    EXPECT_FALSE(manager.LoadAllAssets("Assets/Res/Tables", Type("TextAsset")));
    EXPECT_FALSE(list->isDone());
    ASSERT_TRUE(RunUntil([&] { return list->isDone(); }));
    ASSERT_TRUE(list->Assets);
    EXPECT_EQ(list->Assets->Length(), 2u);
}

}  // namespace
}  // namespace korrintest

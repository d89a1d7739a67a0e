/*
 * Pins down when released assets and their bundles really go, by stepping time in frames and
 * reading the managers' state after each step. A release through the load manager starts a
 * countdown; in the bundle mode its end leads to a queue in the unload manager, which works it off
 * under a per-frame budget, while in Resources mode a second countdown and a threshold decide on
 * an engine-wide unload. Countdowns, counters and managers are shared through statics and
 * singletons, so a manager has to be started before any load or release.
 */
#include "korrin/AssetUnloadManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "AssetLoadFixture.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/CoroutineRoot.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetBundleTarget;
using Korrin::AssetLoad::AssetLoader;
using Korrin::AssetLoad::AssetSource;
using Korrin::AssetLoad::AssetUnloadManager;
using Korrin::AssetLoad::LoadState;
using Korrin::AssetLoad::LoadThreadMode;
using Korrin::AssetLoad::UnloadLogic;
using Korrin::Common::CoroutineRoot;
using Paths = std::unordered_set<std::string>;

// Frames without a step length advances 0.25 seconds, so tests pass longer steps to cross the 10
// second padding in a few frames.
class AssetUnloadTest : public AssetLoadTest {
protected:
    // The manager of `mode`, tuned as the start-up bridge does.
    Manager& StartTuned(Mode mode) {
        Manager& manager = Start(mode);
        // Set after Start, which hands out the manager; the unload threshold is left alone, and a
        // test that depends on it sets its own.
        manager.unloadPaddingTime = 10.f;
        return manager;
    }
    std::shared_ptr<Korrin::AssetLoad::AssetList> LoadText(Manager& manager, const std::string& path,
                                                           bool unloadable = true) {
        return manager.LoadAssetList(path, Type("TextAsset"), unloadable);
    }
    // Releases by the hash code of the list's Assets, so the load must have succeeded. Called with
    // a temporary list, it leaves the test holding nothing once the statement ends, which the
    // timing checks rely on.
    static void Unload(Manager& manager, const std::shared_ptr<Korrin::AssetLoad::AssetList>& list) {
        manager.UnloadAsset(list->Assets->GetHashCode());
    }
    LoadState State(const std::string& bundle) { return Target(BundlePath(bundle)).loadState; }
};

TEST_F(AssetUnloadTest, InResourcesModeTheEngineWideUnloadWaitsForBothDelaysAndTheThreshold) {
    const std::vector<std::string> paths{"Korrin/Unload/One.txt", "Korrin/Unload/Two.txt", "Korrin/Unload/Three.txt"};
    for (const auto& path : paths) testsupport::WriteText(m_tmp / ("Data/Resources/" + path), "text");
    Manager& manager = StartTuned(Mode::Resources);
    manager.minUnloadAssetCounter = 2;
    std::vector<Paths> reports;
    const auto handle = Manager::onResourcesUnloaded().Add([&reports](const Paths& unloaded) { reports.push_back(unloaded); });

    // Two releases are not more than the threshold: both timers run out, nothing more.
    Unload(manager, LoadText(manager, paths[0]));
    Unload(manager, LoadText(manager, paths[1]));
    Frames(1);  // the asset-unload timer has length 0: it ends on this frame and starts the second
    EXPECT_FALSE(Manager::ms_assetUnloadCountDown.started);
    EXPECT_TRUE(Manager::ms_resourceUnloadCountDown.started);
    Frames(1, 9.5);
    EXPECT_TRUE(Manager::ms_resourceUnloadCountDown.started);
    Frames(1, 0.5);
    EXPECT_FALSE(Manager::ms_resourceUnloadCountDown.started);
    EXPECT_EQ(manager.unloadID(), CoroutineRoot::NULL_ID);
    // The count survives a round that unloads nothing. With a threshold of 2, two releases fail
    // the test 2 > 2, and the next one makes it 3 > 2.
    EXPECT_EQ(Manager::unusedAssetCount(), 2);

    // A third is: the engine-wide unload starts when the second timer ends,
    // runs after a further padding time and reports every dropped path.
    Unload(manager, LoadText(manager, paths[2]));
    Frames(1);
    Frames(1, 10.0);
    EXPECT_NE(manager.unloadID(), CoroutineRoot::NULL_ID);
    // The count drops to zero as soon as the unload is started, although the engine's work is
    // still at least 10 seconds of padding away.
    EXPECT_EQ(Manager::unusedAssetCount(), 0);
    Frames(1, 9.5);
    EXPECT_TRUE(reports.empty());
    Frames(1, 0.5);  // the wait is over; the engine's unload completes in a later frame
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }));
    // One report carries all three paths: the first two stayed listed through the round that
    // stopped at the threshold, and the list is emptied only once an unload has run.
    EXPECT_EQ(reports, std::vector<Paths>{Paths(paths.begin(), paths.end())});
    EXPECT_EQ(manager.unloadID(), CoroutineRoot::NULL_ID);
    EXPECT_TRUE(Manager::ms_unloadedAssets.empty());
    // The callback writes to the local vector by reference, so it has to come off the event before
    // that vector goes out of scope.
    Manager::onResourcesUnloaded().Remove(handle);
}

TEST_F(AssetUnloadTest, InABundleModeTheBundleGoesAfterThePaddingTime) {
    Manager& manager = StartTuned(Mode::AssetBundle_StreamingAssets);
    Unload(manager, LoadText(manager, "Assets/Res/Tables/Item.txt"));
    Frames(1);
    // Unlike in Resources mode, this first countdown is still running after a frame, as it lasts
    // the padding time here.
    EXPECT_TRUE(Manager::ms_assetUnloadCountDown.started);
    Frames(1, 9.5);
    EXPECT_EQ(State("tables.ab"), LoadState::Loaded);
    EXPECT_EQ(manager.assetBundleRequests().count("tables.ab"), 1u);
    // Together with the 9.5 seconds before, the two frames make 10.5, which passes the padding
    // time and leaves a frame for the unload.
    Frames(2, 0.5);
    EXPECT_EQ(State("tables.ab"), LoadState::Ready);
    EXPECT_EQ(manager.assetBundleRequests().count("tables.ab"), 0u);
    EXPECT_TRUE(Manager::ms_resourceUnloadCountDown.started);
}

TEST_F(AssetUnloadTest, TheBudgetUnloadsTheNewestFirst) {
    struct Case {
        // A fraction adds up over frames: 0.5 gives one unload every second frame, and 3 gives
        // three at once and then the remaining two.
        float maxUnloadPerFrame;
        std::vector<int> unloadedAfterFrame;  // how many of the five are unloaded after each frame
    };
    const std::vector<std::string> bundles{"tables.ab", "shared.ab", "a.ab", "b.ab", "combo.ab"};
    for (const Case& c : {Case{0.5f, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5}}, Case{1.f, {1, 2, 3, 4, 5}}, Case{3.f, {3, 5}}}) {
        SCOPED_TRACE(c.maxUnloadPerFrame);
        Start(Mode::AssetBundle_StreamingAssets);
        AssetUnloadManager::Instance()->maxUnloadPerFrame = c.maxUnloadPerFrame;
        for (const auto& bundle : bundles) {
            const auto target = AssetBundleTarget::Create(BundlePath(bundle), bundle, AssetSource::LocalAssetBundle, {});
            target->LoadRequest(LoadThreadMode::Synchronous, 0);
            target->UnloadRequest(UnloadLogic::Unload);
        }
        for (std::size_t frame = 0; frame < c.unloadedAfterFrame.size(); ++frame) {
            Frames(1);
            // Bundles are queued in list order and leave from the back. With a budget of 3, the
            // first frame keeps 5 - 3 = 2, so tables.ab and shared.ab are still loaded while the
            // last three are Ready.
            const std::size_t kept = bundles.size() - static_cast<std::size_t>(c.unloadedAfterFrame[frame]);
            for (std::size_t i = 0; i < bundles.size(); ++i) {
                SCOPED_TRACE(std::to_string(frame) + " " + bundles[i]);
                EXPECT_EQ(State(bundles[i]), i < kept ? LoadState::Loaded : LoadState::Ready);
            }
        }
        EXPECT_EQ(AssetUnloadManager::Instance()->unloadingAssetBundles().Count(), 0);
        // Each case starts the managers anew, so those of this case, with their budget and queue,
        // must be gone first.
        Korrin::Common::Singletons::DestroyAll();
    }
}

// No frame runs here, so nothing leaves the queue and its order can be read directly.
TEST_F(AssetUnloadTest, QueueingATargetAgainKeepsItsPlaceAndTakesTheLastLogic) {
    Start(Mode::AssetBundle_StreamingAssets);
    const auto first = AssetBundleTarget::Create(BundlePath("tables.ab"), "tables.ab", AssetSource::LocalAssetBundle, {});
    const auto second = AssetBundleTarget::Create(BundlePath("shared.ab"), "shared.ab", AssetSource::LocalAssetBundle, {});
    first->UnloadRequest(UnloadLogic::Unload);
    second->UnloadRequest(UnloadLogic::Unload);
    first->UnloadRequest(UnloadLogic::Release);
    const auto& queue = AssetUnloadManager::Instance()->unloadingAssetBundles();
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue[0].assetBundleTarget, first);
    EXPECT_EQ(queue[0].unloadLogic, UnloadLogic::Release);
    EXPECT_EQ(queue[1].assetBundleTarget, second);
}

TEST_F(AssetUnloadTest, ABundleReferencedAgainBeforeItsTurnStaysLoaded) {
    Manager& manager = StartTuned(Mode::AssetBundle_StreamingAssets);
    AssetUnloadManager::Instance()->maxUnloadPerFrame = 0.01f;  // a turn every 100 frames
    Unload(manager, LoadText(manager, "Assets/Res/Tables/Item.txt"));
    Frames(1);
    Frames(1, 10.0);
    ASSERT_EQ(AssetUnloadManager::Instance()->unloadingAssetBundles().Count(), 1);

    const auto again = LoadText(manager, "Assets/Res/Tables/Item.txt");
    ASSERT_TRUE(again->Assets);
    // At 0.01 a frame the turn comes after about 100 frames; 110 leave a margin. The entry then
    // leaves the queue without an unload, because the second load has taken the bundle back into
    // use.
    Frames(110);
    EXPECT_EQ(AssetUnloadManager::Instance()->unloadingAssetBundles().Count(), 0);
    EXPECT_EQ(State("tables.ab"), LoadState::Loaded);
    EXPECT_FALSE(again->Assets->items[0]->IsDestroyed());
}

TEST_F(AssetUnloadTest, AStillReferencedDependencyStaysWhenItsOtherUserGoes) {
    Manager& manager = StartTuned(Mode::AssetBundle_StreamingAssets);
    const auto atlasType = Type("SpriteAtlas");
    const auto a = manager.LoadAssetList("Assets/Res/UI/A/a.spriteatlas", atlasType);
    const auto b = manager.LoadAssetList("Assets/Res/UI/B/b.spriteatlas", atlasType);
    ASSERT_TRUE(a->Assets && b->Assets);
    const auto bAtlas = b->Assets->items[0];
    manager.UnloadAsset(a->Assets->GetHashCode());
    Frames(1);
    // These 20 seconds are twice the padding time, so shared.ab staying loaded is due to b.ab
    // still using it and not to a countdown still running.
    Frames(4, 5.0);
    EXPECT_EQ(State("a.ab"), LoadState::Ready);
    EXPECT_EQ(State("shared.ab"), LoadState::Loaded);
    EXPECT_EQ(State("b.ab"), LoadState::Loaded);
    EXPECT_FALSE(bAtlas->IsDestroyed());

    manager.UnloadAsset(b->Assets->GetHashCode());
    Frames(1);
    Frames(4, 5.0);
    EXPECT_EQ(State("b.ab"), LoadState::Ready);
    EXPECT_EQ(State("shared.ab"), LoadState::Ready);
}

TEST_F(AssetUnloadTest, APinnedBundleStaysWhileItsAssetsAreHeldAndGoesWithinTwoSecondsAfter) {
    Manager& manager = StartTuned(Mode::AssetBundle_StreamingAssets);
    const auto list = LoadText(manager, "Assets/Res/Tables/Item.txt", false);
    // A strong reference of the test's own, taken before the release, is what keeps the pinned
    // bundle loaded below.
    std::shared_ptr<platform::Asset> held = list->Assets->items[0];
    Unload(manager, list);
    Frames(120);  // 30 seconds: the bundle loader is unloaded, the lost-asset check runs every 2 seconds
    EXPECT_EQ(manager.assetBundleRequests().count("tables.ab"), 0u);
    EXPECT_EQ(Manager::unusedAssetCount(), 1);  // the pinned bundle left loaded
    EXPECT_EQ(State("tables.ab"), LoadState::Loaded);
    EXPECT_FALSE(held->IsDestroyed());
    EXPECT_EQ(AssetLoader::UnloadedAssets().size(), 1u);

    std::weak_ptr<platform::Asset> gone = held;
    held.reset();
    double seconds = 0.0;
    // The 5 second cap ends the loop if the bundle never goes; the state check after it then
    // fails.
    while (State("tables.ab") == LoadState::Loaded && seconds < 5.0) {
        Frames(1);
        seconds += 0.25;
    }
    EXPECT_EQ(State("tables.ab"), LoadState::Ready);
    // Up to 2 seconds until the next lost-asset check, plus one 0.25 second frame.
    EXPECT_LE(seconds, 2.25);
    EXPECT_TRUE(AssetLoader::UnloadedAssets().empty());
    // Something else may still own the object, so being destroyed counts as gone too.
    EXPECT_TRUE(gone.expired() || gone.lock()->IsDestroyed());
}

}  // namespace
}  // namespace korrintest

/*
 * Drives bundle targets, and the loaders built on them, through loading, release and unloading. A
 * target stands for one bundle file and moves between Ready, Loading, Loaded and Error; a loader
 * joins a main target with the targets of its dependencies, which loaders share by path. Each test
 * that touches bundles calls Start first. A synchronous request ends inside the call, while an
 * asynchronous one needs frames, so the tests wait before they check it. Several tests place a
 * second request or a release between the start and the end of an open, where a late completion
 * could overwrite the newer state.
 */
#include "korrin/AssetBundleLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetLoadFixture.h"
#include "korrin/AssetLoaderBase.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetBundleLoader;
using Korrin::AssetLoad::AssetBundleTarget;
using Korrin::AssetLoad::AssetLoaderBase;
using Korrin::AssetLoad::AssetSource;
using Korrin::AssetLoad::LoadState;
using Korrin::AssetLoad::LoadThreadMode;
using Korrin::AssetLoad::WrapCall;

class AssetBundleLoaderTest : public AssetLoadTest {
protected:
    // Asks the manager instead of building a loader directly, so that the dependencies come from
    // the manifest and the targets are the shared ones.
    std::shared_ptr<AssetBundleLoader> BundleLoader(Manager& manager, const std::string& name, LoadThreadMode mode) {
        return manager.GetAssetBundleLoader(name, mode, AssetSource::LocalAssetBundle, true);
    }
};

TEST_F(AssetBundleLoaderTest, ASynchronousRequestOvertakesAnAsynchronousLoad) {
    Start(Mode::AssetBundle_StreamingAssets);
    const auto target = AssetBundleTarget::Create(BundlePath("tables.ab"), "tables.ab", AssetSource::LocalAssetBundle, {});
    target->LoadRequest(LoadThreadMode::Asynchronous, 0);
    // Makes sure the open is still under way; otherwise the synchronous request would have nothing
    // to overtake.
    ASSERT_EQ(target->loadState, LoadState::Loading);

    target->LoadRequest(LoadThreadMode::Synchronous, 0);
    EXPECT_EQ(target->loadState, LoadState::Loaded);
    const auto bundle = target->assetBundle;
    ASSERT_TRUE(bundle);

    WaitForAssetWorkers();  // the overtaken load completes with the same bundle
    EXPECT_EQ(target->loadState, LoadState::Loaded);
    // The late completion must neither replace the bundle already handed out nor change the state.
    EXPECT_EQ(target->assetBundle, bundle);
}

TEST_F(AssetBundleLoaderTest, ALoadDroppedByReleaseDoesNotRevive) {
    Start(Mode::AssetBundle_StreamingAssets);
    const auto target = AssetBundleTarget::Create(BundlePath("tables.ab"), "tables.ab", AssetSource::LocalAssetBundle, {});
    target->LoadRequest(LoadThreadMode::Asynchronous, 0);
    // The release comes while the open is in flight. When that open completes, it must not store
    // its bundle in a target that has gone back to Ready.
    target->Release(true);
    WaitForAssetWorkers();
    EXPECT_EQ(target->loadState, LoadState::Ready);
    EXPECT_FALSE(target->assetBundle);

    // The same target loads again on the next request.
    target->LoadRequest(LoadThreadMode::Synchronous, 0);
    // Addresses are compared: the released target is still the one registered for this path, so a
    // later request revives it and makes no second one.
    EXPECT_EQ(&Target(BundlePath("tables.ab")), target.get());
    EXPECT_EQ(target->loadState, LoadState::Loaded);
    EXPECT_FALSE(target->unloaded);
}

// The engine opens a bundle file once at a time: a load asked for again
// while the released target's open is still in flight takes that open back,
// and one overtaken by a synchronous load since released opens anew.
TEST_F(AssetBundleLoaderTest, ALoadAskedAgainWhileAReleasedOpenIsInFlightEndsLoaded) {
    Start(Mode::AssetBundle_StreamingAssets);
    for (const bool overtaken : {false, true}) {
        SCOPED_TRACE(overtaken ? "overtaken by a synchronous load" : "released while opening");
        const auto target =
            AssetBundleTarget::Create(BundlePath("tables.ab"), "tables.ab", AssetSource::LocalAssetBundle, {});
        target->LoadRequest(LoadThreadMode::Asynchronous, 0);
        // In this case the synchronous request has already loaded the bundle when Release comes,
        // so there is no pending load to take back and the last request has to open the file
        // again.
        if (overtaken) target->LoadRequest(LoadThreadMode::Synchronous, 0);
        target->Release(true);
        target->LoadRequest(LoadThreadMode::Asynchronous, 0);
        ASSERT_TRUE(RunUntil([&] { return target->isDone(); }));
        EXPECT_EQ(target->loadState, LoadState::Loaded);
        ASSERT_TRUE(target->assetBundle);
        // The release could still destroy the bundle after the new request has taken it, so being
        // Loaded is not enough: the bundle must be alive and readable.
        EXPECT_FALSE(target->assetBundle->IsDestroyed());
        EXPECT_TRUE(target->assetBundle->Contains("assets/res/tables/item.txt")) << "the bundle reads";

        // Released once loaded, the file opens anew.
        target->Release(true);
        target->LoadRequest(LoadThreadMode::Asynchronous, 0);
        ASSERT_TRUE(RunUntil([&] { return target->isDone(); }));
        EXPECT_EQ(target->loadState, LoadState::Loaded);
        // Leaves no bundle open for the next round, which uses the same file. The wait lets
        // pending work finish, so that its errors are counted too.
        target->Release(true);
        WaitForAssetWorkers();
        EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
    }
}

TEST_F(AssetBundleLoaderTest, AMissingBundleEndsInError) {
    Start(Mode::AssetBundle_StreamingAssets);
    for (const LoadThreadMode mode : {LoadThreadMode::Synchronous, LoadThreadMode::Asynchronous}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto target = AssetBundleTarget::Create(BundlePath("none.ab"), "none.ab", AssetSource::LocalAssetBundle, {});
        target->LoadRequest(mode, 0);
        EXPECT_TRUE(RunUntil([&] { return target->isDone(); }));
        EXPECT_EQ(target->loadState, LoadState::Error);
        // Error counts as done; otherwise whoever waits for isDone would wait forever on a missing
        // file.
        EXPECT_TRUE(target->isDone());
    }
}

TEST_F(AssetBundleLoaderTest, BundlesWithACommonDependencyShareItsTargetAndCounts) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto a = BundleLoader(manager, "a.ab", LoadThreadMode::Synchronous);
    const auto b = BundleLoader(manager, "b.ab", LoadThreadMode::Synchronous);
    ASSERT_EQ(a->_dependencesCount, 1);
    ASSERT_EQ(b->_dependencesCount, 1);
    const auto shared = (*a->_dependenceList)[0];
    EXPECT_EQ((*b->_dependenceList)[0], shared);
    EXPECT_EQ(shared.get(), &Target(BundlePath("shared.ab")));
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(shared->loadState, LoadState::Loaded);

    // A loader's count goes to its main target and to each dependency, so the shared target gets 1
    // from each loader and stands at 2.
    a->IncreaseReferenceCount(1);
    b->IncreaseReferenceCount(1);
    EXPECT_EQ(a->mainAssetBundle->referenceCount, 1);
    EXPECT_EQ(b->mainAssetBundle->referenceCount, 1);
    EXPECT_EQ(shared->referenceCount, 2);

    // The main count stops at 0; a dependency's goes on below it.
    a->IncreaseReferenceCount(-1);
    // On this second decrease the main count stays at 0, while the shared one goes from 1 to 0.
    // The two decreases of `b` then take it to -1 and -2.
    a->IncreaseReferenceCount(-1);
    EXPECT_EQ(a->mainAssetBundle->referenceCount, 0);
    EXPECT_EQ(shared->referenceCount, 0);
    b->IncreaseReferenceCount(-1);
    b->IncreaseReferenceCount(-1);
    EXPECT_EQ(b->mainAssetBundle->referenceCount, 0);
    EXPECT_EQ(shared->referenceCount, -2);
}

TEST_F(AssetBundleLoaderTest, DependenciesAreRequestedFirstInTheManifestsOrder) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto combo = BundleLoader(manager, "combo.ab", LoadThreadMode::Asynchronous);
    const std::vector<std::string> dependencies = manager.assetBundleManifest()->GetAllDependencies("combo.ab");
    ASSERT_EQ(dependencies, (std::vector<std::string>{"shared.ab", "a.ab", "tables.ab"}));
    ASSERT_EQ(combo->_dependencesCount, 3);
    // Three dependencies are rounded up to an array of 4, so the list has a spare slot at its end.
    // Loops must stop at _dependencesCount, not at size().
    EXPECT_EQ(combo->_dependenceList->size(), 4u);  // from the power-of-two pool

    // Loads submitted in one frame complete in the order they were asked for.
    std::vector<std::string> completed;
    std::vector<std::shared_ptr<AssetBundleTarget>> targets;
    for (int i = 0; i < combo->_dependencesCount; ++i) targets.push_back((*combo->_dependenceList)[i]);
    targets.push_back(combo->mainAssetBundle);
    for (const auto& target : targets) {
        // The request is used on the next line, and its callback can record the order only if the
        // load has not completed yet.
        ASSERT_EQ(target->loadState, LoadState::Loading) << target->assetName;
        target->assetBundleRequest->AddCompleted(
            [&completed, name = target->assetName](platform::AsyncOperation&) { completed.push_back(name); });
    }
    EXPECT_FALSE(combo->isDone());
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 4; }));
    // The main bundle comes last, so its dependencies are there by the time it is loaded.
    EXPECT_EQ(completed, (std::vector<std::string>{"shared.ab", "a.ab", "tables.ab", "combo.ab"}));
    EXPECT_TRUE(combo->isDone());
}

TEST_F(AssetBundleLoaderTest, UnloadKeepsPinnedBundlesAndHandsTheOthersOver) {
    Manager& manager = Start(Mode::AssetBundle_StreamingAssets);
    const auto a = BundleLoader(manager, "a.ab", LoadThreadMode::Synchronous);
    const auto shared = (*a->_dependenceList)[0];
    // Pins the dependency alone: Unload may hand over a.ab but has to leave shared.ab loaded.
    shared->unloadable = false;
    EXPECT_TRUE(a->Unload());  // the pinned dependency stays
    // Counts the bundles left behind by Unload, here just the pinned shared.ab. For `b` below,
    // with the main bundle pinned as well, it is 2.
    EXPECT_EQ(a->unmanagedAssetCount(), 1);
    Frames(1);  // the unload manager's budget of one bundle a frame
    EXPECT_EQ(shared->loadState, LoadState::Loaded);
    EXPECT_EQ(Target(BundlePath("a.ab")).loadState, LoadState::Ready);
    // After Unload the loader has given up its dependency list, so the list must not be read
    // through it any more.
    EXPECT_FALSE(a->_dependenceList);

    const auto b = BundleLoader(manager, "b.ab", LoadThreadMode::Synchronous);
    b->ChangeAllUnloadable(false);
    EXPECT_TRUE(b->Unload());
    EXPECT_EQ(b->unmanagedAssetCount(), 2);
    EXPECT_EQ(Target(BundlePath("b.ab")).loadState, LoadState::Loaded);

    // Release ignores the pins.
    const auto again = BundleLoader(manager, "b.ab", LoadThreadMode::Synchronous);
    // An unloaded loader is not handed out again, although its pinned bundle is still loaded; the
    // manager makes a new one over the same targets.
    EXPECT_NE(again, b);
    again->Release();
    // Two bundles, b.ab and shared.ab, at one a frame.
    Frames(2);
    EXPECT_EQ(Target(BundlePath("b.ab")).loadState, LoadState::Ready);
    EXPECT_EQ(shared->loadState, LoadState::Ready);
}

// A loader that is done once `done` is set.
class FlagLoader final : public AssetLoaderBase {
public:
    FlagLoader() : AssetLoaderBase("flag", "", AssetSource::Resources, true) {}
    void LoadRequest(LoadThreadMode, int) override {}
    bool Unload() override { return false; }
    // True tells the routine to go on waiting, so the wait ends on the first step after the flag
    // is set.
    bool MoveNext() override { return !isDone(); }
};

TEST_F(AssetBundleLoaderTest, CompletionCallbacksRunOnce) {
    // Called for its effect: the root that runs the waiting routine has to exist before Call
    // starts one.
    Korrin::Common::CoroutineRoot::Instance();
    const auto loader = std::make_shared<FlagLoader>();
    int calls = 0;
    loader->completed->PushCall([&calls](AssetLoaderBase&) { ++calls; });
    loader->Call();  // not done: waits on a routine
    Frames(2);
    EXPECT_EQ(calls, 0);
    loader->isDone(true);
    Frames(1);
    EXPECT_EQ(calls, 1);
    // The callback was used up by the first completion, so a further Call finds nothing to run and
    // the count stays at 1.
    loader->Call();
    Frames(2);
    EXPECT_EQ(calls, 1);

    // Done at once: inside the call.
    const auto done = std::make_shared<FlagLoader>();
    done->isDone(true);
    done->completed->PushCall([&calls](AssetLoaderBase&) { ++calls; });
    done->Call();
    done->Call();
    // Checked without running a frame: the first Call raises the count from 1 to 2 at once, and
    // the second adds nothing.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korrintest

// [ABLoadResource] [ABLoadTask] [ABManifest] the start-up layer's own bundle
// loader: one read per bundle, counts, the delayed unload, dependencies
// first, and manifests that name what does not exist or go round in a cycle.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ABLoadFixture.h"
#include "bundle/ABTools.h"
#include "foundation/TCK.h"
#include "platform/TextAsset.h"

namespace bundletest {

namespace {

using Bundle = std::shared_ptr<platform::AssetBundle>;

TEST_F(ABLoadTest, ABundleAskedForThreeTimesIsReadOnceAndCountedThrice) {
    WriteText("ui.ab", "assets/ui/a.txt");
    const std::string path = Local("ui.ab");
    std::vector<std::pair<int, Bundle>> calls;
    for (int i = 1; i <= 3; ++i)
        m_res->LoadElement(path, [&calls, i](const std::string&, const Bundle& ab) { calls.emplace_back(i, ab); });
    EXPECT_EQ(m_res->LoadElements().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
    ASSERT_NE(calls[0].second, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].first, i + 1) << "in call order";
        EXPECT_EQ(calls[i].second, calls[0].second) << "one bundle for all";
    }
    EXPECT_EQ(Ref(path), 3);
    EXPECT_TRUE(m_res->LoadElements().empty());
    EXPECT_EQ(platform::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
}

// Three references given back with a wait of 5 s; asked for again inside
// the wait, the same bundle comes at once; not asked for, it is unloaded on
// the first frame 5 s after the last one went.
TEST_F(ABLoadTest, AReleasedBundleWaitsItsDelayAndIsNotReadAgainInsideIt) {
    WriteText("ui.ab", "assets/ui/a.txt");
    const std::string path = Local("ui.ab");
    Bundle first;
    for (int i = 0; i < 3; ++i) m_res->LoadElement(path, [&first](const std::string&, const Bundle& ab) { first = ab; });
    ASSERT_TRUE(RunUntil([&] { return first != nullptr; }));
    for (int i = 0; i < 2; ++i) m_res->RemoveCacheWithRef(path, 5.f);
    EXPECT_EQ(Ref(path), 1);
    m_res->RemoveCacheWithRef(path, 5.f);
    EXPECT_TRUE(Waiting(path));
    EXPECT_EQ(Ref(path), -1);

    Frames(8, 0.25);  // 2 s
    Bundle again;
    m_res->LoadElement(path, [&again](const std::string&, const Bundle& ab) { again = ab; });
    EXPECT_EQ(again, first) << "at once, from the waiting map";
    EXPECT_EQ(Ref(path), 1);
    EXPECT_FALSE(Waiting(path));

    m_res->RemoveCacheWithRef(path, 5.f);
    Frames(19, 0.25);  // 4.75 s
    EXPECT_TRUE(Waiting(path));
    EXPECT_TRUE(first->IsLoaded());
    Frames(1, 0.25);
    EXPECT_FALSE(Waiting(path));
    EXPECT_FALSE(first->IsLoaded());
    ExpectAllUnloaded();
}

TEST_F(ABLoadTest, CanDestroyFalseHoldsTheUnloadBack) {
    WriteText("ui.ab", "assets/ui/a.txt");
    const std::string path = Local("ui.ab");
    Bundle bundle;
    m_res->LoadElement(path, [&bundle](const std::string&, const Bundle& ab) { bundle = ab; });
    ASSERT_TRUE(RunUntil([&] { return bundle != nullptr; }));
    m_res->CanDestroy(false);
    m_res->RemoveCacheWithRef(path, 5.f);
    Frames(40, 0.25);
    EXPECT_TRUE(Waiting(path));
    m_res->CanDestroy(true);
    Frames(1, 0.0);
    EXPECT_FALSE(bundle->IsLoaded());
    ExpectAllUnloaded();
}

TEST_F(ABLoadTest, RemoveCacheRaisesForAPathNotLoadedOrAlreadyWaiting) {
    WriteText("ui.ab", "assets/ui/a.txt");
    const std::string path = Local("ui.ab");
    EXPECT_THROW(m_res->RemoveCache(path, 5.f), CheckException);
    bool arrived = false;
    m_res->LoadElement(path, [&arrived](const std::string&, const Bundle&) { arrived = true; });
    ASSERT_TRUE(RunUntil([&] { return arrived; }));
    m_res->RemoveCache(path, 5.f);
    EXPECT_THROW(m_res->RemoveCache(path, 5.f), CheckException);
}

// A caller gone before its bundle arrives is not called, and the reference
// counted for it goes back: the bundle waits for its unload.
TEST_F(ABLoadTest, ACallbackWhoseOwnerIsGoneIsDroppedAndItsReferenceGivenBack) {
    WriteText("ui.ab", "assets/ui/a.txt");
    const std::string path = Local("ui.ab");
    bool called = false;
    {
        platform::Lifetime owner;
        m_res->LoadElement(path, [&called](const std::string&, const Bundle&) { called = true; }, owner.Token());
    }
    ASSERT_TRUE(RunUntil([&] { return m_res->LoadElements().empty(); }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(Waiting(path));
}

TEST_F(ABLoadTest, GetAssetPathHashNamesTheBundleFile) {
    const struct {
        const char* path;
        bool hash;
        std::string expected;
    } rows[] = {{"ui/a", false, "ui/a.ab"},
                {"a", false, "/a.ab"},
                {"ui/a.bytes", false, "ui/a.bytes"},
                {"ui/Panel", true, "ui/" + std::to_string(XTAppPath::StringHash("panel")) + ".ab"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ABTools::IsHash = row.hash;
        EXPECT_EQ(ABTools::GetAssetPathHash(row.path), row.expected);
    }
    EXPECT_EQ(ABLoadTask::_RevertDir("ui/panel/button.ab"), "ui/panel.ab");
    EXPECT_EQ(ABLoadTask::_RevertDir("ui.ab"), "");
}

// The asset ui/panel/button, with only Res/ui.ab on disk, comes from ui.ab;
// ui.ab's two dependencies are asked for first, the host only once both are
// in, and the task holds one reference on each until it gives them back.
TEST_F(ABLoadTest, ATaskLoadsTheDependenciesBeforeTheEnclosingFoldersBundle) {
    WriteBundle("ui.ab", {{"assets/ui/panel/button.txt", "TextAsset", "button"}});
    WriteText("common.ab", "assets/common/c.txt");
    WriteText("shared.ab", "assets/shared/s.txt");
    WriteManifest({{"ui.ab", {"common.ab", "shared.ab"}}, {"common.ab", {}}, {"shared.ab", {}}});
    UseManifest();
    if (HasFatalFailure()) return;
    // common.ab is loaded already; it answers inside the task's loop.
    Bundle common;
    m_res->LoadElement(TaskKey("common.ab"), [&common](const std::string&, const Bundle& ab) { common = ab; });
    ASSERT_TRUE(RunUntil([&] { return common != nullptr; }));

    ABLoadTask task;
    std::vector<std::string> delivered;
    task.Proc_53("ui/panel/button", platform::AssetType::Of<platform::TextAsset>(),
                 [&](const std::string& asset, const Bundle& ab) {
                     delivered.push_back(asset);
                     EXPECT_NE(m_res->GetCache(TaskKey("shared.ab")), nullptr) << "dependencies first";
                     EXPECT_EQ(ab, task.Bundle());
                 });
    EXPECT_EQ(task.ABPath(), "ui.ab");
    EXPECT_THAT(m_res->LoadElements(), testing::ElementsAre(testing::Key(TaskKey("shared.ab"))))
        << "the host waits for the second dependency";
    ASSERT_TRUE(RunUntil([&] { return !delivered.empty(); }));
    EXPECT_THAT(delivered, testing::ElementsAre("ui/panel/button"));
    EXPECT_EQ(Ref(TaskKey("common.ab")), 2);
    EXPECT_EQ(Ref(TaskKey("shared.ab")), 1);
    EXPECT_EQ(Ref(TaskKey("ui.ab")), 1);
    const auto text = std::dynamic_pointer_cast<platform::TextAsset>(task.GetTgtAsset());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "button");

    task.ReleaseCacha(false);
    m_res->RemoveCacheWithRef(TaskKey("common.ab"), 5.f);
    Frames(21, 0.25);
    ExpectAllUnloaded();
}

TEST_F(ABLoadTest, AnAssetWithoutABundleIsReportedAndNeverCalledBack) {
    ABLoadTask task;
    bool called = false;
    task.Proc_53("ui/none", platform::AssetType::Object(), [&](const std::string&, const Bundle&) { called = true; });
    EXPECT_TRUE(m_log.Has(platform::LogType::Error, "Proc Non-Find m_szTgtAsset = ui/none"));
    Frames(2);
    EXPECT_FALSE(called);
    ExpectAllUnloaded();
}

// Manifests that name a bundle they do not list, go round in a cycle, or
// list a bundle whose file is missing: each is reported naming the bundle,
// every task still ends, and once the tasks give back their references every
// bundle is unloaded.
TEST_F(ABLoadTest, BadManifestsAreReportedAndLeakNoReference) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> manifest;
        std::vector<std::string> files;
        std::vector<std::string> assets;  // one task each
        std::string error;
    } rows[] = {
        {"unlisted dependency", {{"ui.ab", {"ghost.ab"}}}, {"ui.ab"}, {"ui/a"}, "'ui.ab' depends on 'ghost.ab'"},
        {"cycle", {{"a.ab", {"b.ab"}}, {"b.ab", {"a.ab"}}}, {"a.ab", "b.ab"}, {"a/x", "b/x"}, "closes a cycle"},
        {"self", {{"a.ab", {"a.ab"}}}, {"a.ab"}, {"a/x"}, "closes a cycle"},
        {"missing file", {{"ui.ab", {"common.ab"}}, {"common.ab", {}}}, {"ui.ab"}, {"ui/a"},
         "missing dependency AssetPath = " + TaskKey("common.ab") + " of ui.ab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(Local(""));
        const std::size_t before = m_log.Texts(platform::LogType::Error).size();
        for (const std::string& file : row.files) WriteText(file, "assets/" + file.substr(0, file.find('.')) + "/x.txt");
        WriteManifest(row.manifest);
        UseManifest();
        if (HasFatalFailure()) return;
        std::vector<std::unique_ptr<ABLoadTask>> tasks;
        int delivered = 0;
        for (const std::string& asset : row.assets) {
            tasks.push_back(std::make_unique<ABLoadTask>());
            tasks.back()->Proc_53(asset, platform::AssetType::Object(), [&](const std::string&, const Bundle&) { ++delivered; });
        }
        ASSERT_TRUE(RunUntil([&] { return delivered == static_cast<int>(row.assets.size()); }));
        const std::vector<std::string> errors = m_log.Texts(platform::LogType::Error);
        EXPECT_THAT(std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(before), errors.end()),
                    testing::Contains(testing::HasSubstr(row.error)));
        for (const auto& task : tasks) task->ReleaseCacha(false);
        Frames(21, 0.25);
        ExpectAllUnloaded();
        ABLoadTask::_Manifest = nullptr;
    }
}

// Clear unloads everything; a load still in flight completes into the
// emptied maps, is reported by the hooks, and leaves no bundle open.
TEST_F(ABLoadTest, ClearUnloadsEverythingAndALateLoadLeavesNothingOpen) {
    WriteText("ui.ab", "assets/ui/a.txt");
    WriteText("b.ab", "assets/b/a.txt");
    Bundle ui;
    m_res->LoadElement(Local("ui.ab"), [&ui](const std::string&, const Bundle& ab) { ui = ab; });
    ASSERT_TRUE(RunUntil([&] { return ui != nullptr; }));
    bool late = false;
    Bundle lateBundle = ui;
    m_res->LoadElement(Local("b.ab"), [&](const std::string&, const Bundle& ab) { late = true; lateBundle = ab; });
    m_res->Clear();
    EXPECT_TRUE(m_log.Has(platform::LogType::Log, "cache[ui.ab]Unload"));
    EXPECT_FALSE(ui->IsLoaded());
    ASSERT_TRUE(RunUntil([&] { return late; }));
    EXPECT_EQ(lateBundle, nullptr);
    EXPECT_TRUE(m_log.Has(platform::LogType::Error, "FuncLoadElementCompleteAfter Error !"));
    ExpectAllUnloaded();
}

}  // namespace

}  // namespace bundletest

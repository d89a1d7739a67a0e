// [ABCreateObject] [ABLoadMgr] template copies counted until the last one
// goes, scene-load progress each frame and scene release; and the soak of
// random loads, copies, destroys and scene loads on the manual clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "ABLoadFixture.h"
#include "platform/Prefab.h"
#include "platform/Scene.h"

namespace bundletest {

namespace {

using Bundle = std::shared_ptr<platform::AssetBundle>;

class ABCreateObjectTest : public ABLoadTest {
protected:
    ABCreateObjectTest() : m_create(*ABCreateObject::Inst()), m_mgr(*ABLoadMgr::Inst()) {
        WriteText("common.ab", "assets/common/c.txt");
        for (const char* name : {"hero", "tree", "rock"})
            WriteBundle(std::string(name) + ".ab",
                        {{std::string("assets/") + name + "/" + name + ".prefab", "GameObject",
                          std::string(R"({"name": ")") + name + R"(", "children": [{"name": "part"}]})"}});
        WriteBundle("scenes.ab", {{"assets/scenes/battle.unity", "SceneAsset", R"({"name": "Battle", "roots": [{"name": "Ground"}]})"}});
        WriteManifest({{"hero.ab", {"common.ab"}}, {"tree.ab", {"common.ab"}}, {"rock.ab", {}}, {"common.ab", {}},
                       {"scenes.ab", {"common.ab"}}});
    }

    // Starts the template task of `name` ("hero"); on arrival the task goes
    // to ABLoadMgr and the template to ABCreateObject under the asset path.
    void LoadTemplate(const std::string& name, std::function<void()> arrived = {}) {
        const std::string path = name + "/" + name;
        auto task = std::make_shared<ABLoadTask>();
        m_mgr.m_dicLoadTask[path] = task;
        task->Proc_53(path, platform::AssetType::Of<platform::Prefab>(),
                      [this, path, arrived](const std::string&, const Bundle&) {
                          const auto loaded = m_mgr.m_dicLoadTask.at(path);
                          m_mgr.m_dicLoadTask.erase(path);
                          m_mgr.m_dicObjCache[path] = loaded;
                          m_create.InitObjectDef(path, loaded->GetTgtAsset());
                          if (arrived) arrived();
                      });
    }
    platform::Object* Template(const std::string& path) const {
        return m_create.ObjectDefs().at(path)->m_orgCache.get();
    }
    // Starts the scene's task; on arrival its additive load, stopped before activation.
    void LoadScene(std::vector<float>& progress) {
        auto record = std::make_shared<ABSceneLoadData>();
        record->m_szScenePath = "scenes/battle";
        record->m_SceneTask = std::make_shared<ABLoadTask>();
        record->m_fnProgress = [&progress](float p) { progress.push_back(p); };
        record->m_bAddLevel = true;
        m_mgr.m_dicSceneLoad[record->m_szScenePath] = record;
        m_mgr.m_szCurLoadScene = record->m_szScenePath;
        record->m_SceneTask->Proc_53(record->m_szScenePath, platform::AssetType::Of<platform::SceneAsset>(),
                                     [weak = std::weak_ptr(record)](const std::string&, const Bundle&) {
                                         const auto loading = weak.lock();
                                         if (!loading) return;
                                         loading->m_Async = platform::SceneManager::LoadSceneAsync(
                                             "Battle", platform::LoadSceneMode::Additive);
                                         loading->m_Async->allowSceneActivation(false);
                                     });
    }

    ABCreateObject& m_create;
    ABLoadMgr& m_mgr;
};

// Two copies; the first destroyed keeps the template at count 1 with its
// task; the second destroyed releases the task's bundles (waiting 5 s) and
// forgets the template. A copy made holding dependency references adds one
// on common.ab and gives exactly that one back when destroyed, whatever the
// other copy of the template took.
TEST_F(ABCreateObjectTest, TheLastCopyDestroyedReleasesTheTemplatesBundles) {
    const std::pair<bool, bool> kCopies[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto& [refA, refB] : kCopies) {
        SCOPED_TRACE(std::string("dependency references of the copies: ") + (refA ? "yes" : "no") + ", " +
                     (refB ? "yes" : "no"));
        UseManifest();
        if (HasFatalFailure()) return;
        bool arrived = false;
        LoadTemplate("hero", [&arrived] { arrived = true; });
        ASSERT_TRUE(RunUntil([&] { return arrived; }));
        platform::Object* hero = Template("hero/hero");
        platform::GameObject* a = m_create.InstanceObject(hero, refA);
        platform::GameObject* b = m_create.InstanceObject(hero, refB);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Name(), "hero(Clone)");
        EXPECT_EQ(Ref(TaskKey("common.ab")), 1 + int{refA} + int{refB});
        EXPECT_EQ(Ref(TaskKey("hero.ab")), 1);

        m_create.DestroyInistance(a);
        EXPECT_EQ(m_create.ObjectDefs().at("hero/hero")->GetRef(), 1);
        EXPECT_TRUE(m_mgr.m_dicObjCache.contains("hero/hero"));
        EXPECT_EQ(Ref(TaskKey("common.ab")), 1 + int{refB});

        m_create.DestroyInistance(b);
        EXPECT_FALSE(m_create.ObjectDefs().contains("hero/hero"));
        EXPECT_TRUE(m_create.InsObjects().empty());
        EXPECT_TRUE(m_mgr.m_dicObjCache.empty());
        EXPECT_TRUE(Waiting(TaskKey("hero.ab")));
        EXPECT_TRUE(Waiting(TaskKey("common.ab")));
        Frames(21, 0.25);
        ExpectAllUnloaded();
        EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
        ABLoadTask::_Manifest = nullptr;
    }
}

// Not copied within a second, a template is released by the cleanup; a
// later copy of it is untracked, and destroying an untracked object just
// destroys it.
TEST_F(ABCreateObjectTest, ATemplateNotCopiedWithinASecondIsReleased) {
    UseManifest();
    if (HasFatalFailure()) return;
    bool arrived = false;
    LoadTemplate("rock", [&arrived] { arrived = true; });
    ASSERT_TRUE(RunUntil([&] { return arrived; }));
    const std::shared_ptr<platform::Object> rock = m_create.ObjectDefs().at("rock/rock")->m_orgCache;
    Frames(5, 0.25);
    EXPECT_TRUE(m_create.ObjectDefs().empty());
    EXPECT_TRUE(Waiting(TaskKey("rock.ab")));
    platform::GameObject* copy = m_create.InstanceObject(rock.get(), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(m_create.InsObjects().empty());
    m_create.DestroyInistance(copy);
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 0);
}

// The progress callback is called every frame while the load is not done,
// and no more once it is; ReleaseAllScene sends the scene's bundles to the
// waiting map at once and they are unloaded on the next frame.
TEST_F(ABCreateObjectTest, SceneLoadProgressIsReportedEachFrameUntilDone) {
    UseManifest();
    if (HasFatalFailure()) return;
    std::vector<float> progress;
    LoadScene(progress);
    const auto& record = m_mgr.m_dicSceneLoad.at("scenes/battle");
    ASSERT_TRUE(RunUntil([&] { return record->m_Async && record->m_Async->Progress() >= 0.9f; }));
    progress.clear();
    Frames(3, 0.1);
    EXPECT_THAT(progress, testing::ElementsAre(0.9f, 0.9f, 0.9f));
    record->m_Async->allowSceneActivation(true);
    ASSERT_TRUE(RunUntil([&] { return record->m_Async->IsDone(); }));
    const std::size_t reported = progress.size();
    Frames(3, 0.1);
    EXPECT_EQ(progress.size(), reported) << "a finished load is not reported";
    EXPECT_NE(platform::SceneManager::GetSceneByName("Battle"), nullptr);

    m_mgr.ReleaseAllScene();
    EXPECT_TRUE(m_mgr.m_dicSceneLoad.empty());
    EXPECT_TRUE(m_mgr.m_szCurLoadScene.empty());
    EXPECT_TRUE(Waiting(TaskKey("scenes.ab")));
    Frames(1, 0.0);
    EXPECT_FALSE(Waiting(TaskKey("scenes.ab")));
    EXPECT_FALSE(Waiting(TaskKey("common.ab")));
    Frames(21, 0.25);  // the manifest's own wait
    ExpectAllUnloaded();
}

TEST_F(ABCreateObjectTest, ACurrentSceneWithoutARecordIsReportedOnceAndForgotten) {
    m_mgr.m_szCurLoadScene = "scenes/none";
    Frames(3);
    EXPECT_EQ(m_log.Count(platform::LogType::Error), 1);
    EXPECT_TRUE(m_log.Has(platform::LogType::Error, "UpdateAssetbundleScene Error m_szCurLoadScene = scenes/none"));
    EXPECT_TRUE(m_mgr.m_szCurLoadScene.empty());
}

// Random template loads, copies (with and without dependency references),
// destroys, scene loads and scene releases, one or none a frame, for a few
// thousand frames; then everything is given back, and after the waits no
// reference, template or bundle is left.
TEST_F(ABCreateObjectTest, SoakOfRandomLoadsCopiesDestroysAndScenesLeavesNothing) {
    UseManifest();
    if (HasFatalFailure()) return;
    std::mt19937 random(15);
    const std::vector<std::string> names = {"hero", "tree", "rock"};
    std::vector<platform::GameObject*> copies;
    std::vector<float> progress;
    int loads = 0, copied = 0, scenes = 0;
    // At least 3000 frames, and on until the mix did enough of each kind: how
    // many frames a template takes to arrive depends on the machine.
    const auto enough = [&] { return loads > 10 && copied > 100 && scenes > 2; };
    for (int frame = 0; frame < 3000 || (!enough() && frame < 30000); ++frame) {
        const std::string name = names[random() % names.size()];
        const std::string path = name + "/" + name;
        switch (random() % 8) {
        case 0:
            if (!m_mgr.m_dicLoadTask.contains(path) && !m_create.ObjectDefs().contains(path)) {
                LoadTemplate(name);
                ++loads;
            }
            break;
        case 1:
        case 2:
            if (m_create.ObjectDefs().contains(path)) {
                copies.push_back(m_create.InstanceObject(Template(path), random() % 2 == 0));
                ++copied;
            }
            break;
        case 3:
        case 4:
            if (!copies.empty()) {
                const std::size_t at = random() % copies.size();
                m_create.DestroyInistance(copies[at]);
                copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 5:
            if (random() % 20 == 0) {
                if (m_mgr.m_dicSceneLoad.empty()) {
                    LoadScene(progress);
                    ++scenes;
                } else {
                    m_mgr.ReleaseAllScene();
                }
            }
            break;
        default:
            break;
        }
        Frames(1, 0.05);
    }
    EXPECT_GT(loads, 10);
    EXPECT_GT(copied, 100);
    EXPECT_GT(scenes, 2);

    for (platform::GameObject* copy : copies) m_create.DestroyInistance(copy);
    m_mgr.ReleaseAllScene();
    for (const auto& [path, task] : m_mgr.m_dicLoadTask) task->ReleaseCacha(false);
    m_mgr.m_dicLoadTask.clear();
    ASSERT_TRUE(RunUntil([&] { return m_res->LoadElements().empty(); }));
    Frames(30, 0.25);  // the cleanup, then the waits of 5 s
    EXPECT_TRUE(m_create.ObjectDefs().empty());
    EXPECT_TRUE(m_create.InsObjects().empty());
    EXPECT_TRUE(m_mgr.m_dicObjCache.empty());
    ExpectAllUnloaded();
}

}  // namespace

}  // namespace bundletest

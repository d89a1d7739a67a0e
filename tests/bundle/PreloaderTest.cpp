// [MNShaderAsyn] [MNTBLAsynLoad] [MNUIAsyn] [MNAvatarAsyn] the start-up
// preloaders over the sample client: nothing in the local modes; in remote
// mode, against the dev server, their maps, the table texts the file middle
// layer then answers from, and the window of at most 16 requests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "BundleFixture.h"
#include "bundle/MNAsynLoader.h"
#include "foundation/TCK.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Shader.h"
#include "tables/CFileMiddle.h"

namespace bundletest {

namespace {

const std::vector<std::string> kTables = {"config/UI/SctAll", "config/UI/SctAll_SLG", "config/tbl/Hero"};

// The interface templates of the sample's two lists, in push order.
std::vector<std::string> SampleUIPaths() {
    std::vector<std::string> paths;
    for (int i = 1; i <= 17; ++i) paths.push_back("UI/Prefab2/Panel" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    paths.push_back("UI/Prefab2/SLGMap");
    paths.push_back("UI/ILUI/SLGBattle");
    return paths;
}

// The sample project path of a template's resource path.
std::string TemplateProjectPath(const std::string& resourcePath) {
    std::string lower = "assets/" + resourcePath + ".prefab";
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

template <class Map>
std::vector<std::string> Keys(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Each template arrived under its path and is the sample's template of that name.
template <class Map>
void ExpectTemplates(const Map& map, const std::vector<std::string>& paths) {
    EXPECT_EQ(Keys(map), Sorted(paths));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto it = map.find(path);
        ASSERT_NE(it, map.end());
        ASSERT_TRUE(it->second && it->second->root());
        EXPECT_EQ(it->second->root()->Name(), path.substr(path.rfind('/') + 1));
    }
}

class PreloaderTest : public BundleTest {
protected:
    // Remote mode ready, and the tables the interface lists need preloaded.
    void StartRemoteWithTables(std::vector<devserver::FaultRule> faults = {}) {
        UseRemote(std::move(faults));
        StartPackage();
        MNTBLAsynLoad::ClearAll();
        for (const std::string& path : kTables) MNTBLAsynLoad::Push(path);
        MNTBLAsynLoad::RunAll();
        ASSERT_TRUE(RunUntil([] { return MNTBLAsynLoad::IsOver(); }));
    }
};

}  // namespace

TEST_F(PreloaderTest, LocalModesPushNothingAndAreOverAtOnce) {
    StartPackage();  // mode 3
    const struct {
        const char* name;
        std::function<void()> start;
        MNAsynLoader& loader;
    } cases[] = {
        {"shaders", [] { MNShaderAsyn::InitShader_Pre_PushAsyn({"Res/Shaders/Unlit"}); }, MNShaderAsyn::Loader()},
        {"tables", [] { MNTBLAsynLoad::InitTBL_Pre_PushAsyn(); }, MNTBLAsynLoad::Loader()},
        {"interfaces", [] { MNUIAsyn::InitUI_Pre_PushAsyn(); }, MNUIAsyn::Loader()},
        {"avatars", [] { MNAvatarAsyn::InitAvatar_Pre_PushAsyn(); }, MNAvatarAsyn::Loader()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        EXPECT_TRUE(c.loader.LoadActions().empty());
        EXPECT_TRUE(c.loader.IsOver());
    }
    EXPECT_FALSE(MNTBLAsyn::IsRemote());
    EXPECT_EQ(MNTBLAsyn::GetTBLContentByPath("config/tbl/Hero"), "") << "local: the file middle layer reads itself";
}

TEST_F(PreloaderTest, ShadersOfTheRegistryArriveUnderTheirPaths) {
    UseRemote();
    StartPackage();
    ShaderHelper::Init();
    MNShaderAsyn::InitShader_Pre_PushAsyn(ShaderHelper::GetVShaderPath());
    EXPECT_THAT(MNShaderAsyn::Loader().LoadActions(), testing::ElementsAre("Res/Shaders/Unlit", "Res/Shaders/Blur"));
    ASSERT_TRUE(RunUntil([] { return MNShaderAsyn::IsOver(); }));

    const auto blur = MNShaderAsyn::GetShaderContentByPath("Res/Shaders/Blur");
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->shaderName(), "Hidden/Blur");
    EXPECT_EQ(MNShaderAsyn::GetShaderContentByPath("Res/Shaders/Unlit")->shaderName(), "Korrin/Unlit");
    EXPECT_EQ(MNShaderAsyn::GetShaderContentByPath("Res/Shaders/None"), nullptr);
    EXPECT_TRUE(m_console.Has(platform::LogType::Warning, "Empty GetShaderContentByPath Res/Shaders/None"));
    // Preloaded, the registry's synchronous lookup is served in remote mode too.
    EXPECT_EQ(ShaderHelper::Find("Hidden/Blur"), blur);
    EXPECT_FALSE(m_console.Has(platform::LogType::Error, "Remote Mode do not support load Sync"));

    MNShaderAsyn::LoadCheck("Res/Shaders/Blur");
    MNShaderAsyn::ClearAll();
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, "MNShaderAsyn ClearAll 1 != 3"));
    EXPECT_TRUE(MNShaderAsyn::m_mLoadShaderContents().empty());
}

TEST_F(PreloaderTest, TableTextsReachMNTBLAsynAndTheFileMiddleLayerAnswersFromThem) {
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/Hero"), std::nullopt) << "no built-in table Hero";
    StartRemoteWithTables();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(MNTBLAsyn::IsRemote());
    const std::string hero = testsupport::ReadText(fs::path(PREFLIGHT_SAMPLE_CONTENT_DIR) / "assets/1.0.0/config/tbl/Hero.txt");
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/Hero"), hero);
    EXPECT_EQ(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/Hero.txt"), hero);
    EXPECT_THAT(MNTBLAsyn::GetTBLContentByPath("config/UI/SctAll").value_or(""), testing::HasSubstr("<Stage name=\"Login\">"));
    // Not preloaded: the warning, then the file middle layer's own reading.
    EXPECT_THAT(CFileMiddle::LoadFromFile_PreForAsyn("config/tbl/ServerInfo"), testing::Optional(testing::HasSubstr("Ip")));
    EXPECT_TRUE(m_console.Has(platform::LogType::Warning, "Empty GetTBLContentByPath config/tbl/ServerInfo"));

    // The text assets went back to the package once their texts were taken.
    for (const auto& [hash, list] : Manager::Instance()->assetLoaderHashDict())
        EXPECT_THAT(list->loadPath, testing::Not(testing::StartsWith("assets/config/"))) << list->loadPath;
}

TEST_F(PreloaderTest, InterfaceListsPushTheirLoadOnUseTemplatesAndAvatarsTheFixedOnes) {
    StartRemoteWithTables();
    if (HasFatalFailure()) return;
    MNUIAsyn::InitUI_Pre_PushAsyn();
    EXPECT_EQ(MNUIAsyn::Loader().LoadActions(), SampleUIPaths());
    MNAvatarAsyn::InitAvatar_Pre_PushAsyn();
    const std::vector<std::string> avatars(MNAvatarAsyn::con_PreAvatarPaths.begin(), MNAvatarAsyn::con_PreAvatarPaths.end());
    EXPECT_EQ(MNAvatarAsyn::Loader().LoadActions(), avatars);
    ASSERT_TRUE(RunUntil([] { return MNUIAsyn::IsOver() && MNAvatarAsyn::IsOver(); }));
    ExpectTemplates(MNUIAsyn::m_mLoadUIContents(), SampleUIPaths());
    ExpectTemplates(MNAvatarAsyn::m_mLoadAvatarContents(), avatars);
    for (const std::string& path : SampleUIPaths()) EXPECT_EQ(BundleRequests(TemplateProjectPath(path)), 1) << path;
}

TEST_F(PreloaderTest, AnInterfaceListWithAnUnknownTypeRaises) {
    StartRemoteWithTables();
    if (HasFatalFailure()) return;
    const struct {
        const char* element;
        bool raises;
    } cases[] = {{R"(<UI name="A" Type="LoadOnUse"/>)", false},
                 {R"(<UI name="A" Type="resourceAsy_2"/>)", false},
                 {R"(<UI name="A" Type="Later"/>)", true},
                 {R"(<UI name="A"/>)", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        MNTBLAsyn::AddContent("config/UI/SctAll", std::string("<SctAll><Stage>") + c.element + "</Stage></SctAll>");
        MNUIAsyn::ClearAll();
        if (c.raises) {
            EXPECT_THROW(MNUIAsyn::Push_ByPreUIConstPath(), CheckException);
        } else {
            EXPECT_NO_THROW(MNUIAsyn::Push_ByPreUIConstPath());
        }
    }
}

// The dev server holds every template's answer back; until the first one
// arrives the window is full at 16 requests, and at every frame the server
// has seen at most 16 more requests than the preloader has completions.
TEST_F(PreloaderTest, NeverMoreThanSixteenRequestsOutstandingAtTheDevServer) {
    devserver::FaultRule slow;
    slow.pattern = "/bundles/assets/ui/*";
    slow.delayMs = 400;
    StartRemoteWithTables({slow});
    if (HasFatalFailure()) return;
    const std::vector<std::string> paths = SampleUIPaths();
    ASSERT_GT(paths.size(), 16u);
    const auto received = [&] {
        int count = 0;
        for (const std::string& path : paths) count += BundleRequests(TemplateProjectPath(path));
        return count;
    };

    MNUIAsyn::InitUI_Pre_PushAsyn();
    bool windowFull = false;
    const bool over = RunUntil([&] {
        const int completed = static_cast<int>(paths.size()) - MNUIAsyn::Loader().nCount;
        const int seen = received();
        EXPECT_LE(seen, completed + MNAsynLoader::kMaxWaitCount);
        EXPECT_LE(MNUIAsyn::Loader().Outstanding(), MNAsynLoader::kMaxWaitCount);
        if (completed == 0 && seen == MNAsynLoader::kMaxWaitCount) windowFull = true;
        return MNUIAsyn::IsOver();
    });
    ASSERT_TRUE(over);
    EXPECT_TRUE(windowFull) << "the server never saw the full window of 16 before the first answer";
    EXPECT_EQ(MNUIAsyn::Loader().MaxOutstanding(), MNAsynLoader::kMaxWaitCount);
    EXPECT_EQ(received(), static_cast<int>(paths.size())) << "each template requested once";
    ExpectTemplates(MNUIAsyn::m_mLoadUIContents(), paths);
}

// A template the server refuses still completes, with its failure message;
// one that fails once arrives on the package's retry.
TEST_F(PreloaderTest, ARefusedTemplateCompletesWithoutAnAssetAndAFailedOnceOneArrives) {
    devserver::FaultRule refused, failsOnce;
    refused.pattern = "/bundles/assets/static/avatar/pelkon_sp01_ac_1001.prefab.ab";
    refused.status = 404;
    failsOnce.pattern = "/bundles/assets/timeline/prefab/droppartner_1001.prefab.ab";
    failsOnce.failFirst = 1;
    UseRemote({refused, failsOnce});
    StartPackage();
    MNAvatarAsyn::InitAvatar_Pre_PushAsyn();
    ASSERT_TRUE(RunUntil([] { return MNAvatarAsyn::IsOver(); }));
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, "Faild LoadAvatarGO_KRN_Asyn: Static/Avatar/Pelkon_SP01_AC_1001"));
    std::vector<std::string> arrived(MNAvatarAsyn::con_PreAvatarPaths.begin(), MNAvatarAsyn::con_PreAvatarPaths.end());
    std::erase(arrived, "Static/Avatar/Pelkon_SP01_AC_1001");
    ExpectTemplates(MNAvatarAsyn::m_mLoadAvatarContents(), arrived);
    EXPECT_EQ(BundleRequests("assets/timeline/prefab/droppartner_1001.prefab"), 2);
}

// Templates the package already holds are answered inside the request; the
// window still requests every path once and ends over with all of them.
TEST_F(PreloaderTest, CompletionsInsideTheRequestKeepTheWindowRequestingEachPathOnce) {
    StartPackage();  // mode 3: loads come from the shipped bundles
    const std::vector<std::string> paths = SampleUIPaths();
    std::vector<std::shared_ptr<Korrin::AssetLoad::AssetArray>> held;
    for (std::size_t i = 0; i < paths.size(); i += 3) {
        held.push_back(Manager::Instance()->LoadAssets(TemplateProjectPath(paths[i]),
                                                       &platform::AssetType::Of<platform::Prefab>()));
        ASSERT_TRUE(held.back()) << paths[i];
    }
    MNUIAsyn::ClearAll();
    for (const std::string& path : paths) MNUIAsyn::Push(path);
    MNUIAsyn::RunAll();
    ASSERT_TRUE(RunUntil([] { return MNUIAsyn::IsOver(); }));
    ExpectTemplates(MNUIAsyn::m_mLoadUIContents(), paths);
    EXPECT_LE(MNUIAsyn::Loader().MaxOutstanding(), MNAsynLoader::kMaxWaitCount);
    EXPECT_THAT(m_console.Texts(platform::LogType::Error), testing::IsEmpty());
}

}  // namespace bundletest

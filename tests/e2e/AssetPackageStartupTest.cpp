// The asset package after a whole start-up and against remote bundle servers:
// the shipped 1.0.0 client updated to 1.0.2 loads in mode 3 what the update
// changed from the persistent folder and the rest from the package; mode 4
// loads release 1.0.2 over HTTP from the dev server (a second start from the
// bundle cache) and from nginx. Every load goes by project path, and its
// content is compared with the sample project's source file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/support/NginxServer.h"
#include "StartupRun.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/GameConfig.h"
#include "platform/AssetBundle.h"
#include "platform/Prefab.h"
#include "platform/Shader.h"
#include "platform/Sprite.h"
#include "platform/TextAsset.h"
#include "platform/Texture2D.h"
#include "support/ConsoleCapture.h"
#include "ui/UILabel.h"
#include "ui/UISprite.h"
#include "ui/UITexture.h"

namespace fs = std::filesystem;

namespace {

using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetBundleTarget;
using Korrin::AssetLoad::AssetList;
using Korrin::AssetLoad::LoadState;
using Korrin::AssetLoad::LoadThreadMode;
using Manager = Korrin::AssetLoad::AssetLoadManager;

// Where a bundle file of mode 3 is read from.
enum class From { Package, Persistent };

// An asset of the sample project: its project path and type, the release
// whose source file it is in 1.0.2, and where mode 3 reads its bundle after
// the update (a bundle the update changed lies in the persistent folder).
struct Row {
    const char* path;
    const char* type;
    const char* release;
    From mode3;
};

// The templates come first, so that their bundle loaders load common.ab as
// a dependency before anything else asks for it.
constexpr Row kRows[] = {
    {"Assets/Res/UI/Login/LoginPanel.prefab", "GameObject", "1.0.1", From::Persistent},  // label text in 1.0.1
    {"Assets/Res/UI/Main/MainPanel.prefab", "GameObject", "1.0.0", From::Package},
    {"Assets/Res/Tables/Item.txt", "TextAsset", "1.0.1", From::Persistent},  // changed in 1.0.1
    {"Assets/Res/Tables/Skill.txt", "TextAsset", "1.0.0", From::Persistent},  // unchanged, in the changed tables.ab
    {"Assets/Res/Tables/Quest.txt", "TextAsset", "1.0.2", From::Persistent},  // new in 1.0.2
    {"Assets/Res/UI/Textures/banner.png", "Texture2D", "1.0.2", From::Persistent},
    {"Assets/Res/Shaders/Unlit.shader", "Shader", "1.0.0", From::Package},
    {"Assets/Res/UI/Common/common.spriteatlas", "SpriteAtlas", "1.0.0", From::Package},
};

// The one asset mode 4 is asked for synchronously (in a bundle of its own,
// so that no row has asked for it before).
constexpr Row kRemoteSyncRow = {"Assets/Res/Data/StartConfig.asset", "GameConfigSetting", "1.0.0", From::Package};

const fs::path kClientSources = fs::path(PREFLIGHT_SOURCE_ROOT) / "samples/content/client";

fs::path SourceFile(const Row& row) {
    return fs::path(PREFLIGHT_SOURCE_ROOT) / "samples/content/assets" / row.release /
           std::string(row.path).substr(std::string("Assets/").size());
}

std::vector<std::uint8_t> Pixels(const fs::path& image) {
    platform::Texture2D texture;
    EXPECT_TRUE(texture.LoadImage(testsupport::ReadText(image))) << image;
    return texture.GetRawTextureData();
}

// The loaded bundle whose file or address ends in "/" + `bundleName`, or null.
std::shared_ptr<platform::AssetBundle> LoadedBundle(const std::string& bundleName) {
    for (const auto& [path, target] : AssetBundleTarget::AssetBundleTargets()) {
        if (path.ends_with("/" + bundleName) && target->loadState == LoadState::Loaded) return target->assetBundle;
    }
    return nullptr;
}

// The asset a template's reference names, as the bundle that holds it by the
// sample's build map has it loaded.
std::shared_ptr<platform::Asset> Referenced(const nlohmann::json& ref) {
    const std::string path = ref.at("$asset");
    const std::string bundleName = path.starts_with("assets/res/ui/common/") ? "common.ab" : path + ".ab";
    const auto bundle = LoadedBundle(bundleName);
    if (!bundle) {
        ADD_FAILURE() << bundleName << " is not loaded";
        return nullptr;
    }
    return bundle->LoadAsset(path, *platform::AssetType::Find(ref.at("type").get<std::string>()));
}

// The template's widgets against its source: label texts, sprite names, and
// the atlas and texture references resolved to the assets of their bundles.
void ExpectWidgets(const platform::GameObject& object, const nlohmann::json& source) {
    SCOPED_TRACE(object.Name());
    for (const auto& component : source.value("components", nlohmann::json::array())) {
        const std::string type = component.at("type");
        const nlohmann::json& fields = component.at("fields");
        if (type == "UILabel") {
            const auto* label = object.GetComponent<ui::UILabel>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->Text(), fields.at("text"));
        } else if (type == "UISprite") {
            const auto* sprite = object.GetComponent<ui::UISprite>();
            ASSERT_NE(sprite, nullptr);
            ASSERT_NE(sprite->atlas(), nullptr);
            EXPECT_EQ(sprite->atlas(), Referenced(fields.at("atlas")));
            EXPECT_EQ(sprite->spriteName(), fields.at("spriteName"));
        } else if (type == "UITexture") {
            const auto* texture = object.GetComponent<ui::UITexture>();
            ASSERT_NE(texture, nullptr);
            ASSERT_NE(texture->mainTexture(), nullptr);
            EXPECT_EQ(texture->mainTexture(), Referenced(fields.at("mainTexture")));
        } else {
            ADD_FAILURE() << "the sample names a widget this test does not know: " << type;
        }
    }
    for (const auto& child : source.value("children", nlohmann::json::array())) {
        const platform::GameObject* found = object.FindChild(child.at("name").get<std::string>());
        ASSERT_NE(found, nullptr) << child.at("name");
        ExpectWidgets(*found, child);
    }
}

// The loaded asset equals the row's source file.
void ExpectContent(const Row& row, const std::shared_ptr<platform::Asset>& asset) {
    const std::string source = testsupport::ReadText(SourceFile(row));
    if (const auto text = std::dynamic_pointer_cast<platform::TextAsset>(asset)) {
        EXPECT_EQ(std::string(text->bytes().begin(), text->bytes().end()), source);
    } else if (const auto texture = std::dynamic_pointer_cast<platform::Texture2D>(asset)) {
        EXPECT_EQ(texture->GetRawTextureData(), Pixels(SourceFile(row)));
    } else if (const auto shader = std::dynamic_pointer_cast<platform::Shader>(asset)) {
        const auto json = nlohmann::json::parse(source);
        EXPECT_EQ(shader->shaderName(), json.at("name"));
        EXPECT_EQ(shader->source(), json.at("source"));
    } else if (const auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(asset)) {
        std::vector<std::string> names;
        for (const auto& sprite : atlas->GetSprites()) names.push_back(sprite->Name());
        std::vector<std::string> expected;
        const auto json = nlohmann::json::parse(source);
        for (const auto& sprite : json.at("sprites")) expected.push_back(sprite.at("name"));
        EXPECT_EQ(names, expected);
        ASSERT_NE(atlas->texture(), nullptr);
        // The atlas's texture is the image beside it.
        EXPECT_EQ(atlas->texture()->GetRawTextureData(), Pixels(fs::path(SourceFile(row)).replace_extension(".png")));
    } else if (const auto prefab = std::dynamic_pointer_cast<platform::Prefab>(asset)) {
        ASSERT_NE(prefab->root(), nullptr);
        ExpectWidgets(*prefab->root(), nlohmann::json::parse(source));
    } else if (const auto record = std::dynamic_pointer_cast<Korrin::AssetLoad::GameConfigSetting>(asset)) {
        const auto fields = nlohmann::json::parse(source).at("fields");
        EXPECT_EQ(record->DownloadTryTimes, fields.at("DownloadTryTimes"));
        EXPECT_EQ(record->Version, fields.at("Version"));
    } else {
        ADD_FAILURE() << "no content check for " << row.type;
    }
}

// The list of one row: done, with one asset of the row's type read from a
// bundle under `root`, equal to its source.
void ExpectServed(const Row& row, const AssetList& list, const std::string& root) {
    SCOPED_TRACE(row.path);
    ASSERT_TRUE(list.isDone());
    ASSERT_TRUE(list.Assets);
    ASSERT_EQ(list.Assets->Length(), 1u);
    const auto& asset = list.Assets->items[0];
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->Type().Name(), row.type);
    const auto& bundleLoader = list.loaders()->front()->assetBundleLoader;
    ASSERT_TRUE(bundleLoader && bundleLoader->mainAssetBundle);
    EXPECT_THAT(bundleLoader->mainAssetBundle->loadPath, testing::StartsWith(root + "/"));
    EXPECT_EQ(bundleLoader->mainAssetBundle->loadState, LoadState::Loaded);
    if (std::string(row.type) == "GameObject") {
        std::vector<std::string> dependencies;
        for (int i = 0; i < bundleLoader->_dependencesCount; ++i)
            dependencies.push_back((*bundleLoader->_dependenceList)[i]->loadPath);
        EXPECT_THAT(dependencies, testing::Contains(testing::EndsWith("/common.ab")));
    }
    ExpectContent(row, asset);
}

// The errors the console raised, but for the `expected` line.
std::vector<std::string> UnexpectedErrors(const testsupport::ConsoleCapture& console,
                                          const std::string& expected = {}) {
    std::vector<std::string> errors;
    for (const auto type : {platform::LogType::Error, platform::LogType::Exception, platform::LogType::Assert}) {
        for (const std::string& text : console.Texts(type)) {
            if (text != expected) errors.push_back(text);
        }
    }
    return errors;
}

// The remote mode's notice on a synchronous request for the sync row.
std::string RemoteSyncNotice(const std::string& remoteUrl) {
    return "Remote Mode do not support load Sync " + remoteUrl + "/assets/res/data/startconfig.asset.ab";
}

class AssetPackageStartupTest : public SampleStartupRun {
protected:
    void TearDown() override {
        StopPackage();
        if (m_nginx) m_nginx->Stop();
        SampleStartupRun::TearDown();
    }

    // Starts the package with the record of the data folder and runs frames
    // until it can serve loads.
    Manager& StartPackage() {
        Korrin::AssetLoad::GameConfig::ResetCachedPaths();
        Manager& manager = *Manager::Instance();
        auto inited = std::make_shared<int>(0);
        manager.OnAssetLoadModuleInited([inited] { ++*inited; });
        EXPECT_TRUE(RunUntil([&] { return *inited > 0; })) << "the package never became ready";
        EXPECT_EQ(*inited, 1);
        EXPECT_TRUE(manager.Prepared());
        return manager;
    }
    // The package's reset, as its own tests do: its singletons and every
    // loaded bundle go; the folders stay.
    static void StopPackage() {
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }

    // Every row requested in one frame in `mode`. A synchronous list is done
    // on return; an asynchronous one calls its callback once, in a later frame.
    std::vector<std::shared_ptr<AssetList>> LoadRows(Manager& manager, LoadThreadMode mode) {
        std::vector<std::shared_ptr<AssetList>> lists;
        auto calls = std::make_shared<std::vector<int>>(std::size(kRows), 0);
        for (std::size_t i = 0; i < std::size(kRows); ++i) {
            const auto* type = platform::AssetType::Find(kRows[i].type);
            if (mode == LoadThreadMode::Synchronous) {
                lists.push_back(manager.LoadAssetList(kRows[i].path, type));
                EXPECT_TRUE(lists.back()->isDone()) << kRows[i].path;
                continue;
            }
            std::weak_ptr<std::vector<int>> weak = calls;
            lists.push_back(manager.LoadAssetsAsync(kRows[i].path, type, true,
                                                    [weak, i](const std::shared_ptr<AssetArray>&) {
                                                        if (auto counts = weak.lock()) ++(*counts)[i];
                                                    }));
            EXPECT_EQ((*calls)[i], 0) << kRows[i].path << " was not loaded asynchronously";
        }
        if (mode == LoadThreadMode::Asynchronous) {
            EXPECT_TRUE(RunUntil([&] { return std::ranges::all_of(*calls, [](int n) { return n > 0; }); }))
                << "callbacks missing";
            RunUntil([] { return false; }, 0.5);  // a second call would come in these frames
            for (std::size_t i = 0; i < std::size(kRows); ++i) EXPECT_EQ((*calls)[i], 1) << kRows[i].path;
        }
        return lists;
    }

    // A copy of the sample's data folder whose record selects mode 4 with
    // bundles at `remoteUrl`, as the application's data folder.
    void UseRemoteRecord(const std::string& remoteUrl) {
        const fs::path data = m_tmp.Path() / "data-remote";
        fs::copy(kClientSources / "Data", data, fs::copy_options::recursive);
        auto record = nlohmann::json::parse(
            testsupport::ReadText(kClientSources / "Data-remote/Resources/Korrin/GameConfig.asset"));
        record["fields"]["RemoteURL"] = remoteUrl;
        testsupport::WriteText(data / "Resources/Korrin/GameConfig.asset", record.dump());
        platform::Application::SetDataPath(data.string());
    }

    // Mode 4 at `remoteUrl`: a synchronous request reports that it goes on
    // asynchronously and completes later; then every row asynchronously.
    void ExpectRemoteStartServesRelease102(const std::string& remoteUrl) {
        Manager& manager = StartPackage();
        EXPECT_TRUE(m_console.Has(platform::LogType::Log, "Current BundleVerison Version is : [1.0.2]"));
        const auto sync = manager.LoadAssetList(kRemoteSyncRow.path, platform::AssetType::Find(kRemoteSyncRow.type));
        EXPECT_TRUE(m_console.Has(platform::LogType::Error, RemoteSyncNotice(remoteUrl)));
        EXPECT_FALSE(sync->isDone());
        ASSERT_TRUE(RunUntil([&] { return sync->isDone(); }));
        ExpectServed(kRemoteSyncRow, *sync, remoteUrl);

        const auto lists = LoadRows(manager, LoadThreadMode::Asynchronous);
        for (std::size_t i = 0; i < lists.size(); ++i) ExpectServed(kRows[i], *lists[i], remoteUrl);
    }

    std::unique_ptr<benchsupport::NginxServer> m_nginx;
};

TEST_F(AssetPackageStartupTest, Mode3AfterTheUpdateReadsChangedBundlesFromThePersistentFolderAndTheRestFromThePackage) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    ExpectShippedClientReachesTheNewestRelease();
    if (HasFatalFailure()) return;
    // The hot start has started the package; this test starts its own once
    // the start-up's chain is over.
    ASSERT_TRUE(RunUntil([this] { return Record("[INFO]StateChange = Suc").has_value(); }));
    StopPackage();
    testsupport::ConsoleCapture console;

    const std::string persistent = CResPath::GetLocalPath("KRN");
    const std::string package = (kSamples / "client/StreamingAssets/KRN").string();
    ASSERT_THAT(persistent, testing::EndsWith("ab_ad/KRN"));
    ASSERT_TRUE(fs::exists(persistent + "/assets/res/tables/quest.txt.ab"));
    ASSERT_FALSE(fs::exists(package + "/assets/res/tables/quest.txt.ab"));  // only the update brought it

    for (const LoadThreadMode mode : {LoadThreadMode::Synchronous, LoadThreadMode::Asynchronous}) {
        SCOPED_TRACE(mode == LoadThreadMode::Synchronous ? "synchronous" : "asynchronous");
        Manager& manager = StartPackage();
        EXPECT_TRUE(console.Has(platform::LogType::Log, "Asset Load Mode is : AssetBundle_PersistentDataPath"));
        EXPECT_TRUE(console.Has(platform::LogType::Log, "Current BundleVerison Version is : [1.0.2]"));
        const auto lists = LoadRows(manager, mode);
        for (std::size_t i = 0; i < lists.size(); ++i)
            ExpectServed(kRows[i], *lists[i], kRows[i].mode3 == From::Persistent ? persistent : package);
        StopPackage();
    }
    EXPECT_THAT(UnexpectedErrors(console), testing::IsEmpty());
}

TEST_F(AssetPackageStartupTest, Mode4FromTheDevServerAndASecondStartFromTheBundleCache) {
    devserver::DevServerOptions options;
    options.root = m_tmp.Path() / "server";
    options.bundles = kSamples / "remote";
    m_server = std::make_unique<devserver::DevServer>(std::move(options));
    m_server->Start();
    const std::string remoteUrl = m_server->BaseUrl() + "/bundles";
    UseRemoteRecord(remoteUrl);
    testsupport::ConsoleCapture console;

    ExpectRemoteStartServesRelease102(remoteUrl);
    if (HasFatalFailure()) return;
    const auto manifest = Manager::Instance()->assetBundleManifest();
    ASSERT_TRUE(manifest);
    const auto requests = [&](const std::string& name) { return m_server->RequestCount("/bundles/" + name); };
    // The manifest and the version tree are fetched without a hash each start;
    // every other bundle with its manifest hash, once.
    const std::vector<std::string> unhashed = {"AssetBundleManifest", "versioninfo.ab"};
    std::map<std::string, int> first;
    for (const std::string& name : manifest->GetAllAssetBundles()) {
        if (std::ranges::find(unhashed, name) == unhashed.end()) first[name] = requests(name);
    }
    for (const char* name : {"login.ab", "common.ab", "tables.ab", "assets/res/tables/quest.txt.ab",
                             "assets/res/ui/textures/banner.png.ab", "assets/res/data/startconfig.asset.ab"})
        EXPECT_EQ(first[name], 1) << name;
    for (const std::string& name : unhashed) EXPECT_EQ(requests(name), 1) << name;

    // A second start: the package begins afresh; the temporary-cache folder stays.
    StopPackage();
    Manager& manager = StartPackage();
    const auto lists = LoadRows(manager, LoadThreadMode::Asynchronous);
    for (std::size_t i = 0; i < lists.size(); ++i) ExpectServed(kRows[i], *lists[i], remoteUrl);
    for (const auto& [name, count] : first) EXPECT_EQ(requests(name), count) << name << " was fetched again";
    for (const std::string& name : unhashed) EXPECT_EQ(requests(name), 2) << name;
    EXPECT_THAT(UnexpectedErrors(console, RemoteSyncNotice(remoteUrl)), testing::IsEmpty());
}

TEST_F(AssetPackageStartupTest, Mode4FromNginx) {
    if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
    m_nginx = std::make_unique<benchsupport::NginxServer>(kSamples / "remote", m_tmp.Path() / "nginx");
    ASSERT_TRUE(m_nginx->Start()) << testsupport::ReadText(m_tmp.Path() / "nginx" / "error.log");
    const std::string remoteUrl = "http://127.0.0.1:" + std::to_string(m_nginx->Port());
    UseRemoteRecord(remoteUrl);
    testsupport::ConsoleCapture console;

    ExpectRemoteStartServesRelease102(remoteUrl);
    EXPECT_THAT(UnexpectedErrors(console, RemoteSyncNotice(remoteUrl)), testing::IsEmpty());
}

}  // namespace

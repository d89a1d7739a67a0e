// preflight-release relations: the relation text and relation bundle of a
// bundle build, read back by the client's ALLoadRelation from the folders it
// reads them from; the command's refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "ReleaseTool.h"
#include "bundle/ABLoadResource.h"
#include "bundle/ALLoadRelation.h"
#include "foundation/CResPath.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/GameObject.h"
#include "platform/Player.h"
#include "platform/Time.h"
#include "support/ConsoleCapture.h"
#include "support/PathCaches.h"
#include "support/TempDirTest.h"

namespace fs = std::filesystem;

namespace {

std::string Ref(const std::string& name, const std::string& type) {
    return R"({"$asset": ")" + name + R"(", "type": ")" + type + R"("})";
}

class ReleaseRelationsTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        // login.ab -> common.ab -> atlas texture's own bundle: a dependency
        // of a dependency is listed too.
        Write("project/Assets/Res/Tables/Item.txt", "ID\n1\n");
        Write("project/Assets/Res/UI/Common/Atlas.png", "\x89PNG atlas");
        Write("project/Assets/Res/UI/Common/atlas.spriteatlas",
              R"({"texture": )" + Ref("assets/res/ui/textures/atlas.png", "Texture2D") + R"(, "sprites": []})");
        Write("project/Assets/Res/UI/Textures/atlas.png", "\x89PNG other");
        Write("project/Assets/Res/UI/Login/Login.prefab",
              R"({"name": "Login", "components": [{"type": "UISprite", "fields": {"atlas": )" +
                  Ref("assets/res/ui/common/atlas.spriteatlas", "SpriteAtlas") + "}}]}");
        Write("bundles.map", "tables.ab\tAssets/Res/Tables/*.txt\ncommon.ab\tAssets/Res/UI/Common/**\n"
                             "login.ab\tAssets/Res/UI/Login/*.prefab\n");
        m_persistent = platform::Application::PersistentDataPath();
        platform::Application::SetPersistentDataPath(m_tmp / "client");
        testsupport::ResetPathCaches();
        ALLoadRelation::Destroy();
    }
    void TearDown() override {
        ALLoadRelation::Destroy();
        platform::AssetBundle::UnloadAllAssetBundles(true);
        platform::Application::SetPersistentDataPath(m_persistent);
        testsupport::ResetPathCaches();
    }

    int Cli(std::vector<std::string> args) {
        m_out.str("");
        m_err.str("");
        args.insert(args.begin(), "relations");
        return release::RunCli(args, m_out, m_err);
    }
    int Relations(const std::string& out) {
        return Cli({"--assets", m_tmp / "project/Assets", "--map", m_tmp / "bundles.map", "--out", out,
                    "--export-dir", "KRN"});
    }

    static std::vector<ALHostRelation> Records() {
        const ALLoadRelation& relation = ALLoadRelation::GetInstance();
        std::vector<ALHostRelation> records;
        for (const char* target : {"assets/res/tables/item.txt", "assets/res/ui/common/atlas.png",
                                   "assets/res/ui/common/atlas.spriteatlas", "assets/res/ui/login/login.prefab",
                                   "assets/res/ui/textures/atlas.png"}) {
            const auto record = relation.GetHostData(target);
            EXPECT_TRUE(record) << target;
            if (record) records.push_back(*record);
        }
        return records;
    }

    std::ostringstream m_out, m_err;
    testsupport::ConsoleCapture m_console;
    std::string m_persistent;
};

TEST_F(ReleaseRelationsTest, BothFileKindsReadBackIntoTheClientsMaps) {
    const std::string bundle = CResPath::GetPackageRelation_LocalPath() + "/relation.pb";
    const std::string text = CResPath::GetRealRelationDir() + "/relation.txt";
    ASSERT_EQ(Relations(bundle), cli::kExitSuccess) << m_err.str();
    EXPECT_EQ(m_out.str(), "relations: 5 record(s) written to " + bundle + "\n");
    ASSERT_EQ(Relations(text), cli::kExitSuccess) << m_err.str();

    const std::vector<ALHostRelation> expected = {
        {"assets/res/tables/item.txt", "tables.ab", "KRN", "TextAsset", {}},
        {"assets/res/ui/common/atlas.png", "common.ab", "KRN", "Texture2D", {"assets/res/ui/textures/atlas.png.ab"}},
        {"assets/res/ui/common/atlas.spriteatlas", "common.ab", "KRN", "SpriteAtlas",
         {"assets/res/ui/textures/atlas.png.ab"}},
        {"assets/res/ui/login/login.prefab", "login.ab", "KRN", "GameObject",
         {"assets/res/ui/textures/atlas.png.ab", "common.ab"}},
        {"assets/res/ui/textures/atlas.png", "assets/res/ui/textures/atlas.png.ab", "KRN", "Texture2D", {}},
    };
    // The client reads its relation bundles through the bundle loader the
    // application core carries; they open on later frames.
    platform::Player player(std::make_unique<platform::ManualClock>());
    platform::GameObject::Create("ABLoadResource")->AddComponent<ABLoadResource>();
    ALLoadRelation& relation = ALLoadRelation::GetInstance();
    int calls = 0;
    relation.Init([&calls](std::any) { ++calls; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls == 0 && std::chrono::steady_clock::now() < end) player.RunFrame();
    EXPECT_EQ(calls, 1);
    player.RunFrame();  // the loader unloads the relation bundle it was given back
    EXPECT_EQ(relation.LoadCount(), 1u);
    EXPECT_EQ(relation.HostCount(), expected.size());
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(relation.GetDependesData("login.ab"), expected[3].m_arrDepend);
    EXPECT_FALSE(relation.GetDependesData("tables.ab"));

    relation.Reset();
    ASSERT_TRUE(relation.LoadRealRelation(""));
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(m_console.Count(platform::LogType::Error), 0);

    // The relation bundle holds that text as its one asset.
    const auto loaded = platform::AssetBundle::LoadFromFile(bundle);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetAllAssetNames(), std::vector<std::string>{"relation.txt"});
    EXPECT_TRUE(nlohmann::json::parse(testsupport::ReadText(text)).is_array());
}

TEST_F(ReleaseRelationsTest, SameInputSameBytes) {
    ASSERT_EQ(Relations(m_tmp / "a/relation.pb"), cli::kExitSuccess) << m_err.str();
    ASSERT_EQ(Relations(m_tmp / "b/relation.pb"), cli::kExitSuccess) << m_err.str();
    EXPECT_EQ(Read("a/relation.pb"), Read("b/relation.pb"));
}

TEST_F(ReleaseRelationsTest, RefusalsAreOneLineWithTheirExitCode) {
    Write("bad.map", "tables.ab\n");
    Write("unmatched.map", "none.ab\tAssets/Nothing/*.txt\n");
    Write("blocker", "a file where a folder should be");
    const std::string assets = m_tmp / "project/Assets";
    const std::string map = m_tmp / "bundles.map";
    const std::string out = m_tmp / "out/relation.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {"no --out", {"--assets", assets, "--map", map}, cli::kExitUsage, "--out is required"},
        {"unknown option", {"--assets", assets, "--map", map, "--out", out, "--bundle"}, cli::kExitUsage,
         "unknown option --bundle"},
        {"other extension", {"--assets", assets, "--map", map, "--out", m_tmp / "out/relation.json"},
         cli::kExitFailure, "must end in .txt (relation text) or .pb (relation bundle)"},
        {"no asset folder", {"--assets", m_tmp / "missing", "--map", map, "--out", out}, cli::kExitFailure,
         "Not an asset folder"},
        {"no map", {"--assets", assets, "--map", m_tmp / "missing.map", "--out", out}, cli::kExitFailure, "missing.map"},
        {"bad map line", {"--assets", assets, "--map", m_tmp / "bad.map", "--out", out}, cli::kExitFailure, "line 1"},
        {"pattern matches nothing", {"--assets", assets, "--map", m_tmp / "unmatched.map", "--out", out},
         cli::kExitFailure, "matches no asset"},
        {"cannot write", {"--assets", assets, "--map", map, "--out", m_tmp / "blocker/relation.pb"}, cli::kExitFailure,
         "Cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cli(c.args), c.code);
        const std::string err = m_err.str();
        EXPECT_TRUE(err.starts_with("preflight-release relations: ")) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(m_out.str().empty());
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ReleaseRelationsTest, HelpNamesTheCommand) {
    std::ostringstream out, err;
    ASSERT_EQ(release::RunCli({"--help"}, out, err), cli::kExitSuccess);
    EXPECT_NE(out.str().find("relations --assets DIR --map MAP --out FILE [--export-dir NAME]"), std::string::npos);
    ASSERT_EQ(Cli({"--help"}), cli::kExitSuccess);
    EXPECT_NE(m_out.str().find("AssetRelation_Android"), std::string::npos);
}

}  // namespace

#pragma once
// Fixture of the loader and load-manager tests: the load-configuration
// fixture plus a small asset project built by the release tool into the
// package's bundle folder (StreamingAssets/KRN, mode 2) and, for remote
// mode, into a folder of bundles without the offset header.
//
// The project (bundle: project paths):
//   tables.ab   Assets/Res/Tables/Item.txt, Skill.txt
//   shared.ab   Assets/Res/Shared/shared.png
//   a.ab        Assets/Res/UI/A/a.spriteatlas  (texture: shared.png)
//   b.ab        Assets/Res/UI/B/b.spriteatlas  (texture: shared.png)
//   combo.ab    Assets/Res/Data/combo.asset    (refers to Item.txt, shared.png, a.spriteatlas)
//   default bundles: Assets/Res/Mixed/a_note.txt, b_icon.png, c_logo.png

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>

#include "LoadConfigFixture.h"
#include "ReleaseTool.h"
#include "korrin/AssetLoadManager.h"
#include "platform/AssetBundle.h"

namespace korrintest {

class AssetLoadTest : public LoadConfigTest {
protected:
    using Manager = Korrin::AssetLoad::AssetLoadManager;
    using Mode = Korrin::AssetLoad::ResourcesLoadMode;

    void TearDown() override {
        LoadConfigTest::TearDown();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }

    // Builds the project into the package's bundle folder (and, when given,
    // a remote folder), stores the configuration of `mode` and starts the
    // manager.
    Manager& Start(Mode mode, nlohmann::json fields = nlohmann::json::object()) {
        BuildProject();
        WriteConfig(mode, std::move(fields));
        return *Manager::Instance();
    }

    void BuildProject() {
        const std::string assets = m_tmp / "project/Assets";
        const std::string png = Png();
        testsupport::WriteText(assets + "/Res/Tables/Item.txt", "item");
        testsupport::WriteText(assets + "/Res/Tables/Skill.txt", "skill");
        testsupport::WriteText(assets + "/Res/Shared/shared.png", png);
        testsupport::WriteText(assets + "/Res/UI/A/a.spriteatlas", Atlas("a"));
        testsupport::WriteText(assets + "/Res/UI/B/b.spriteatlas", Atlas("b"));
        const nlohmann::json combo = {
            {"type", "GameConfigSetting"},
            {"fields",
             {{"m_vOtherBuildData", nlohmann::json::array()},
              {"refs",
               {{{"$asset", "assets/res/tables/item.txt"}},
                {{"$asset", "assets/res/shared/shared.png"}},
                {{"$asset", "assets/res/ui/a/a.spriteatlas"}}}}}}};
        testsupport::WriteText(assets + "/Res/Data/combo.asset", combo.dump());
        testsupport::WriteText(assets + "/Res/Mixed/a_note.txt", "note");
        testsupport::WriteText(assets + "/Res/Mixed/b_icon.png", png);
        testsupport::WriteText(assets + "/Res/Mixed/c_logo.png", png);
        testsupport::WriteText(m_tmp / "project/bundles.map",
                               "tables.ab\tAssets/Res/Tables/*.txt\n"
                               "shared.ab\tAssets/Res/Shared/**\n"
                               "a.ab\tAssets/Res/UI/A/**\n"
                               "b.ab\tAssets/Res/UI/B/**\n"
                               "combo.ab\tAssets/Res/Data/**\n");
        release::BuildBundles({assets, m_tmp / "project/bundles.map", StreamingKRN(), "fixture-1", RemoteDir()});
    }
    // The bundles of remote mode (no offset header).
    std::string RemoteDir() const { return m_tmp / "remote"; }
    std::string BundlePath(const std::string& name) const { return StreamingKRN() + "/" + name; }

    // Runs frames for a while so that every pending load has completed.
    void WaitForAssetWorkers() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) Frames(1, 0.0);
    }

    static const platform::AssetType* Type(const char* name) { return platform::AssetType::Find(name); }
    static Korrin::AssetLoad::AssetBundleTarget& Target(const std::string& path) {
        return *Korrin::AssetLoad::AssetBundleTarget::AssetBundleTargets().at(path);
    }

private:
    static std::string Atlas(const std::string& sprite) {
        return nlohmann::json{{"texture", {{"$asset", "assets/res/shared/shared.png"}, {"type", "Texture2D"}}},
                              {"sprites", {{{"name", sprite}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}}}
            .dump();
    }

};

}  // namespace korrintest

#pragma once
// Fixture of the resource-pool and template-pool tests: the load-configuration
// fixture with a small project built by the release tool into the package's
// bundle folder, the package started in mode 2 on it.
//
// The project (bundle: project paths):
//   tables.ab   Assets/Res/Tables/Item.txt, Skill.txt
//   shared.ab   Assets/Res/Shared/shared.png
//   icons.ab    Assets/KorrinSpriteAtlas/icons/icons.spriteatlas (sprite "star")
//   cube.ab     Assets/Res/Prefabs/Cube.prefab  (a root "Cube" with a child "Face")

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "LoadConfigFixture.h"
#include "ReleaseTool.h"
#include "korrin/AssetList.h"
#include "korrin/AssetLoadManager.h"
#include "platform/AssetBundle.h"

namespace korrintest {

class ResourcePoolTest : public LoadConfigTest {
protected:
    using Manager = Korrin::AssetLoad::AssetLoadManager;

    static constexpr const char* kItem = "Assets/Res/Tables/Item.txt";
    static constexpr const char* kSkill = "Assets/Res/Tables/Skill.txt";
    static constexpr const char* kTables = "Assets/Res/Tables";
    static constexpr const char* kCube = "Assets/Res/Prefabs/Cube.prefab";

    ResourcePoolTest() {
        BuildProject();
        WriteConfig(Korrin::AssetLoad::ResourcesLoadMode::AssetBundle_StreamingAssets);
    }
    void TearDown() override {
        LoadConfigTest::TearDown();
        platform::AssetBundle::UnloadAllAssetBundles(true);
    }

    // Counts the completion calls of the asset lists from now on (every
    // request that reaches the asset load manager makes one), passing them on.
    int& CountManagerCalls() {
        auto counted = std::make_shared<int>(0);
        m_counted = counted;
        auto pass = Korrin::AssetLoad::AssetList::onAssetListLoaded;
        Korrin::AssetLoad::AssetList::onAssetListLoaded = [counted, pass](Korrin::AssetLoad::AssetList& list) {
            ++*counted;
            if (pass) pass(list);
        };
        return *counted;
    }
    // Whether the asset load manager still holds a list with this asset array.
    static bool ListLoaded(std::int32_t arrayHash) {
        return Manager::Instance()->assetLoaderHashDict().contains(arrayHash);
    }
    static const platform::AssetType* Type(const char* name) { return platform::AssetType::Find(name); }

private:
    void BuildProject() {
        const std::string assets = m_tmp / "project/Assets";
        const std::string png = Png();
        testsupport::WriteText(assets + "/Res/Tables/Item.txt", "item");
        testsupport::WriteText(assets + "/Res/Tables/Skill.txt", "skill");
        testsupport::WriteText(assets + "/Res/Shared/shared.png", png);
        testsupport::WriteText(
            assets + "/KorrinSpriteAtlas/icons/icons.spriteatlas",
            nlohmann::json{{"texture", {{"$asset", "assets/res/shared/shared.png"}, {"type", "Texture2D"}}},
                           {"sprites", {{{"name", "star"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}}}
                .dump());
        testsupport::WriteText(assets + "/Res/Prefabs/Cube.prefab",
                               R"({"name": "Cube", "children": [{"name": "Face", "position": [0, 1, 0]}]})");
        testsupport::WriteText(m_tmp / "project/bundles.map",
                               "tables.ab\tAssets/Res/Tables/*.txt\n"
                               "shared.ab\tAssets/Res/Shared/**\n"
                               "icons.ab\tAssets/KorrinSpriteAtlas/**\n"
                               "cube.ab\tAssets/Res/Prefabs/**\n");
        release::BuildBundles({assets, m_tmp / "project/bundles.map", StreamingKRN(), "pool-1", ""});
    }

    std::shared_ptr<int> m_counted;

};

}  // namespace korrintest

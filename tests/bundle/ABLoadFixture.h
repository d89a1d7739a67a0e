#pragma once
// Fixture of the bundle loader tests: the package's fixture (player on a
// manual clock) with a fresh local resource root, a game object carrying
// ABLoadResource (and so ABLoadMgr and ABCreateObject), and small bundles
// written straight into Res/ of the root.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bundle/ABCreateObject.h"
#include "bundle/ABLoadMgr.h"
#include "bundle/ABLoadResource.h"
#include "bundle/ABLoadTask.h"
#include "foundation/CResPath.h"
#include "korrin/KorrinFixture.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/GameObject.h"
#include "support/StartupState.h"
#include "support/TempDir.h"

namespace bundletest {

struct BundleAsset {
    std::string name;  // lower-case project path
    std::string type;
    std::string payload;
};

class ABLoadTest : public korrintest::KorrinTest {
protected:
    ABLoadTest() : m_persistent(platform::Application::PersistentDataPath()) {
        testsupport::ResetStartupState();
        platform::Application::SetPersistentDataPath(m_tmp / "Persistent");
        testsupport::ResetPathCaches();
        m_core = platform::GameObject::Create("core");
        m_res = m_core->AddComponent<ABLoadResource>();
    }
    void TearDown() override {
        platform::Object::Destroy(m_core);
        platform::Object::DestroyMarked();
        platform::AssetBundle::UnloadAllAssetBundles(true);
        testsupport::ResetStartupState();
        KorrinTest::TearDown();
        platform::Application::SetPersistentDataPath(m_persistent);
        testsupport::ResetPathCaches();
    }

    // The full local path of Res/<name>, as the loader's keys spell it.
    static std::string Local(const std::string& name) { return CResPath::GetAssetBundle_LocalPath("Res/" + name); }
    // The key a task uses for a bundle name without a folder ("Res//ui.ab").
    static std::string TaskKey(const std::string& name) { return Local("/" + name); }

    static void WriteBundle(const std::string& name, const std::vector<BundleAsset>& assets) {
        platform::BundleWriter writer;
        for (const BundleAsset& asset : assets) {
            const std::vector<std::uint8_t> raw(asset.payload.begin(), asset.payload.end());
            writer.Add(asset.name, asset.type, raw);
        }
        const std::vector<std::uint8_t> bytes = writer.Finish();
        const std::filesystem::path path = Local(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static void WriteText(const std::string& name, const std::string& asset) {
        WriteBundle(name, {{asset, "TextAsset", "text of " + asset}});
    }
    // The manifest bundle Res/AssetBundleManifest: bundle name -> direct dependencies.
    static void WriteManifest(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [name, dependencies] : bundles)
            list.push_back({{"name", name}, {"hash", "0123456789abcdef0123456789abcdef"}, {"dependencies", dependencies}});
        WriteBundle("AssetBundleManifest",
                    {{"AssetBundleManifest", "AssetBundleManifest", nlohmann::json{{"bundles", list}}.dump()}});
    }
    // Sets the tasks' manifest and waits until it has loaded.
    void UseManifest() {
        ABLoadTask::_Manifest = std::make_shared<ABManifest>(Local("AssetBundleManifest.manifest"));
        ASSERT_TRUE(RunUntil([] { return ABLoadTask::_Manifest->IsInit(); }));
    }

    // The count of a loaded bundle; -1 when it is not loaded.
    int Ref(const std::string& path) const {
        const auto cache = m_res->GetCache(path);
        return cache ? cache->GetRef() : -1;
    }
    bool Waiting(const std::string& path) const { return m_res->DestroyCaches().contains(path); }
    // Nothing in flight, loaded or waiting, and no bundle open.
    void ExpectAllUnloaded() const {
        EXPECT_TRUE(m_res->LoadElements().empty());
        for (const auto& [path, cache] : m_res->AssetCaches()) ADD_FAILURE() << path << " still loaded, count " << cache->GetRef();
        for (const auto& [path, record] : m_res->DestroyCaches()) ADD_FAILURE() << path << " still waiting";
        for (const auto& bundle : platform::AssetBundle::GetAllLoadedAssetBundles()) ADD_FAILURE() << bundle->Path() << " open";
    }

    testsupport::TempDir m_tmp;
    platform::GameObject* m_core = nullptr;
    ABLoadResource* m_res = nullptr;

private:
    std::string m_persistent;
};

}  // namespace bundletest

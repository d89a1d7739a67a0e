#pragma once
// Fixture of the shader registry and preloader tests: the package's fixture
// (player on a manual clock, singletons reset) over the sample client: a copy
// of its data folder, its shipped bundles as the streaming-assets folder,
// fresh persistent and temporary-cache folders, and for remote mode the dev server serving the
// sample's remote bundles under /bundles/. The registry, the preloaders and
// the preloaded texts are reset around each test.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DevServer.h"
#include "bundle/MNAvatarAsyn.h"
#include "bundle/MNShaderAsyn.h"
#include "bundle/MNTBLAsynLoad.h"
#include "bundle/MNUIAsyn.h"
#include "bundle/ShaderHelper.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/KorrinFixture.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/PathCaches.h"
#include "support/TempDir.h"
#include "tables/MNTBLAsyn.h"

namespace bundletest {

namespace fs = std::filesystem;

inline const fs::path kSamples = PREFLIGHT_SAMPLE_BUILD_DIR;
inline const fs::path kClient = fs::path(PREFLIGHT_SAMPLE_CONTENT_DIR) / "client";

class BundleTest : public korrintest::KorrinTest {
protected:
    using Manager = Korrin::AssetLoad::AssetLoadManager;

    BundleTest()
        : m_data(platform::Application::DataPath()),
          m_streaming(platform::Application::StreamingAssetsPath()),
          m_persistent(platform::Application::PersistentDataPath()),
          m_cache(platform::Application::TemporaryCachePath()) {
        fs::copy(kClient / "Data", m_tmp.Path() / "Data", fs::copy_options::recursive);
        platform::Application::SetDataPath(m_tmp / "Data");
        platform::Application::SetStreamingAssetsPath((kSamples / "client/StreamingAssets").string());
        platform::Application::SetPersistentDataPath(m_tmp / "Persistent");
        platform::Application::SetTemporaryCachePath(m_tmp / "Cache");  // a fresh bundle cache
        testsupport::ResetPathCaches();
        ResetPreloads();
        // The reset reads the package's mode: the record is read afresh later.
        Korrin::Common::Singletons::DestroyAll();
    }
    void TearDown() override {
        ResetPreloads();
        Korrin::Common::Singletons::DestroyAll();
        platform::AssetBundle::UnloadAllAssetBundles(true);
        if (m_server) m_server->Stop();
        KorrinTest::TearDown();
        platform::Application::SetDataPath(m_data);
        platform::Application::SetStreamingAssetsPath(m_streaming);
        platform::Application::SetPersistentDataPath(m_persistent);
        platform::Application::SetTemporaryCachePath(m_cache);
        testsupport::ResetPathCaches();
    }

    // The sample's remote record (mode 4) with its bundles on the dev server,
    // which answers by `faults`.
    void UseRemote(std::vector<devserver::FaultRule> faults = {}) {
        devserver::DevServerOptions options;
        fs::create_directories(m_tmp.Path() / "server");
        options.root = m_tmp.Path() / "server";
        options.bundles = kSamples / "remote";
        options.faults = std::move(faults);
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        auto record =
            nlohmann::json::parse(testsupport::ReadText(kClient / "Data-remote/Resources/Korrin/GameConfig.asset"));
        record["fields"]["RemoteURL"] = m_server->BaseUrl() + "/bundles";
        testsupport::WriteText(m_tmp.Path() / "Data/Resources/Korrin/GameConfig.asset", record.dump());
    }

    // Starts the package with the data folder's record and runs frames until
    // it serves loads.
    Manager& StartPackage() {
        Manager& manager = *Manager::Instance();
        bool inited = false;
        manager.OnAssetLoadModuleInited([&inited] { inited = true; });
        EXPECT_TRUE(RunUntil([&] { return inited; })) << "the package never became ready";
        return manager;
    }

    // Requests the dev server received for the remote bundle of a project path.
    int BundleRequests(const std::string& projectPath) const {
        return m_server->RequestCount("/bundles/" + projectPath + ".ab");
    }

    // Every preload cleared, the preloaded texts off, the registry forgotten.
    static void ResetPreloads() {
        MNShaderAsyn::ClearAll();
        MNTBLAsynLoad::ClearAll();
        MNUIAsyn::ClearAll();
        MNAvatarAsyn::ClearAll();
        MNTBLAsyn::SetRemote(false);
        ShaderHelper::Reset();
    }

    testsupport::TempDir m_tmp;
    testsupport::ConsoleCapture m_console;
    std::unique_ptr<devserver::DevServer> m_server;

private:
    std::string m_data, m_streaming, m_persistent, m_cache;
};

}  // namespace bundletest

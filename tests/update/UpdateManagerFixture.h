#pragma once
// Fixture of the resource-version tests: a player on a manual clock, the
// engine folders in a temp folder, the desktop host installed, the update
// manager on its own object and its progress reports captured. Folders,
// host and path caches are put back afterwards. ResourceSiteTest adds the
// dev server as the resource service.

#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DevServer.h"
#include "update/NativeToolsSplit.h"
#include "platform/Application.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/HostMessages.h"
#include "platform/PlayerFixture.h"
#include "support/FileContents.h"
#include "support/StartupState.h"
#include "support/TempDir.h"
#include "update/ABUpdateManager.h"
#include "foundation/CResPath.h"

namespace versiontest {

// name -> content; a name ending in "/" is a folder entry.
using Entries = std::vector<std::pair<std::string, std::string>>;

inline void MakeZip(const std::string& path, const Entries& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // libzip copies the data when the archive is closed, so keep it alive until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
}

using testsupport::ReadText;
using testsupport::WriteText;

// The stream version file as the build writes it: a mark, then UTF-16LE.
inline std::string StreamVersionBytes(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

class UpdateManagerTest : public platform::test::PlayerTest {
protected:
    UpdateManagerTest()
        : m_stream(platform::Application::StreamingAssetsPath()),
          m_persistent(platform::Application::PersistentDataPath()) {
        platform::Application::SetStreamingAssetsPath(m_dir / "stream");
        platform::Application::SetPersistentDataPath(m_dir / "persist");
        std::filesystem::create_directories(m_dir / "stream");
        std::filesystem::create_directories(m_dir / "persist");
        testsupport::ResetStartupState();
        platform::AndroidHost::Set(m_host);
        m_object = platform::GameObject::Create("AppCore");
        m_manager = m_object->AddComponent<ABUpdateManager>();
    }
    ~UpdateManagerTest() override {
        platform::Application::SetStreamingAssetsPath(m_stream);
        platform::Application::SetPersistentDataPath(m_persistent);
        testsupport::ResetStartupState();
    }
    void TearDown() override {
        platform::test::PlayerTest::TearDown();
        platform::HostMessages::Clear();
    }

    ABUpdateManager::DGUnCompressionProgress Recorder() {
        return [this](float f) { m_reports.push_back(f); };
    }

    // Runs frames until a report of 1 or below 0 arrived (reads and copies run
    // on other threads, so each frame yields briefly); false after maxFrames.
    bool RunUntilFinal(int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (!m_reports.empty() && (m_reports.back() >= 1.f || m_reports.back() < 0.f)) return true;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    std::string LocalRoot() const { return (m_dir.Path() / "persist" / "ab_ad").string(); }

    testsupport::TempDir m_dir;
    std::string m_stream;
    std::string m_persistent;
    std::shared_ptr<platform::DesktopAndroidHost> m_host = std::make_shared<platform::DesktopAndroidHost>(
        platform::DesktopAndroidHost::Settings{.packageName = "com.marl.gest", .externalStorageDir = "/sdcard"});
    platform::GameObject* m_object = nullptr;
    ABUpdateManager* m_manager = nullptr;
    std::vector<float> m_reports;
};

// The update manager against the dev server as the resource service: it
// serves <tmp>/site, and the remote resource address points at it.
class ResourceSiteTest : public UpdateManagerTest {
protected:
    ResourceSiteTest() {
        std::filesystem::create_directories(m_dir.Path() / "site");
        devserver::DevServerOptions options;
        options.root = m_dir.Path() / "site";
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        CResPath::InitRemoteUrl(m_server->BaseUrl());
    }
    ~ResourceSiteTest() override {
        m_server.reset();
        CResPath::InitRemoteUrl("");
    }

    // The served folder of the step files, archives and lists.
    std::filesystem::path Res() const { return m_dir.Path() / "site" / "ab_ad" / "Res"; }

    // The local version `local`, then the version list and remote version as the manager's start.
    void Install(const std::string& local, const std::string& list, const std::string& remote) {
        m_manager->SaveLocalVersion(local);
        ASSERT_TRUE(m_manager->Init(list, remote));
    }

    std::unique_ptr<devserver::DevServer> m_server;
};

}  // namespace versiontest

#pragma once
// A whole start-up as the player runs it, for the end-to-end tests: the
// sample client package as the data and streaming-assets folders, fresh
// persistent and cache folders, the desktop Android host, the dev server on
// 127.0.0.1 serving a fresh folder, and a player on a manual clock moved a
// small step each frame. Every singleton, flag and hook the start-up touches
// is restored after the test.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "channel/ChannelImp_ZEV_HybridPre.h"
#include "foundation/TCFC.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/AndroidHost.h"
#include "platform/Application.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/HostMessages.h"
#include "platform/Player.h"
#include "platform/PlayerFixture.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "splash/CAppGameTexture.h"
#include "splash/CUISplash.h"
#include "startup/CAppCore.h"
#include "startup/CConfigSplit.h"
#include "startup/Config_HybridPre.h"
#include "startup/SplashScene.h"
#include "startup/StartupSeams.h"
#include "support/TempDir.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"
#include "update/AppPath.h"
#include "update/CResPath.h"
#include "update/XTAppPath.h"

class StartupRun : public ::testing::Test {
protected:
    // Manual seconds per frame: small enough to place the time rules within
    // a frame, and with the short real pause per frame it leaves the local
    // network far more real time than the rules' manual seconds.
    static constexpr double kFrameStep = 0.02;
    static constexpr double kDefaultLimitSeconds = 60.0;

    StartupRun() : m_clock(new platform::ManualClock), m_player(std::unique_ptr<platform::Clock>(m_clock)) {}

    void SetUp() override {
        namespace pf = platform;
        m_saved = {pf::Application::DataPath(), pf::Application::StreamingAssetsPath(),
                   pf::Application::PersistentDataPath(), pf::Application::TemporaryCachePath(),
                   pf::Application::Identifier()};
        m_reachability = pf::Application::InternetReachability();
        m_thread = XTFile::s_bIsThread;
        XTFile::s_bIsThread = false;

        const std::string client = std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/client/";
        pf::Application::SetDataPath(client + "Data");
        pf::Application::SetStreamingAssetsPath(client + "StreamingAssets");
        pf::Application::SetPersistentDataPath(m_tmp / "persist");
        pf::Application::SetTemporaryCachePath(m_tmp / "cache");
        pf::Application::SetIdentifier("com.preflight.sample");
        pf::Application::SetInternetReachability(pf::NetworkReachability::ReachableViaLocalAreaNetwork);
        ResetCaches();
        ResetState();

        pf::DesktopAndroidHost::Settings host;
        host.externalStorageDir = m_tmp / "sdcard";
        m_host = std::make_shared<pf::DesktopAndroidHost>(host);
        pf::AndroidHost::Set(m_host);

        TCFC::m_dgOnLog = [this](const std::string& text) {
            std::lock_guard lock(m_recordsMutex);
            m_records.push_back(text);
        };
        WriteServerFile("ab_ad/AtuditMode.txt", "0|Custom");
    }

    void TearDown() override {
        platform::SceneManager::Reset();
        if (m_server) m_server->Stop();
        ResetState();
        TCFC::m_dgOnLog = nullptr;
        XTFile::s_bIsThread = m_thread;
        platform::Application::SetDataPath(m_saved[0]);
        platform::Application::SetStreamingAssetsPath(m_saved[1]);
        platform::Application::SetPersistentDataPath(m_saved[2]);
        platform::Application::SetTemporaryCachePath(m_saved[3]);
        platform::Application::SetIdentifier(m_saved[4]);
        platform::Application::SetInternetReachability(m_reachability);
        ResetCaches();
    }

    static void ResetState() {
        CConfigSplit::Destroy();
        Config_HybridPre::Destroy();
        CTBLInfo_BaseStatic::Destroy();
        CUISplash::_Destroy();
        CAppCore::_Destroy();
        ChannelImp_ZUVEZ_HybridPre::ResetSdkState();
        ChannelImp_ZEVNA_HybridPre::ResetSdkState();
        ChannelImp_ZEVXM_HybridPre::ResetSdkState();
        TCFC::SetAtuditMode(EM_AuditMode::Custom);
        TCFC::Set_EmIssuArea(EMIssuArea::Null);
        TCFE::m_bSoftNotReachable = false;
        TCK::UnRegException();
        platform::HostMessages::Clear();
        platform::AndroidHost::Set(nullptr);
        platform::Application::ClearQuitRequest();
        StartupSeams::SetAppCore(nullptr);
        StartupSeams::SetChannelConfigDir(nullptr);
    }

    static void ResetCaches() {
        AppPath::ResetCache();
        CResPath::ResetCache();
        XTAppPath::ResetCache();
    }

    void WriteServerFile(const std::string& path, const std::string& text) const {
        const std::filesystem::path file = m_tmp.Path() / "server" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    devserver::DevServer& StartServer(std::string addressAnswer = "OK||",
                                      std::vector<devserver::FaultRule> faults = {}) {
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "server";
        options.addressAnswer = std::move(addressAnswer);
        options.faults = std::move(faults);
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        return *m_server;
    }

    // "127.0.0.1:PORT" of the running server.
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server->Port()); }

    // The build settings with every address on the dev server.
    CAppCoreSettings Settings(bool urlFromWeb = false) const {
        CAppCoreSettings settings;
        settings._UPDATEINIURL_ = Host();
        settings._NOTICEURL_ = Host();
        settings._VERCONFIGURL_ = Host();
        settings._WebServiceURL_ = Host();
        settings._URLFROMWEB_ = urlFromWeb;
        return settings;
    }

    // Registers the start-up scenes and loads the first one, as the player does.
    void Launch(const CAppCoreSettings& settings) {
        platform::SceneManager::LoadScene(RegisterStartupScenes(settings));
    }

    // Runs frames until `done` holds (true) or `limitSeconds` of manual time
    // have passed (false).
    bool RunUntil(const std::function<bool()>& done, double limitSeconds = kDefaultLimitSeconds) {
        const double end = m_clock->Now() + limitSeconds;
        while (m_clock->Now() < end) {
            m_clock->Advance(kFrameStep);
            m_player.RunFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    static CAppCore& Core() {
        CAppCore* core = CAppCore::Inst();
        if (!core) throw std::runtime_error("no application core");
        return *core;
    }
    static bool InState(EM_GameState state) { return CAppCore::Inst() && CAppCore::Inst()->CurState() == state; }
    static std::optional<ui::DialogState> Dialog() { return ui::TextScreen::Capture().dialog; }
    static std::string Str(int id) { return CTBLInfo_BaseStatic::Inst().GetString(id); }

    // Presses button `index` (from 0) of the visible message box.
    static void Press(std::size_t index) {
        const auto buttons = ui::TextScreen::VisibleButtons();
        ASSERT_LT(index, buttons.size());
        ASSERT_TRUE(buttons[index]->Click());
    }

    std::vector<std::string> Records() {
        std::lock_guard lock(m_recordsMutex);
        return m_records;
    }
    // The first record that starts with `prefix`, or none.
    std::optional<std::string> Record(const std::string& prefix) {
        for (const auto& record : Records()) {
            if (record.rfind(prefix, 0) == 0) return record;
        }
        return std::nullopt;
    }

    testsupport::TempDir m_tmp;
    platform::test::LogCapture m_console;
    platform::ManualClock* m_clock;
    platform::Player m_player;
    std::shared_ptr<platform::DesktopAndroidHost> m_host;
    std::unique_ptr<devserver::DevServer> m_server;

private:
    std::mutex m_recordsMutex;
    std::vector<std::string> m_records;
    std::vector<std::string> m_saved;
    platform::NetworkReachability m_reachability{};
    bool m_thread = true;
};

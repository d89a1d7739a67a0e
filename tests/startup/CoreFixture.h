#pragma once
// A fixture for the application core's tests: engine folders in a fresh
// temporary folder, a player on a manual clock, the log records captured,
// and every singleton, flag and hook the core touches restored afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channel/CChannelGlobal_Split.h"
#include "foundation/TCFC.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/AndroidHost.h"
#include "platform/Application.h"
#include "platform/HostMessages.h"
#include "platform/Player.h"
#include "platform/PlayerFixture.h"
#include "platform/Scene.h"
#include "splash/CUISplash.h"
#include "startup/CAppCore.h"
#include "startup/CConfigSplit.h"
#include "startup/Config_HybridPre.h"
#include "startup/StartupSeams.h"
#include "support/TempDir.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/AppPath.h"
#include "update/CResPath.h"
#include "update/XTAppPath.h"

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() : m_clock(new platform::ManualClock), m_player(std::unique_ptr<platform::Clock>(m_clock)) {}

    void SetUp() override {
        namespace app = platform;
        m_saved = {app::Application::DataPath(), app::Application::StreamingAssetsPath(),
                   app::Application::PersistentDataPath(), app::Application::TemporaryCachePath(),
                   app::Application::Identifier()};
        m_reachability = app::Application::InternetReachability();
        m_thread = XTFile::s_bIsThread;
        XTFile::s_bIsThread = false;
        UseFolders(m_tmp / "data", m_tmp / "stream");
        // No request leaves a test unless it asks for the network.
        platform::Application::SetInternetReachability(platform::NetworkReachability::NotReachable);
        TCFC::m_dgOnLog = [this](const std::string& text) { m_records.push_back(text); };
        ResetState();
    }

    void TearDown() override {
        platform::SceneManager::Reset();
        ResetState();
        TCFC::m_dgOnLog = nullptr;
        XTFile::s_bIsThread = m_thread;
        platform::Application::SetDataPath(m_saved[0]);
        platform::Application::SetStreamingAssetsPath(m_saved[1]);
        platform::Application::SetPersistentDataPath(m_saved[2]);
        platform::Application::SetTemporaryCachePath(m_saved[3]);
        platform::Application::SetIdentifier(m_saved[4]);
        platform::Application::SetInternetReachability(m_reachability);
        platform::Application::ClearQuitRequest();
        ResetCaches();
    }

    void UseFolders(const std::string& data, const std::string& stream) {
        platform::Application::SetDataPath(data);
        platform::Application::SetStreamingAssetsPath(stream);
        platform::Application::SetPersistentDataPath(m_tmp / "persist");
        platform::Application::SetTemporaryCachePath(m_tmp / "cache");
        ResetCaches();
    }

    static void ResetState() {
        CConfigSplit::Destroy();
        Config_HybridPre::Destroy();
        CTBLInfo_BaseStatic::Destroy();
        CUISplash::_Destroy();
        CAppCore::_Destroy();
        TCFC::SetAtuditMode(EM_AuditMode::Custom);
        TCFC::Set_EmIssuArea(EMIssuArea::Null);
        TCFE::m_bSoftNotReachable = false;
        TCK::UnRegException();
        platform::HostMessages::Clear();
        platform::AndroidHost::Set(nullptr);
        StartupSeams::SetAppCore(nullptr);
        StartupSeams::SetChannelConfigDir(nullptr);
    }

    static void ResetCaches() {
        AppPath::ResetCache();
        CResPath::ResetCache();
        XTAppPath::ResetCache();
    }

    // A core on a root object of the active scene; it is awake on return.
    static CAppCore* MakeCore(const CAppCoreSettings& settings = {}) {
        return platform::GameObject::Create("CAppCore")->AddComponent<CAppCore>(settings);
    }

    void Frames(int count, double step = 0.05) {
        for (int i = 0; i < count; ++i) {
            m_clock->Advance(step);
            m_player.RunFrame();
        }
    }

    int CountRecords(const std::string& part) const {
        return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [&](const std::string& r) {
            return r.find(part) != std::string::npos;
        }));
    }

    testsupport::TempDir m_tmp;
    platform::test::LogCapture m_console;
    platform::ManualClock* m_clock;
    platform::Player m_player;
    std::vector<std::string> m_records;

private:
    std::vector<std::string> m_saved;
    platform::NetworkReachability m_reachability{};
    bool m_thread = true;
};

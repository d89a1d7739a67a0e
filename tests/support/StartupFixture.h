#pragma once
// The common ground of the tests that run the application core: a player on
// a manual clock, the persistent and cache folders in a fresh temporary
// folder, no network until a test asks for it, and every application fact,
// singleton, flag and hook the start-up touches put back after the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Player.h"
#include "platform/PlayerFixture.h"
#include "platform/Scene.h"
#include "support/PathCaches.h"
#include "support/StartupState.h"
#include "support/TempDir.h"

namespace testsupport {

class StartupFixture : public ::testing::Test {
protected:
    StartupFixture() : m_clock(new platform::ManualClock), m_player(std::unique_ptr<platform::Clock>(m_clock)) {}

    // Data and streaming assets in <tmp>/data and <tmp>/stream until a test
    // names others with UseFolders.
    void SetUp() override {
        namespace pf = platform;
        m_saved = {pf::Application::DataPath(), pf::Application::StreamingAssetsPath(),
                   pf::Application::PersistentDataPath(), pf::Application::TemporaryCachePath(),
                   pf::Application::Identifier()};
        m_reachability = pf::Application::InternetReachability();
        m_thread = XTFile::s_bIsThread;
        XTFile::s_bIsThread = false;
        UseFolders(m_tmp / "data", m_tmp / "stream");
        // No request leaves a test unless it asks for the network.
        pf::Application::SetInternetReachability(pf::NetworkReachability::NotReachable);
        ResetState();
    }

    void TearDown() override {
        namespace pf = platform;
        // The asset package goes first, as its own reset (its managers may
        // be destroyed only then), before the scene takes its objects.
        Korrin::Common::Singletons::DestroyAll();
        pf::SceneManager::Reset();
        ResetState();
        TCFC::m_dgOnLog = nullptr;
        XTFile::s_bIsThread = m_thread;
        pf::Application::SetDataPath(m_saved[0]);
        pf::Application::SetStreamingAssetsPath(m_saved[1]);
        pf::Application::SetPersistentDataPath(m_saved[2]);
        pf::Application::SetTemporaryCachePath(m_saved[3]);
        pf::Application::SetIdentifier(m_saved[4]);
        pf::Application::SetInternetReachability(m_reachability);
        ResetCaches();
    }

    // The persistent and cache folders stay in the temporary folder.
    void UseFolders(const std::string& data, const std::string& stream) {
        platform::Application::SetDataPath(data);
        platform::Application::SetStreamingAssetsPath(stream);
        platform::Application::SetPersistentDataPath(m_tmp / "persist");
        platform::Application::SetTemporaryCachePath(m_tmp / "cache");
        ResetCaches();
    }

    static void ResetState() { ResetStartupState(); }

    static void ResetCaches() { testsupport::ResetPathCaches(); }

    testsupport::TempDir m_tmp;
    platform::test::LogCapture m_console;
    platform::ManualClock* m_clock;
    platform::Player m_player;

private:
    std::vector<std::string> m_saved;
    platform::NetworkReachability m_reachability{};
    bool m_thread = true;
};

}  // namespace testsupport

/*
 * Gives path tests known roots: five platform values are saved, replaced by fixed folders under
 * /d, and put back afterwards. UseFolders sets the five together and then empties the caches, and
 * a test can call it again to change platform or folders midway. A derived fixture that overrides
 * SetUp or TearDown has to call these too.
 */
#pragma once
// A fixture for the storage-path tests: sets the engine folders and platform
// for one test and restores them, and every path switch and cache, after it.

#include <gtest/gtest.h>

#include <string>

#include "platform/Application.h"
#include "support/PathCaches.h"
#include "foundation/AppPath.h"
#include "foundation/CResPath.h"
#include "foundation/XTAppPath.h"

class StoragePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old values have to be read before UseFolders overwrites them.
        m_platform = platform::Application::Platform();
        m_data = platform::Application::DataPath();
        m_stream = platform::Application::StreamingAssetsPath();
        m_persistent = platform::Application::PersistentDataPath();
        m_cache = platform::Application::TemporaryCachePath();
        UseFolders(platform::RuntimePlatform::Android, "/d/data", "/d/stream", "/d/persist", "/d/cache");
    }

    void TearDown() override {
        platform::Application::SetPlatform(m_platform);
        platform::Application::SetDataPath(m_data);
        platform::Application::SetStreamingAssetsPath(m_stream);
        platform::Application::SetPersistentDataPath(m_persistent);
        platform::Application::SetTemporaryCachePath(m_cache);
        // These switches are not saved; they go back to fixed values, off or empty, whatever they
        // held before the test.
        AppPath::SetIsNet(false);
        AppPath::SetIP("");
        XTAppPath::SetIsNet(false);
        XTAppPath::SetIP("");
        XTAppPath::SetAppName("");
        CResPath::InitRemoteUrl("");
        CResPath::InitILDllRmoteUrl("");
        // Comes last, so that no path worked out from the test's settings is left for the next
        // test.
        ResetCaches();
    }

    static void UseFolders(platform::RuntimePlatform runtime, std::string data, std::string stream,
                           std::string persistent, std::string cache) {
        platform::Application::SetPlatform(runtime);
        platform::Application::SetDataPath(std::move(data));
        platform::Application::SetStreamingAssetsPath(std::move(stream));
        platform::Application::SetPersistentDataPath(std::move(persistent));
        platform::Application::SetTemporaryCachePath(std::move(cache));
        // Cached paths may have been built from the old folders, so they are dropped once the new
        // ones are set.
        ResetCaches();
    }

    static void ResetCaches() { testsupport::ResetPathCaches(); }

private:
    platform::RuntimePlatform m_platform{};
    std::string m_data, m_stream, m_persistent, m_cache;
};

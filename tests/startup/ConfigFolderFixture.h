/*
 * SetUp saves the engine paths and the thread flag, redirects them, hooks both logs and then
 * clears the singletons and writes the language tables; TearDown undoes this from the saved
 * values. A derived test writes its input with WriteResource or WriteFile, runs the code and reads
 * the outcome through HasError and HasFileLog. An override of SetUp or TearDown has to call the
 * one here.
 */
#pragma once
// A fixture for the configuration tests: engine folders in a fresh temporary
// folder (data with its built-in resources, persistent data, cache), the
// file log and the error lines captured, and every configuration singleton,
// seam and hook restored after the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/TCFC.h"
#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "splash/CScreenAutorotateMgr.h"
#include "splash/FontConfigManager.h"
#include "startup/CConfigSplit.h"
#include "startup/StartupSeams.h"
#include "support/TempDir.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/AppPath.h"
#include "update/CResPath.h"
#include "update/XTAppPath.h"

class ConfigFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_data = platform::Application::DataPath();
        m_persistent = platform::Application::PersistentDataPath();
        m_cache = platform::Application::TemporaryCachePath();
        m_thread = XTFile::s_bIsThread;
        XTFile::s_bIsThread = false;
        platform::Application::SetDataPath(m_tmp / "data");
        platform::Application::SetPersistentDataPath(m_tmp / "persist");
        platform::Application::SetTemporaryCachePath(m_tmp / "cache");
        // The path classes keep paths they have worked out. The caches are dropped after the new
        // folders are set, since a path computed in between would still point to the old ones.
        ResetCaches();
        m_handle = platform::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, platform::LogType type) {
                // Keeps error lines only, so HasError never matches a warning or a plain log line.
                if (type == platform::LogType::Error) m_errors.push_back(text);
            });
        TCFC::m_dgOnLog = [this](const std::string& text) { m_fileLog.push_back(text); };
        ResetState();
        WriteLanguageTables();
    }

    void TearDown() override {
        ResetState();
        // This hook and the console handler both capture `this`. They must be gone before the
        // fixture is, or a later log line would write into a destroyed object.
        TCFC::m_dgOnLog = nullptr;
        platform::Console::LogMessageReceived().Remove(m_handle);
        XTFile::s_bIsThread = m_thread;
        platform::Application::SetDataPath(m_data);
        platform::Application::SetPersistentDataPath(m_persistent);
        platform::Application::SetTemporaryCachePath(m_cache);
        // Needed again once the old paths are back; otherwise the next test could be handed paths
        // inside this test's temporary folder.
        ResetCaches();
    }

    static void ResetState() {
        CConfigSplit::Destroy();
        CScreenAutorotateMgr::Destroy();
        FontConfigManager::Clear();
        CTBLInfo_BaseStatic::Destroy();
        CTBLInfo_Base::Destroy();
        StartupSeams::SetAppCore(nullptr);
        StartupSeams::SetChannelConfigDir(nullptr);
        StartupSeams::SetVersionServiceServers(nullptr);
        StartupSeams::SetIsTranslatorLoaded(nullptr);
        StartupSeams::SetLanguageTranslator(nullptr);
    }

    static void ResetCaches() {
        AppPath::ResetCache();
        CResPath::ResetCache();
        XTAppPath::ResetCache();
    }

    // The language list and the start-up string table the language choice
    // reads: Simplified, English, Thai and Korean are offered.
    void WriteLanguageTables() const {
        WriteResource("Static/Config/MultilingualUpdateFile",
                      "LanguageType\tSystemLanguageList\tNoticePath\tUpdatePath\n"
                      "Simplified\tChineseSimplified\t\t\nEnglish\tEnglish\t\t\nThai\tThai\t\t\n"
                      "Korean\tKorean\t\t\n");
        // One row with id 1 and a text for each offered language; the column suffixes match the
        // LanguageType names above.
        WriteResource("Static/Config/StaticString",
                      "ID\tString_Simplified\tString_English\tString_Thai\tString_Korean\n1\ta\tb\tc\td\n");
    }

    // A built-in text resource at `path` (no extension), in UTF-8.
    void WriteResource(const std::string& path, const std::string& text) const {
        // "Static/Config/StaticString" becomes data/Resources/Static/Config/StaticString.txt,
        // below the data path that SetUp sets.
        WriteFile(m_tmp / ("data/Resources/" + path + ".txt"), text);
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        // An ofstream creates no folders, so the parents are made first. Binary mode keeps the
        // line ends as given.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Nothing is put between the two parts, so ConfigPath() has to end with a separator.
    static std::string ConfigFile(const std::string& name) { return AppPath::ConfigPath() + name; }

    bool HasError(const std::string& part) const {
        return std::any_of(m_errors.begin(), m_errors.end(),
                           [&](const std::string& e) { return e.find(part) != std::string::npos; });
    }
    // Needs the whole line to be equal, whereas HasError is content with a part of it.
    bool HasFileLog(const std::string& line) const {
        return std::find(m_fileLog.begin(), m_fileLog.end(), line) != m_fileLog.end();
    }

    testsupport::TempDir m_tmp;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_fileLog;

private:
    std::string m_data, m_persistent, m_cache;
    bool m_thread = true;
    platform::Console::LogMessageEvent::Handle m_handle = 0;
};

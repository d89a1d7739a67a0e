#pragma once
// A fixture for the configuration tests: the start-up ground of
// StartupFixture (engine folders in a fresh temporary folder, a player on a
// manual clock, everything the start-up touches restored afterwards) with the
// built-in language tables written, the file log and the error lines
// captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/TCFC.h"
#include "platform/Console.h"
#include "channel/CScreenAutorotateMgr.h"
#include "splash/FontConfigManager.h"
#include "channel/ChannelSeams.h"
#include "support/FileContents.h"
#include "support/StartupFixture.h"
#include "tables/CTBLInfo_Base.h"

class ConfigFolderTest : public testsupport::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        TCFC::m_dgOnLog = [this](const std::string& text) { m_fileLog.push_back(text); };
        WriteLanguageTables();
    }

    // The language list and the start-up string table the language choice
    // reads: Simplified, English, Thai and Korean are offered.
    void WriteLanguageTables() const {
        WriteResource("Static/Config/MultilingualUpdateFile",
                      "LanguageType\tSystemLanguageList\tNoticePath\tUpdatePath\n"
                      "Simplified\tChineseSimplified\t\t\nEnglish\tEnglish\t\t\nThai\tThai\t\t\n"
                      "Korean\tKorean\t\t\n");
        WriteResource("Static/Config/StaticString",
                      "ID\tString_Simplified\tString_English\tString_Thai\tString_Korean\n1\ta\tb\tc\td\n");
    }

    // A built-in text resource at `path` (no extension), in UTF-8.
    void WriteResource(const std::string& path, const std::string& text) const {
        testsupport::WriteText(m_tmp / ("data/Resources/" + path + ".txt"), text);
    }
    static std::string ConfigFile(const std::string& name) { return AppPath::ConfigPath() + name; }

    bool HasError(const std::string& part) const { return m_console.Has(platform::LogType::Error, part); }
    bool HasFileLog(const std::string& line) const {
        return std::find(m_fileLog.begin(), m_fileLog.end(), line) != m_fileLog.end();
    }

    std::vector<std::string> m_fileLog;
};

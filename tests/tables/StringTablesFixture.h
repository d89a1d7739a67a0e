#pragma once
// A fixture for the static string, language and drama tests: the file middle
// layer's temp folders, fresh string holders, no application core, a device
// language restored afterwards, and tables written as built-in resources.

#include <string>

#include "platform/SystemLanguage.h"
#include "foundation/StartupSeams.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "tables/FileMiddleFixture.h"

class StringTablesTest : public FileMiddleTest {
protected:
    void SetUp() override {
        FileMiddleTest::SetUp();
        m_device = platform::GetSystemLanguage();
    }

    void TearDown() override {
        platform::SetSystemLanguage(m_device);
        FileMiddleTest::TearDown();
    }

    // A table as the tools write it: UTF-16 LE with a mark, CR LF lines.
    void WriteTable(const std::string& path, const std::string& text) const {
        std::string crlf;
        for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        WriteResource(path + ".txt", Utf16Bom(crlf));
    }

private:
    platform::SystemLanguage m_device = platform::SystemLanguage::English;
};

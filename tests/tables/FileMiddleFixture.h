#pragma once
// A fixture for the file middle layer and brief tests: engine folders in a
// fresh temp folder (data = <tmp>/proj/Assets, so built-in resources lie
// under <tmp>/proj/Assets/Resources), no bundle mode, no preloaded texts,
// synchronous log records, and the console messages of the test collected
// (not echoed).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tables/MNTBLAsyn.h"
#include "foundation/TCFC.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/StartupState.h"
#include "support/TempDir.h"
#include "tables/CFileMiddle.h"
#include "foundation/CResPath.h"
#include "foundation/StoragePathsFixture.h"

class FileMiddleTest : public StoragePathsTest {
protected:
    using Bytes = std::vector<std::uint8_t>;

    void SetUp() override {
        StoragePathsTest::SetUp();
        TCFC::_idMainThread();  // the test thread is the main thread
        m_wasThreadLog = XTFile::s_bIsThread.exchange(false);
        UseFolders(platform::RuntimePlatform::LinuxPlayer, m_tmp / "proj/Assets", m_tmp / "stream",
                   m_tmp / "persist", m_tmp / "cache");
        testsupport::ResetStartupState();
    }

    void TearDown() override {
        testsupport::ResetStartupState();
        XTFile::s_bIsThread = m_wasThreadLog;
        StoragePathsTest::TearDown();
    }

    // How many console messages of this test contain `part`.
    std::size_t Count(const std::string& part) const {
        const std::vector<std::string> texts = m_console.Texts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; }));
    }
    bool Logged(const std::string& part) const { return Count(part) > 0; }
    bool LoggedExactly(const std::string& text) const {
        const std::vector<std::string> texts = m_console.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The file of built-in resource `relative` ("config/tbl/T.txt").
    std::string ResourceFile(const std::string& relative) const { return m_tmp / ("proj/Assets/Resources/" + relative); }
    std::string WriteResource(const std::string& relative, const Bytes& bytes) const {
        return WriteFile(ResourceFile(relative), bytes);
    }

    static std::string WriteFile(const std::string& path, const Bytes& bytes) {
        testsupport::WriteBytes(path, bytes);
        return path;
    }
    static Bytes ReadFile(const std::string& path) { return testsupport::ReadBytes(path); }

    static Bytes Utf16Bom(const std::string& text) {
        Bytes bytes = {0xFF, 0xFE};
        const Bytes body = encoding::Utf8ToUtf16Le(text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    static Bytes Utf8(const std::string& text) { return Bytes(text.begin(), text.end()); }
    static Bytes Unscrambled(Bytes bytes) { return CFileMiddle::Decode_ShiftByte(bytes, 0, bytes.size()); }
    static Bytes Scrambled(Bytes bytes) { return CFileMiddle::Code_ShiftByte(bytes, bytes.size()); }

    static std::string LocalRoot() { return CResPath::GetLocalPath(""); }

    testsupport::TempDir m_tmp;

private:
    bool m_wasThreadLog = true;
    testsupport::ConsoleCapture m_console;
};

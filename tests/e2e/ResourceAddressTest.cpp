// The resource server a version file names is outside input: it is fetched
// over http and https only. A local path or another scheme applies nothing,
// and the update stops with the reason.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "StartupRun.h"
#include "support/ConsoleCapture.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder named relative to the working folder: an absolute path may
// hold a "-", which the version file's field split would cut at.
class RelativeFolder {
public:
    RelativeFolder() {
        std::string name = "resXXXXXX";
        if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a folder in " + fs::current_path().string());
        m_path = name;
    }
    ~RelativeFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    RelativeFolder(const RelativeFolder&) = delete;
    RelativeFolder& operator=(const RelativeFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

class ResourceAddressTest : public SampleStartupRun, public ::testing::WithParamInterface<std::string> {
protected:
    // The address the version file gives: a copy of the served folder as a
    // local path or file:// URL, or the dev server under another scheme.
    std::string ResourceAddress() const {
        const std::string folder = (m_folder.Path() / "server").string();
        if (GetParam() == "path") return folder;
        if (GetParam() == "file") return "file://" + folder;
        return GetParam() + "://" + Host();
    }

    RelativeFolder m_folder;
    testsupport::ConsoleCapture m_console;
};

TEST_P(ResourceAddressTest, IsRefusedAndNothingApplies) {
    fs::copy(m_tmp.Path() / "server", m_folder.Path() / "server", fs::copy_options::recursive);
    StartServer();
    const std::string address = ResourceAddress();
    WriteUpdateIni(strutil::ReplaceAll(SampleUpdateIni(), "http://" + Host(), address));
    LaunchPublished();
    // Str(13) is the "version list failed" title; it is empty until the tables load.
    const auto listFailed = [] { return !Str(13).empty() && ui::TextScreen::Capture().title == Str(13); };
    ASSERT_TRUE(RunUntil([&] { return listFailed() || HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_TRUE(listFailed()) << Where();
    EXPECT_FALSE(HotStart());
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");  // the shipped release only
    ExpectLocalRootIsRelease("1.0.0");
    const std::string reason = "refused address: only http and https are allowed: " + address;
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, address + "/VersionList.txt\n" + reason)) << Where();
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 0);
}

INSTANTIATE_TEST_SUITE_P(OtherThanHttp, ResourceAddressTest, ::testing::Values("path", "gopher", "ftp", "file"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace

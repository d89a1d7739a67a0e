// A release made with the standard tools and served by a real nginx: the
// step archives written by Info-ZIP zip from the release trees, the version
// and notice files converted by iconv to UTF-16 LE without a byte-order
// mark. The shipped 1.0.0 client updates to the newest release.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/support/NginxServer.h"
#include "StartupRun.h"
#include "channel/BaseChannel_HybridPre.h"

namespace fs = std::filesystem;

namespace {

// The program `name` on the PATH, or empty.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (const std::string& dir : strutil::Split(path ? path : "", ':', true)) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::string Quoted(const fs::path& path) { return "'" + strutil::ReplaceAll(path.string(), "'", "'\\''") + "'"; }

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

class NginxStandardToolsTest : public SampleStartupRun {
protected:
    void SetUp() override {
        SampleStartupRun::SetUp();
        for (const char* tool : {"zip", "iconv"})
            if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
        ASSERT_NO_FATAL_FAILURE(RemakeStepArchives());
        m_nginx = std::make_unique<benchsupport::NginxServer>(Server(), m_tmp.Path() / "nginx");
        ASSERT_TRUE(m_nginx->Start()) << testsupport::ReadText(m_tmp.Path() / "nginx" / "error.log");
        // The version file names the resource server, known only now.
        ASSERT_NO_FATAL_FAILURE(WriteWithIconv(SampleUpdateIni(), "Update.ini"));
        ASSERT_NO_FATAL_FAILURE(WriteWithIconv(
            testsupport::ReadText(std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/server-src/Notice.ini"),
            "Notice.ini"));
    }
    void TearDown() override {
        if (m_nginx) m_nginx->Stop();
        SampleStartupRun::TearDown();
    }

    std::string Host() const override { return "127.0.0.1:" + std::to_string(m_nginx->Port()); }
    fs::path Server() const { return m_tmp.Path() / "server"; }

    // The update lists and VersionList.txt come from the release tool; each
    // step's archive is made again by zip from the files its list names in
    // the release tree, with the list beside them, and the version list
    // gets the new archive sizes.
    void RemakeStepArchives() const {
        const fs::path res = Server() / "ab_ad" / "Res";
        std::string versionList;
        for (const std::string& line : strutil::Split(testsupport::ReadText(Server() / "VersionList.txt"), '\n', true)) {
            const std::string version = strutil::Split(line, '|', false).front();
            const fs::path list = res / "Version" / (version + ".txt");
            const fs::path stage = m_tmp.Path() / "stage" / version;
            fs::create_directories(stage);
            for (const std::string& entry : strutil::Split(testsupport::ReadText(list), '\n', true)) {
                const std::vector<std::string> fields = strutil::Split(entry, '\t', false);
                ASSERT_EQ(fields.size(), 3u) << entry;
                if (fields[2] == "2") continue;  // a deletion has no file
                fs::create_directories((stage / fields[0]).parent_path());
                fs::copy_file(kReleases / version / fields[0], stage / fields[0]);
            }
            fs::copy_file(list, stage / (version + ".txt"));
            const fs::path archive = res / (version + ".zip");
            fs::remove(archive);
            ASSERT_TRUE(Shell("cd " + Quoted(stage) + " && zip -q -r -X " + Quoted(archive) + " ."));
            versionList += version + "|" + std::to_string(fs::file_size(archive)) + "\n";
        }
        ASSERT_FALSE(versionList.empty());
        testsupport::WriteText(Server() / "VersionList.txt", versionList);
    }

    // `text` (UTF-8) converted by iconv into the served file ab_ad/`name`.
    void WriteWithIconv(const std::string& text, const std::string& name) const {
        const fs::path source = m_tmp.Path() / (name + ".utf8");
        const fs::path target = Server() / "ab_ad" / name;
        testsupport::WriteText(source, text);
        ASSERT_TRUE(Shell("iconv -f UTF-8 -t UTF-16LE " + Quoted(source) + " > " + Quoted(target)));
        const auto bytes = testsupport::ReadBytes(target);
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_FALSE(bytes[0] == 0xFF && bytes[1] == 0xFE) << name << " starts with a byte-order mark";
    }

    std::unique_ptr<benchsupport::NginxServer> m_nginx;
};

TEST_F(NginxStandardToolsTest, ShippedClientUpdatesToTheNewestRelease) {
    ExpectShippedClientReachesTheNewestRelease();
    if (HasFatalFailure()) return;

    // The notice file, fetched after the check, is read as well.
    BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(RunUntil([&] { return channel->m_lstServerNotice.size() == 2; }, 20.0));
    EXPECT_EQ(channel->m_lstServerNotice[0].strTagName, "Update");
    EXPECT_TRUE(channel->m_lstServerNotice[0].bModalPopup);
    EXPECT_EQ(channel->m_lstServerNotice[1].strTitle, "Preflight test servers");
}

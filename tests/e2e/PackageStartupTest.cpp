// A newer application package end to end, from the first frame to the
// installer: the version file offers it, the player accepts, the download
// survives a dropped connection by resuming with Range, and only a package
// whose MD5 matches the record reaches the host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StartupRun.h"
#include "foundation/Digest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackageName = "Preflight_2.0.0.apk";
constexpr const char* kPackagePath = "/Preflight_2.0.0.apk";
// Larger than the unit's 1 MiB write buffer, so the file is written in pieces.
constexpr std::size_t kPackageSize = 3 * 1024 * 1024 + 123;
// More than half the package: the first answer is cut, the resumed one is not.
constexpr std::size_t kDropAfter = 2 * 1024 * 1024;

std::string Package() {
    std::string bytes(kPackageSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
    return bytes;
}

// The first byte a "bytes=N-" range asks for, or -1.
long long RangeStart(const std::string& header) {
    if (header.rfind("bytes=", 0) != 0 || header.back() != '-') return -1;
    return std::stoll(header.substr(6));
}

}  // namespace

class PackageStartupTest : public SampleStartupRun {
protected:
    void SetUp() override {
        SampleStartupRun::SetUp();
        WriteServerFile(kPackageName, m_package);
    }

    // Starts the server, announces package 2.0.0 with `md5` at its address
    // followed by `query`, and answers the offer with its OK button.
    void AcceptOffer(const std::string& md5, std::vector<devserver::FaultRule> faults = {},
                     const std::string& query = "") {
        StartServer("OK||", std::move(faults));
        WriteUpdateIni(UpdateIniWithApk("2.0.0-http://" + Host() + kPackagePath + query + "-" + kPackageName +
                                        "-2.0.0-3M-" + md5 + "-Android"));
        LaunchPublished();
        ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
        ASSERT_EQ(Dialog()->title, Str(8));
        ASSERT_EQ(Dialog()->buttons.front(), Str(35));
        EXPECT_EQ(m_server->RequestCount(kPackagePath), 0);  // nothing is fetched before the answer
        Press(0);
    }

    std::string LocalPackage() const { return AppPath::APKPath() + kPackageName; }

    const std::string m_package = Package();
};

TEST_F(PackageStartupTest, DroppedDownloadResumesWithRangeAndTheCheckedPackageIsInstalled) {
    ASSERT_NO_FATAL_FAILURE(AcceptOffer(
        digest::Md5Hex(m_package), {devserver::ParseFaultRule(std::string(kPackagePath) + ":drop-after=" +
                                                              std::to_string(kDropAfter))}));
    ASSERT_TRUE(RunUntil([this] { return m_host->InstallRequested() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(m_host->InstallRequested()) << Dialog()->text;
    EXPECT_EQ(fs::path(*m_host->InstallRequest()), fs::path(LocalPackage()));
    EXPECT_TRUE(testsupport::ReadText(*m_host->InstallRequest()) == m_package)
        << "installed file differs from the served package";
    EXPECT_TRUE(platform::Application::IsQuitRequested());  // the installer replaces the running client
    EXPECT_FALSE(HotStart());

    // One answer from the first byte, cut; every later one continues where
    // the file had got to, so the package never travels whole twice.
    const std::vector<std::string> ranges = m_server->RangeHeaders(kPackagePath);
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(RangeStart(ranges[0]), 0) << ranges[0];
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        SCOPED_TRACE(ranges[i]);
        EXPECT_GT(RangeStart(ranges[i]), 0);
        EXPECT_LT(RangeStart(ranges[i]), static_cast<long long>(kPackageSize));
    }
    EXPECT_LE(RangeStart(ranges[1]), static_cast<long long>(kDropAfter));
}

TEST_F(PackageStartupTest, PackageNotMatchingItsMd5IsDeletedAndTheUpdateFails) {
    ASSERT_NO_FATAL_FAILURE(AcceptOffer(digest::Md5Hex("another package")));
    ASSERT_TRUE(RunUntil([this] { return m_host->InstallRequested() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(105));
    EXPECT_EQ(Dialog()->buttons.front(), Str(22));
    EXPECT_FALSE(m_host->InstallRequested());
    EXPECT_FALSE(fs::exists(LocalPackage()));  // the next start fetches it whole

    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(fs::exists(AppPath::APKPath()));
    EXPECT_FALSE(m_host->InstallRequested());
}

// The installer gets the file the download wrote, whatever the address adds
// after the file name.
TEST_F(PackageStartupTest, APackageAddressWithAQueryInstallsTheFileItDownloaded) {
    ASSERT_NO_FATAL_FAILURE(AcceptOffer(digest::Md5Hex(m_package), {}, "?v=2"));
    ASSERT_TRUE(RunUntil([this] { return m_host->InstallRequested() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(m_host->InstallRequested()) << Dialog()->text;
    EXPECT_TRUE(testsupport::ReadText(*m_host->InstallRequest()) == m_package) << *m_host->InstallRequest();
}

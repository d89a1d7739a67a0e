// The application package update: download into the package folder with
// resume, the MD5 check before the installer, and the channel's entry point.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "DevServer.h"
#include "update/NativeToolsSplit.h"
#include "channel/VersionService.h"
#include "foundation/Digest.h"
#include "update/ABAppPackage.h"
#include "foundation/AppPath.h"
#include "UpdateManagerFixture.h"

namespace {

namespace fs = std::filesystem;
using versiontest::ReadText;
using versiontest::WriteText;

// The path names the file under the site's apk folder and is also the key for fault rules and
// request counts. Its last part becomes the local file name.
constexpr const char* kPackagePath = "/apk/Game-1.2.0.apk";

class PackageService : public VersionService {
public:
    std::string GetUpdateDir() override { return "gf/"; }
};

std::string Package() {
    std::string bytes(200000, '\0');
    // The low byte of i * 13 repeats every 256 bytes; i >> 8 makes neighbouring blocks differ, so
    // a resume that shifts or repeats a block changes the content.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 13) ^ (i >> 8));
    return bytes;
}

// Serves one package from the site folder and points the temporary cache at the test's own folder,
// so downloads land there. The callbacks given to the service run in later frames, after Start has
// returned, and therefore leave their results in members.
class PackageUpdateTest : public versiontest::ResourceSiteTest {
protected:
    // The old path is read in the initializer list, before the body replaces it, so that the
    // destructor can put it back. AppPath is reset after both changes so that it does not keep a
    // folder taken from the previous path.
    PackageUpdateTest() : m_cache(platform::Application::TemporaryCachePath()) {
        platform::Application::SetTemporaryCachePath(m_dir / "cache");
        AppPath::ResetCache();
        WriteText(m_dir.Path() / "site" / "apk" / "Game-1.2.0.apk", m_package);
    }
    ~PackageUpdateTest() override {
        platform::Application::SetTemporaryCachePath(m_cache);
        AppPath::ResetCache();
    }

    std::string Url() const { return m_server->BaseUrl() + kPackagePath; }
    void Record(std::string md5) { m_service.m_apkVersion = ApkVersion{"1.2.0", Url(), "Game", "1.2.0", "1M", md5, "android"}; }

    // The version-check state's handling: install on success only.
    bool Start() {
        return m_service.TryToDownLoadApp(
            [this](float f, const std::any&) { m_progress = f; },
            [this](const std::string& url, const std::optional<std::string>& error, const std::any&) {
                ++m_completions;
                m_error = error;
                // The installer is asked only when the completion carries no error, so the host's
                // install request shows whether the package passed the check.
                if (!error) NativeToolsSplit::Install(AppPath::APKPath() + ABAppPackage::FileName(url));
            },
            [this](IDownloadUnit&) { ++m_errorReports; });
    }

    // Frames with the clock moving 0.1 s each, so retries come due; the
    // network gets up to 10 real seconds.
    bool RunUntilCompleted() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_completions == 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1, 0.1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    std::string Target() const { return (m_dir.Path() / "cache" / "Apk" / "Game-1.2.0.apk").string(); }
    httplib::Client Client() const { return httplib::Client("127.0.0.1", m_server->Port()); }

    std::string m_cache;
    std::string m_package = Package();
    PackageService m_service;
    float m_progress = 0.f;
    int m_completions = 0;
    int m_errorReports = 0;
    std::optional<std::string> m_error;
};

// An address ending in a slash gives an empty name, and one without a slash is returned whole.
TEST(ABAppPackageTest, FileNameIsTheTextAfterTheLastSlash) {
    const struct {
        const char* url;
        const char* name;
    } rows[] = {
        {"http://h/a/b/Game-2.apk", "Game-2.apk"},
        {"http://h/a/", ""},
        {"Game.apk", "Game.apk"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(ABAppPackage::FileName(row.url), row.name);
    }
}

TEST_F(PackageUpdateTest, DroppedDownloadResumesAndTheCheckedPackageIsInstalled) {
    // The connection drops after 60000 of the 200000 bytes, so one request cannot bring the whole
    // package; the request count above 1 confirms the retry. The drop is handled inside the
    // download, so the error callback stays silent.
    m_server->SetFaults({devserver::ParseFaultRule(std::string(kPackagePath) + ":drop-after=60000")});
    // Announced in upper case: the check ignores the letter case.
    Record(digest::Md5Hex(m_package, true));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_log.Has(platform::LogType::Log, "##StartUpdateApp szRemotePath = " + Url() +
                                                      ",szLocalPath = " + AppPath::APKPath() + "Game-1.2.0.apk"));
    ASSERT_TRUE(RunUntilCompleted());
    EXPECT_EQ(m_completions, 1);
    EXPECT_FALSE(m_error) << *m_error;
    EXPECT_EQ(m_errorReports, 0);
    EXPECT_FLOAT_EQ(m_progress, 1.f);
    EXPECT_GT(m_server->RequestCount(kPackagePath), 1);
    EXPECT_EQ(ReadText(Target()), m_package);
    // The assertion guards the dereference on the next line. The paths are compared as fs::path,
    // by component, so a doubled separator makes no difference.
    ASSERT_TRUE(m_host->InstallRequested());
    EXPECT_EQ(fs::path(*m_host->InstallRequest()), fs::path(Target()));
}

// An empty MD5 and the text "null" both mean that none was announced, and the package is then
// installed unchecked. A mismatch ends in an error, without an install and with the file deleted.
TEST_F(PackageUpdateTest, OnlyAMatchingOrUnannouncedMd5ReachesTheInstaller) {
    const struct {
        const char* name;
        std::string md5;
        bool installs;
    } rows[] = {
        {"matching", digest::Md5Hex(m_package), true},
        {"different", digest::Md5Hex("another package"), false},
        {"none announced", "", true},
        {"announced as null", "null", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The host remembers an install request, so each row gets a new one; otherwise the request
        // of the first row would still be seen in the second.
        m_host = std::make_shared<platform::DesktopAndroidHost>();
        platform::AndroidHost::Set(m_host);
        // RunUntilCompleted returns at once while this count is above zero, so it must be cleared
        // before each start.
        m_completions = 0;
        Record(row.md5);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntilCompleted());
        EXPECT_EQ(m_error.has_value(), !row.installs);
        EXPECT_EQ(m_host->InstallRequested(), row.installs);
        // A rejected package is gone, so the next start fetches it whole.
        EXPECT_EQ(fs::exists(Target()), row.installs);
        // An installed package is removed so that the next row downloads it from the first byte.
        // For a rejected one the file is already gone, and fs::remove then just returns false.
        fs::remove(Target());
    }
}

// The MD5 covers the whole file, the part on disk from an earlier run
// included, and a file rewritten from its first byte (the server's copy
// changed) is hashed afresh.
TEST_F(PackageUpdateTest, AResumedPackageIsCheckedWithThePartAlreadyOnDisk) {
    const struct {
        const char* name;
        bool damagedPart;
        bool replacedOnServer;
        bool installs;
    } rows[] = {
        {"sound part", false, false, true},
        {"damaged part", true, false, false},
        {"server copy replaced", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_host = std::make_shared<platform::DesktopAndroidHost>();
        platform::AndroidHost::Set(m_host);
        m_completions = 0;
        // A part of the package from an earlier run, with the validator of the copy it came from.
        const auto etag = Client().Get(kPackagePath)->get_header_value("ETag");
        std::string part = m_package.substr(0, 120000);
        // One changed byte leaves the part at 120000 bytes, so its length looks right and only a
        // hash that includes the old part can reveal it.
        if (row.damagedPart) part[5] ^= 0x55;
        WriteText(Target(), part);
        WriteText(Target() + ".validator", etag + "\n");
        std::string served = m_package;
        // The ETag was read before this change, so the stored validator belongs to the old copy.
        // The new copy has the same length, which means size alone cannot show the difference. Its
        // part is damaged as well, yet the row must install, because the download starts over and
        // no old byte remains.
        if (row.replacedOnServer) {
            served[7] ^= 0x55;
            WriteText(m_dir.Path() / "site" / "apk" / "Game-1.2.0.apk", served);
        }
        // The MD5 is that of the copy now on the server, so a mix of old and new bytes would fail
        // the check.
        Record(digest::Md5Hex(served));
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntilCompleted());
        EXPECT_EQ(m_error.has_value(), !row.installs);
        EXPECT_EQ(m_host->InstallRequested(), row.installs);
        if (row.installs) {
            EXPECT_EQ(ReadText(Target()), served);
        } else {
            EXPECT_FALSE(fs::exists(Target()));
        }
        fs::remove(Target());
        // Puts the original package back, since the next row takes both its part and its ETag from
        // that copy.
        WriteText(m_dir.Path() / "site" / "apk" / "Game-1.2.0.apk", m_package);
    }
}

// The first start has no record at all, the second one whose address is the text "NULL". Both are
// refused before the package folder is created, so a refusal leaves nothing on disk.
TEST_F(PackageUpdateTest, NoDownloadWithoutADownloadableRecord) {
    EXPECT_FALSE(Start());
    m_service.m_apkVersion = ApkVersion{"1.2.0", "NULL", "Game", "1.2.0", "1M", "", "android"};
    EXPECT_FALSE(Start());
    EXPECT_FALSE(fs::exists(m_dir.Path() / "cache" / "Apk"));
}

}  // namespace

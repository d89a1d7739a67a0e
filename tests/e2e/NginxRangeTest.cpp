// The download front against a real nginx serving a folder: plain files into
// memory and onto disk, a partial file resumed with a Range request, and a
// resume guarded by If-Range when the file was replaced between two runs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <span>

#include "../../bench/support/NginxServer.h"
#include "platform/Player.h"
#include "platform/Time.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "update/ALDownload.h"
#include "update/SingleUWRDownloadUnit.h"

namespace fs = std::filesystem;

namespace {

DownloadBytes RandomBytes(std::size_t size, unsigned seed) {
    DownloadBytes bytes(size);
    std::mt19937 random(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

using testsupport::ReadBytes;
using testsupport::WriteBytes;

class NginxRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
        m_savedRate = platform::Time::TargetFrameRate();
        platform::Time::SetTargetFrameRate(-1);
        m_player = std::make_unique<platform::Player>();
        m_server = std::make_unique<benchsupport::NginxServer>(m_tmp.Path() / "www", m_tmp.Path() / "nginx");
        fs::create_directories(m_tmp.Path() / "www");
    }
    void TearDown() override {
        if (!m_player) return;
        m_download.Cleanup();
        m_server.reset();
        m_player.reset();
        platform::Time::SetTargetFrameRate(m_savedRate);
    }

    DownloadBytes Serve(const std::string& name, std::size_t size, unsigned seed) {
        auto bytes = RandomBytes(size, seed);
        WriteBytes(m_tmp / ("www/" + name), bytes);
        return bytes;
    }

    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        return m_player->Run([&] {
            m_download.Update();
            return done() || std::chrono::steady_clock::now() > deadline;
        }) && done();
    }

    testsupport::TempDir m_tmp;
    int m_savedRate = 0;
    std::unique_ptr<platform::Player> m_player;
    std::unique_ptr<benchsupport::NginxServer> m_server;
    ALDownload m_download;
};

TEST_F(NginxRangeTest, FetchesFilesIntoMemoryAndOntoDisk) {
    const auto small = Serve("ab_ad/Res/VersionList.txt", 300, 1);
    const auto big = Serve("ab_ad/Res/1.0.1.zip", 700 * 1024, 2);
    ASSERT_TRUE(m_server->Start());

    std::optional<DownloadBytes> memory;
    std::optional<std::string> fileError{"not called"};
    int calls = 0;
    m_download.Download(m_server->Url("ab_ad/Res/VersionList.txt"), nullptr,
                        [&](const std::string&, std::optional<DownloadBytes> bytes,
                            const std::optional<std::string>& error, const std::any&) {
                            ++calls;
                            EXPECT_FALSE(error) << *error;
                            memory = std::move(bytes);
                        });
    const std::string target = m_tmp / "local/1.0.1.zip";
    m_download.Download(m_server->Url("ab_ad/Res/1.0.1.zip"), target, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++calls;
                            fileError = error;
                        });
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
    EXPECT_EQ(memory, small);
    EXPECT_FALSE(fileError);
    EXPECT_EQ(ReadBytes(target), big);
}

TEST_F(NginxRangeTest, ResumableUnitContinuesAPartialFileWithRange) {
    const std::size_t size = 3 * 1024 * 1024 + 77;
    const auto served = Serve("app.apk", size, 3);
    ASSERT_TRUE(m_server->Start());

    // A partial file from an earlier run: a marked byte at its start shows
    // the start is not fetched again, a damaged byte near its end shows the
    // tail is.
    const std::size_t partial = 1024 * 1024 + 500;
    auto local = served;
    local[10] ^= 0xFF;
    local[partial - 20] ^= 0xFF;
    const std::string target = m_tmp / "local/app.apk";
    WriteBytes(target, std::span(local).first(partial));

    std::optional<std::string> error{"not called"};
    int calls = 0;
    float lastProgress = 0.0f;
    m_download.DownLoadByEngineWebRequest(
        m_server->Url("app.apk"), target, [&](float f, const std::any&) { lastProgress = f; },
        [&](const std::string&, const std::optional<std::string>& e, const std::any&) {
            ++calls;
            error = e;
        },
        [&](IDownloadUnit& unit) { ADD_FAILURE() << unit.GetError(); });
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    EXPECT_FALSE(error) << *error;
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);

    auto expected = served;
    expected[10] ^= 0xFF;
    EXPECT_EQ(ReadBytes(target), expected);
}

// A first run is ended part way; before the next one the file on the
// server is left alone or replaced. The next run continues the part on disk
// only while nginx still has the version it came from (If-Range with the
// kept ETag), and otherwise takes the new file whole.
TEST_F(NginxRangeTest, ResumableUnitNeverJoinsAPartToAReplacedFile) {
    constexpr std::size_t kSize = 8 * 1024 * 1024;
    const auto first = Serve("app.apk", kSize, 4);
    // At 8 MiB a second the first run is still going when it is ended.
    m_server->LimitRate(kSize);
    ASSERT_TRUE(m_server->Start());
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "unchanged");
        const std::string target = m_tmp / (replaced ? "local/replaced.apk" : "local/unchanged.apk");
        float progress = 0.0f;
        std::optional<std::string> error{"not called"};
        int calls = 0;
        const auto start = [&] {
            m_download.DownLoadByEngineWebRequest(
                m_server->Url("app.apk"), target, [&](float f, const std::any&) { progress = f; },
                [&](const std::string&, const std::optional<std::string>& e, const std::any&) {
                    ++calls;
                    error = e;
                },
                [&](IDownloadUnit& unit) { ADD_FAILURE() << unit.GetError(); });
        };
        start();
        // The first run ends once the file holds a few MiB.
        ASSERT_TRUE(RunUntil([&] { return progress > 0.3f; }));
        m_download.Cleanup();
        ASSERT_EQ(calls, 1);
        const std::uintmax_t part = std::filesystem::file_size(target);
        ASSERT_GT(part, 2u * 1024 * 1024);
        ASSERT_LT(part, kSize);
        EXPECT_FALSE(testsupport::ReadText(SingleUWRDownloadUnit::ValidatorPath(target)).empty());

        // A mark in the part on disk: a resume keeps it, a whole fetch does not.
        auto local = ReadBytes(target);
        local[10] ^= 0xFF;
        WriteBytes(target, local);
        auto expected = replaced ? Serve("app.apk", kSize + 33, 5) : first;
        if (!replaced) expected[10] ^= 0xFF;

        calls = 0;
        start();
        ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
        EXPECT_FALSE(error) << *error;
        EXPECT_TRUE(ReadBytes(target) == expected) << "the file differs from what the server holds";
    }
}

}  // namespace

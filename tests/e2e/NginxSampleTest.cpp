// The built sample server folder served by a real nginx: a whole start-up of
// the shipped 1.0.0 client through both zip steps to the hot start, and a
// partial step archive continued with Range.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../../bench/support/NginxServer.h"
#include "StartupRun.h"
#include "update/ALDownload.h"

namespace fs = std::filesystem;

class NginxSampleTest : public SampleStartupRun {
protected:
    void SetUp() override {
        SampleStartupRun::SetUp();
        if (benchsupport::NginxServer::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
        m_nginx = std::make_unique<benchsupport::NginxServer>(m_tmp.Path() / "server", m_tmp.Path() / "nginx");
        ASSERT_TRUE(m_nginx->Start()) << testsupport::ReadText(m_tmp.Path() / "nginx" / "error.log");
        // The version file names the resource server, known only now.
        WriteUpdateIni(SampleUpdateIni());
    }
    void TearDown() override {
        m_download.Cleanup();
        if (m_nginx) m_nginx->Stop();
        SampleStartupRun::TearDown();
    }

    std::string Host() const override { return "127.0.0.1:" + std::to_string(m_nginx->Port()); }

    std::unique_ptr<benchsupport::NginxServer> m_nginx;
    ALDownload m_download;
};

TEST_F(NginxSampleTest, ShippedClientUpdatesThroughBothZipStepsToTheHotStart) {
    ExpectShippedClientReachesTheNewestRelease();
}

TEST_F(NginxSampleTest, PartialStepArchiveIsContinuedWithRange) {
    const std::string served = testsupport::ReadText(m_tmp.Path() / "server" / "ab_ad" / "Res" / "1.0.2.zip");
    ASSERT_GT(served.size(), 4096u);
    const std::size_t partial = served.size() * 3 / 5;
    // A byte marked near the start of the partial file shows whether that
    // part was fetched again; the unit refetches only the last KiB it holds.
    const struct {
        const char* name;
        bool marked;
    } rows[] = {{"intact partial file", false}, {"marked partial file", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = m_tmp / (std::string("local/") + (row.marked ? "marked" : "intact") + "/1.0.2.zip");
        std::string local = served.substr(0, partial);
        if (row.marked) local[10] ^= 0x5A;
        testsupport::WriteText(target, local);

        int calls = 0;
        std::optional<std::string> error;
        m_download.DownLoadByEngineWebRequest(
            "http://" + Host() + "/ab_ad/Res/1.0.2.zip", target, nullptr,
            [&](const std::string&, const std::optional<std::string>& e, const std::any&) {
                ++calls;
                error = e;
            },
            [](IDownloadUnit& unit) { ADD_FAILURE() << unit.GetError(); });
        ASSERT_TRUE(RunUntil([&] {
            m_download.Update();
            return calls > 0;
        }));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(error) << *error;

        std::string expected = served;
        if (row.marked) expected[10] ^= 0x5A;
        EXPECT_TRUE(testsupport::ReadText(target) == expected) << "the continued file differs from the served archive";
    }
}

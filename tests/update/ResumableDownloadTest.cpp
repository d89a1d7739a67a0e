// The resumable unit: streamed to disk, resumed with Range (guarded by
// If-Range), restarted after a stall, retried without limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "DownloadFixture.h"
#include "update/SingleUWRDownloadUnit.h"

namespace {

namespace fs = std::filesystem;
using namespace downloadtest;

// Answers every request with the whole body and status 200, as a server
// that does not know ranges does.
class WholeBodyServer {
public:
    explicit WholeBodyServer(DownloadBytes body) : m_body(std::move(body)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("cannot listen");
        }
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~WholeBodyServer() {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/whole.bin"; }
    int Requests() const { return m_nRequests; }

private:
    void Serve() {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            std::string head;
            char c;
            while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head += c;
            ++m_nRequests;
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) +
                                       "\r\nConnection: close\r\n\r\n";
            Send(fd, answer.data(), answer.size());
            Send(fd, m_body.data(), m_body.size());
            ::close(fd);
        }
    }
    static void Send(int fd, const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    DownloadBytes m_body;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_nRequests{0};
    std::thread m_thread;
};


struct UwrReport {
    int calls = 0;
    std::optional<std::string> error;
    float lastProgress = 0.0f;
};

class ResumableDownloadTest : public ALDownloadTest {
protected:
    void Start(const std::string& target, const std::string& name = "big.bin") {
        m_download.DownLoadByEngineWebRequest(
            Url(name), target, [this](float f, const std::any&) { m_report.lastProgress = f; },
            [this](const std::string&, const std::optional<std::string>& error, const std::any&) {
                ++m_report.calls;
                m_report.error = error;
            },
            nullptr);
    }
    bool Finished(double step = 0.0) {
        return RunUntil([this] { return m_report.calls > 0; }, step);
    }

    UwrReport m_report;
};

TEST_F(ResumableDownloadTest, StreamsAFreshFileToDisk) {
    const std::string target = m_tmp / "pkg/big.bin";
    Start(target);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_report.calls, 1);
    EXPECT_FALSE(m_report.error);
    EXPECT_FLOAT_EQ(m_report.lastProgress, 1.0f);
    EXPECT_EQ(ReadBytes(target), Served("big.bin"));
    EXPECT_EQ(Requests("big.bin"), 1);
}

TEST_F(ResumableDownloadTest, PartialFileResumesOneKibBeforeItsEnd) {
    // The first 100 bytes differ from the server's: a resume keeps them, a
    // fetch from 0 would overwrite them; the damaged last KiB is fetched again.
    const std::string target = m_tmp / "big.bin";
    DownloadBytes partial = Served("big.bin");
    partial.resize(10000);
    std::fill(partial.begin(), partial.begin() + 100, 0xEE);
    std::fill(partial.end() - 1024, partial.end(), 0xDD);
    WriteBytes(target, partial);
    Start(target);
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(m_report.error);
    DownloadBytes expected = Served("big.bin");
    std::fill(expected.begin(), expected.begin() + 100, 0xEE);
    EXPECT_EQ(ReadBytes(target), expected);
}

TEST_F(ResumableDownloadTest, ServerIgnoringTheRangeRewritesTheWholeFile) {
    // A stale longer file with a damaged start: the answer from byte 0 must
    // neither be appended at the resume offset nor leave the stale tail.
    const DownloadBytes served = Served("big.bin");
    WholeBodyServer server(served);
    const std::string target = m_tmp / "whole.bin";
    DownloadBytes stale = served;
    std::fill(stale.begin(), stale.begin() + 100, 0xEE);
    stale.insert(stale.end(), 5000, 0xDD);
    WriteBytes(target, stale);
    m_download.DownLoadByEngineWebRequest(
        server.Url(), target, nullptr,
        [this](const std::string&, const std::optional<std::string>& error, const std::any&) {
            ++m_report.calls;
            m_report.error = error;
        },
        nullptr);
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(m_report.error);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(ReadBytes(target), served);
}

TEST_F(ResumableDownloadTest, DroppedConnectionsResumeWithRange) {
    Serve({devserver::ParseFaultRule("/big.bin:drop-after=70000")});
    const std::string target = m_tmp / "big.bin";
    Start(target);
    ASSERT_TRUE(Finished(0.1));
    EXPECT_FALSE(m_report.error);
    EXPECT_EQ(ReadBytes(target), Served("big.bin"));
    EXPECT_GE(Requests("big.bin"), 5);  // 300000 bytes, 70000 per connection
}

TEST_F(ResumableDownloadTest, FileOfSeveralFlushWindowsSurvivesDropsBetweenThem) {
    // Each connection carries more than one 5 MiB window, so windows are
    // flushed before and after every resume.
    WriteBytes(m_tmp.Path() / "root" / "huge.bin", Pattern(12 * 1024 * 1024 + 7, 5));
    Serve({devserver::ParseFaultRule("/huge.bin:drop-after=6000000")});
    const std::string target = m_tmp / "huge.bin";
    Start(target, "huge.bin");
    ASSERT_TRUE(Finished(0.1));
    EXPECT_FALSE(m_report.error);
    EXPECT_EQ(ReadBytes(target), Served("huge.bin"));
    EXPECT_EQ(Requests("huge.bin"), 3);
}

TEST_F(ResumableDownloadTest, StalledTransferRestartsAfterThirtySeconds) {
    // A server that never sends a byte is given up on as well.
    for (const char* stallAfter : {"50000", "0"}) {
        SCOPED_TRACE(stallAfter);
        const std::string target = m_tmp / ("stall" + std::string(stallAfter) + ".bin");
        m_report = {};
        Serve({devserver::ParseFaultRule(std::string("/big.bin:stall-after=") + stallAfter)});
        const int before = Requests("big.bin");
        Start(target);
        ASSERT_TRUE(RunUntil([&] { return Requests("big.bin") == before + 1; }));
        Settle();
        Serve({});
        for (int i = 0; i < 29; ++i) Frame(1.0);
        Settle();
        EXPECT_EQ(Requests("big.bin"), before + 1);
        EXPECT_EQ(m_report.calls, 0);
        Frame(1.5);
        ASSERT_TRUE(Finished());
        EXPECT_FALSE(m_report.error);
        EXPECT_EQ(Requests("big.bin"), before + 2);
        EXPECT_EQ(ReadBytes(target), Served("big.bin"));
    }
}

// The part on disk is continued only while the server has the version it
// came from: a file replaced between two attempts, or between two runs, is
// fetched whole instead of being joined to the old part.
TEST_F(ResumableDownloadTest, AResumeNeverJoinsTwoVersionsOfTheFile) {
    // Past the unit's 1 MiB buffer, so the part on disk holds the first MiB
    // while the first attempt waits.
    constexpr std::size_t kSize = 3 * 1024 * 1024;
    constexpr std::size_t kStallAfter = kSize / 2;
    const struct {
        const char* name;
        bool replaced;
        bool nextRun;  // the first attempt ends with its unit; a new unit resumes
    } rows[] = {{"unchanged", false, false}, {"replaced", true, false}, {"replaced before the next run", true, true}};
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "v" + std::to_string(index) + ".bin";
        WriteBytes(m_tmp.Path() / "root" / name, Pattern(kSize, 10 + index));
        const std::string target = m_tmp / ("versions/" + name);
        m_report = {};
        Serve({devserver::ParseFaultRule("/" + name + ":stall-after=" + std::to_string(kStallAfter))});
        Start(target, name);
        ASSERT_TRUE(RunUntil(
            [&] { return fs::exists(target) && fs::file_size(target) >= (std::size_t{1} << 20); }));
        Settle();
        EXPECT_TRUE(fs::exists(SingleUWRDownloadUnit::ValidatorPath(target)));
        // A mark in the part on disk: a resume keeps it, a whole fetch does not.
        DownloadBytes partial = ReadBytes(target);
        partial[10] ^= 0xFF;
        WriteBytes(target, partial);
        if (row.nextRun) {
            m_download.Cleanup();
            m_report = {};
        }
        if (row.replaced) WriteBytes(m_tmp.Path() / "root" / name, Pattern(kSize + 500, 50 + index));
        Serve({});
        if (row.nextRun) {
            Start(target, name);
        } else {
            Frame(31.0);  // the stall rule restarts the attempt
        }
        ASSERT_TRUE(Finished());
        EXPECT_FALSE(m_report.error);
        DownloadBytes expected = Served(name);
        if (!row.replaced) expected[10] ^= 0xFF;
        EXPECT_EQ(ReadBytes(target), expected);
        EXPECT_EQ(Requests(name), 2);
        ++index;
    }
}

TEST_F(ResumableDownloadTest, HttpErrorRetriesEveryHalfSecondUntilCleanup) {
    Serve({devserver::ParseFaultRule("/big.bin:status=500")});
    const std::string target = m_tmp / "big.bin";
    Start(target);
    // The first error retries at once; after that one request per half second.
    ASSERT_TRUE(RunUntil([&] { return Requests("big.bin") == 2; }));
    for (int expected = 3; expected <= 6; ++expected) {
        SCOPED_TRACE(expected);
        Settle();
        EXPECT_EQ(Requests("big.bin"), expected - 1);
        Frame(0.5);
        ASSERT_TRUE(RunUntil([&] { return Requests("big.bin") == expected; }));
    }
    EXPECT_EQ(m_report.calls, 0);
    m_download.Cleanup();
    EXPECT_EQ(m_report.calls, 1);
    EXPECT_EQ(m_report.error, "Break");
    EXPECT_TRUE(fs::exists(target));  // kept for a later resume
}

}  // namespace

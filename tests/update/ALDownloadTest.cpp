#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "platform/Console.h"
#include "platform/Player.h"
#include "platform/Time.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "update/ALDownload.h"
#include "update/SingleUWRDownloadUnit.h"

namespace {

namespace fs = std::filesystem;
using devserver::FaultRule;

constexpr std::size_t kBigSize = 300000;

DownloadBytes Pattern(std::size_t size, int seed) {
    DownloadBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 9));
    return bytes;
}

using testsupport::ReadBytes;
using testsupport::WriteBytes;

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

// A dev server on a folder of small files and one large one, and a player
// on a manual clock that the test moves, so time rules need no real waits.
class ALDownloadTest : public ::testing::Test {
protected:
    ALDownloadTest() : m_clock(new platform::ManualClock), m_player(std::unique_ptr<platform::Clock>(m_clock)) {
        platform::Console::SetEcho(false);
    }
    ~ALDownloadTest() override { platform::Console::SetEcho(true); }

    void SetUp() override {
        for (int i = 0; i < 7; ++i) WriteBytes(m_tmp.Path() / "root" / Name(i), Pattern(1000 + i, i));
        WriteBytes(m_tmp.Path() / "root" / "big.bin", Pattern(kBigSize, 99));
        Serve({});
    }

    void Serve(std::vector<FaultRule> faults) {
        if (!m_server) {
            devserver::DevServerOptions options;
            options.root = m_tmp.Path() / "root";
            m_server = std::make_unique<devserver::DevServer>(std::move(options));
            m_server->Start();
        }
        m_server->SetFaults(std::move(faults));
    }

    static std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }
    std::string Url(const std::string& name) const { return m_server->BaseUrl() + "/" + name; }
    DownloadBytes Served(const std::string& name) const { return ReadBytes(m_tmp.Path() / "root" / name); }
    int Requests(const std::string& name) const { return m_server->RequestCount("/" + name); }

    void Frame(double step) {
        m_clock->Advance(step);
        m_player.RunFrame();
        m_download.Update();
    }

    // Runs frames, moving the manual clock by `step` each, until `done` holds
    // (the network itself gets up to 10 real seconds).
    bool RunUntil(const std::function<bool()>& done, double step = 0.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(step);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    // Runs frames for 50 real milliseconds without moving the clock.
    void Settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < end) {
            Frame(0.0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    testsupport::TempDir m_tmp;
    std::unique_ptr<devserver::DevServer> m_server;
    platform::ManualClock* m_clock;
    platform::Player m_player;
    ALDownload m_download;
};

struct SingleReport {
    int calls = 0;
    std::optional<DownloadBytes> bytes;
    std::optional<std::string> error;
};

TEST_F(ALDownloadTest, SingleUnitReadsIntoMemoryAndWritesFiles) {
    SingleReport memory, file, fileEx;
    float lastProgress = -1.0f, lastProgressEx = -1.0f;
    std::any paramSeen;
    m_download.Download(
        Url(Name(0)), [&](float f) { lastProgress = f; },
        [&](const std::string& url, std::optional<DownloadBytes> bytes, const std::optional<std::string>& error,
            const std::any& param) {
            EXPECT_EQ(url, Url(Name(0)));
            EXPECT_EQ(std::any_cast<int>(param), 7);
            ++memory.calls;
            memory.bytes = std::move(bytes);
            memory.error = error;
        },
        7);
    const std::string target = m_tmp / "out/deep/f1.bin";
    m_download.Download(Url(Name(1)), target, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++file.calls;
                            file.error = error;
                        });
    const std::string targetEx = m_tmp / "out/f2.bin";
    m_download.DownLoadEx(
        Url(Name(2)), targetEx,
        [&](float f, const std::any& param) {
            lastProgressEx = f;
            paramSeen = param;
        },
        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
            ++fileEx.calls;
            fileEx.error = error;
        },
        std::string("ex"));
    ASSERT_TRUE(RunUntil([&] { return memory.calls && file.calls && fileEx.calls; }));
    for (int i = 0; i < 5; ++i) Frame(0.0);

    EXPECT_EQ(memory.calls, 1);
    EXPECT_FALSE(memory.error);
    ASSERT_TRUE(memory.bytes);
    EXPECT_EQ(*memory.bytes, Served(Name(0)));
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
    EXPECT_EQ(file.calls, 1);
    EXPECT_FALSE(file.error);
    EXPECT_EQ(ReadBytes(target), Served(Name(1)));
    EXPECT_EQ(fileEx.calls, 1);
    EXPECT_FALSE(fileEx.error);
    EXPECT_EQ(ReadBytes(targetEx), Served(Name(2)));
    EXPECT_FLOAT_EQ(lastProgressEx, 1.0f);
    EXPECT_EQ(std::any_cast<std::string>(paramSeen), "ex");
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

TEST_F(ALDownloadTest, SingleUnitRetriesAtMostFiveRequests) {
    struct Case {
        const char* fault;
        int requests;
        const char* error;  // part of the reported error; empty: success
    };
    const Case cases[] = {
        {"status=404", 5, "404"},
        {"fail-first=2", 3, ""},
        {"fail-first=4", 5, ""},
        {"fail-first=5", 5, "500"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string name = Name(index++);
        Serve({devserver::ParseFaultRule("/" + name + ":" + c.fault)});
        const std::string target = m_tmp / ("retry/" + name);
        WriteBytes(target, DownloadBytes{1, 2, 3});
        SingleReport report;
        m_download.Download(Url(name), target, nullptr,
                            [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                                ++report.calls;
                                report.error = error;
                            });
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
        Frame(0.0);
        EXPECT_EQ(report.calls, 1);
        EXPECT_EQ(Requests(name), c.requests);
        if (*c.error) {
            ASSERT_TRUE(report.error);
            EXPECT_NE(report.error->find(c.error), std::string::npos) << *report.error;
            EXPECT_EQ(ReadBytes(target), (DownloadBytes{1, 2, 3}));  // the old file is kept
        } else {
            EXPECT_FALSE(report.error);
            EXPECT_EQ(ReadBytes(target), Served(name));
        }
    }
}

struct MultiReport {
    int calls = 0;
    std::optional<std::vector<DownloadBytes>> bytes;
    std::optional<std::string> failedUrl, error;
};

TEST_F(ALDownloadTest, MultiUnitCountsEveryRequestTowardsTheLimit) {
    struct Case {
        int count;
        int failing;
        int failingRequests;
    };
    const Case cases[] = {{3, 1, 4}, {7, 5, 1}, {3, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " addresses, failing " << c.failing);
        Serve(c.failing >= 0 ? std::vector{devserver::ParseFaultRule("/" + Name(c.failing) + ":status=503")}
                             : std::vector<FaultRule>{});
        const int before = c.failing >= 0 ? Requests(Name(c.failing)) : 0;
        std::vector<std::string> urls;
        for (int i = 0; i < c.count; ++i) urls.push_back(Url(Name(i)));
        MultiReport report;
        float lastProgress = 0.0f;
        EXPECT_TRUE(m_download.Download(
            urls, [&](float f) { lastProgress = f; },
            [&](const std::vector<std::string>& arr, std::optional<std::vector<DownloadBytes>> bytes,
                const std::optional<std::string>& failedUrl, const std::optional<std::string>& error, const std::any&) {
                EXPECT_EQ(arr, urls);
                ++report.calls;
                report.bytes = std::move(bytes);
                report.failedUrl = failedUrl;
                report.error = error;
            }));
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
        Frame(0.0);
        EXPECT_EQ(report.calls, 1);
        EXPECT_LE(lastProgress, 1.0f / static_cast<float>(c.count) + 1e-6f);  // completed addresses are not added
        if (c.failing >= 0) {
            EXPECT_FALSE(report.bytes);
            EXPECT_EQ(report.failedUrl, urls[c.failing]);
            ASSERT_TRUE(report.error);
            EXPECT_NE(report.error->find("503"), std::string::npos);
            EXPECT_EQ(Requests(Name(c.failing)) - before, c.failingRequests);
        } else {
            ASSERT_TRUE(report.bytes);
            ASSERT_EQ(report.bytes->size(), 3u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ((*report.bytes)[i], Served(Name(i)));
            EXPECT_FALSE(report.failedUrl);
            EXPECT_FALSE(report.error);
        }
    }
}

TEST_F(ALDownloadTest, MultiUnitWritesFilesAndRefusesUnmatchedLists) {
    const std::vector<std::string> urls{Url(Name(0)), Url(Name(1))};
    const std::vector<std::string> paths{m_tmp / "m/a.bin", m_tmp / "m/b.bin"};
    auto ignore = [](const std::vector<std::string>&, const std::optional<std::string>&,
                     const std::optional<std::string>&, const std::any&) { ADD_FAILURE() << "queued"; };
    EXPECT_FALSE(m_download.Download(std::vector<std::string>{}, std::vector<std::string>{}, nullptr, ignore));
    EXPECT_FALSE(m_download.Download(urls, std::vector<std::string>{paths[0]}, nullptr, ignore));
    EXPECT_EQ(m_download.WaitingCount(), 0u);

    MultiReport report;
    ASSERT_TRUE(m_download.Download(urls, paths, nullptr,
                                    [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                                        const std::optional<std::string>& error, const std::any&) {
                                        ++report.calls;
                                        report.failedUrl = failedUrl;
                                        report.error = error;
                                    }));
    ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    EXPECT_FALSE(report.error);
    EXPECT_EQ(ReadBytes(paths[0]), Served(Name(0)));
    EXPECT_EQ(ReadBytes(paths[1]), Served(Name(1)));

    // An empty in-memory list completes at once with no arrays.
    MultiReport empty;
    EXPECT_TRUE(m_download.Download(std::vector<std::string>{}, nullptr,
                                    [&](const std::vector<std::string>&, std::optional<std::vector<DownloadBytes>> bytes,
                                        const std::optional<std::string>&, const std::optional<std::string>& error,
                                        const std::any&) {
                                        ++empty.calls;
                                        empty.bytes = std::move(bytes);
                                        empty.error = error;
                                    }));
    ASSERT_TRUE(RunUntil([&] { return empty.calls > 0; }));
    ASSERT_TRUE(empty.bytes);
    EXPECT_TRUE(empty.bytes->empty());
    EXPECT_FALSE(empty.error);
}

TEST_F(ALDownloadTest, WriteFailuresAreReportedWithTheirAddress) {
    WriteBytes(m_tmp.Path() / "blocker", DownloadBytes{1});  // a file where a folder is needed
    const std::string blocked = m_tmp / "blocker/x.bin";
    SingleReport single;
    m_download.Download(Url(Name(0)), blocked, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++single.calls;
                            single.error = error;
                        });
    const std::vector<std::string> urls{Url(Name(1)), Url(Name(2))};
    MultiReport multi;
    m_download.Download(urls, std::vector<std::string>{m_tmp / "ok.bin", blocked}, nullptr,
                        [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                            const std::optional<std::string>& error, const std::any&) {
                            ++multi.calls;
                            multi.failedUrl = failedUrl;
                            multi.error = error;
                        });
    ASSERT_TRUE(RunUntil([&] { return single.calls && multi.calls; }));
    ASSERT_TRUE(single.error);
    EXPECT_NE(single.error->find("blocker"), std::string::npos) << *single.error;
    EXPECT_EQ(Requests(Name(0)), 1);  // a write failure is not retried
    EXPECT_EQ(multi.failedUrl, urls[1]);
    EXPECT_TRUE(multi.error);
    EXPECT_EQ(ReadBytes(m_tmp / "ok.bin"), Served(Name(1)));
}

TEST_F(ALDownloadTest, RunsAtMostFiveUnitsAtATime) {
    Serve({devserver::ParseFaultRule("/f*:delay=150")});
    std::vector<int> calls(6, 0);
    for (int i = 0; i < 6; ++i) {
        m_download.Download(Url(Name(i)), nullptr,
                            [&calls, i](const std::string&, std::optional<DownloadBytes> bytes,
                                        const std::optional<std::string>& error, const std::any&) {
                                EXPECT_TRUE(bytes);
                                EXPECT_FALSE(error);
                                ++calls[i];
                            });
    }
    EXPECT_EQ(m_download.WaitingCount(), 6u);
    Frame(0.0);
    EXPECT_EQ(m_download.HandlingCount(), 5u);
    EXPECT_EQ(m_download.WaitingCount(), 1u);
    std::size_t mostRunning = 0;
    ASSERT_TRUE(RunUntil([&] {
        mostRunning = std::max(mostRunning, m_download.HandlingCount());
        return calls[5] > 0;
    }));
    EXPECT_EQ(mostRunning, 5u);
    EXPECT_GT(calls[0] + calls[1] + calls[2] + calls[3] + calls[4], 0);  // the sixth waited for an end
    ASSERT_TRUE(RunUntil([&] { return m_download.HandlingCount() == 0; }));
    EXPECT_EQ(calls, std::vector<int>(6, 1));
}

TEST_F(ALDownloadTest, CleanupEndsRunningUnitsAndDropsWaitingOnes) {
    Serve({devserver::ParseFaultRule("/f*:delay=2000")});
    SingleReport running;
    m_download.Download(Url(Name(0)), nullptr,
                        [&](const std::string&, std::optional<DownloadBytes> bytes,
                            const std::optional<std::string>& error, const std::any&) {
                            ++running.calls;
                            running.bytes = std::move(bytes);
                            running.error = error;
                        });
    // A file report has no bytes to tell a cancel by, so it says "Break".
    SingleReport file;
    const std::string target = m_tmp / "cut/f2.bin";
    m_download.Download(Url(Name(2)), target, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++file.calls;
                            file.error = error;
                        });
    MultiReport files;
    m_download.Download(std::vector<std::string>{Url(Name(3))}, std::vector<std::string>{m_tmp / "cut/f3.bin"},
                        nullptr,
                        [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                            const std::optional<std::string>& error, const std::any&) {
                            ++files.calls;
                            files.failedUrl = failedUrl;
                            files.error = error;
                        });
    Frame(0.0);
    int dropped = 0;
    m_download.Download(Url(Name(1)), nullptr,
                        [&](const std::string&, std::optional<DownloadBytes>, const std::optional<std::string>&,
                            const std::any&) { ++dropped; });
    m_download.Cleanup();
    EXPECT_EQ(running.calls, 1);
    EXPECT_FALSE(running.bytes);
    EXPECT_FALSE(running.error);  // no bytes and no error: cancelled
    EXPECT_EQ(file.calls, 1);
    EXPECT_EQ(file.error, "Break");
    EXPECT_EQ(files.calls, 1);
    EXPECT_EQ(files.failedUrl, Url(Name(3)));
    EXPECT_EQ(files.error, "Break");
    EXPECT_FALSE(fs::exists(m_tmp / "cut"));
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(m_download.HandlingCount() + m_download.WaitingCount(), 0u);
}

TEST_F(ALDownloadTest, CleanupFromACallbackInsideUpdateIsSafe) {
    int calls = 0;
    for (int i = 0; i < 3; ++i) {
        m_download.Download(
            Url(Name(i)), [&](float) { m_download.Cleanup(); },
            [&](const std::string&, std::optional<DownloadBytes>, const std::optional<std::string>&,
                const std::any&) { ++calls; });
    }
    Frame(0.0);
    ASSERT_TRUE(RunUntil([&] { return m_download.HandlingCount() == 0; }));
    EXPECT_EQ(calls, 3);
}

// Every unit gives a request up after 30 seconds of real time without a
// byte, whether the server never answers or stops within the body, and
// retries it as after any failed request: after the fifth the unit reports
// the stall to its caller.
TEST_F(ALDownloadTest, EveryUnitGivesUpAStalledRequestAndReportsItAfterItsRetries) {
    enum class Kind { Memory, File, Multi };
    struct Case {
        Kind kind;
        const char* fault;
    };
    const Case cases[] = {
        {Kind::Memory, "hang"}, {Kind::Memory, "stall-after=300"}, {Kind::File, "hang"},
        {Kind::File, "stall-after=300"}, {Kind::Multi, "hang"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = Name(index++);
        SCOPED_TRACE(name + " " + c.fault);
        Serve({devserver::ParseFaultRule("/" + name + ":" + c.fault)});
        const std::string target = m_tmp / ("stalled/" + name);
        int calls = 0;
        std::optional<std::string> error;
        const auto onFile = [&](const std::string&, const std::optional<std::string>& e, const std::any&) {
            ++calls;
            error = e;
        };
        switch (c.kind) {
            case Kind::Memory:
                m_download.Download(Url(name), nullptr,
                                    [&](const std::string&, std::optional<DownloadBytes>,
                                        const std::optional<std::string>& e, const std::any&) {
                                        ++calls;
                                        error = e;
                                    });
                break;
            case Kind::File: m_download.Download(Url(name), target, nullptr, onFile); break;
            case Kind::Multi:
                m_download.Download(std::vector<std::string>{Url(name)}, nullptr,
                                    [&](const std::vector<std::string>&, std::optional<std::vector<DownloadBytes>>,
                                        const std::optional<std::string>&, const std::optional<std::string>& e,
                                        const std::any&) {
                                        ++calls;
                                        error = e;
                                    });
                break;
        }
        for (int request = 1; request <= 5; ++request) {
            SCOPED_TRACE(request);
            ASSERT_TRUE(RunUntil([&] { return Requests(name) == request; }));
            Settle();  // the bytes before the stall arrive
            for (int i = 0; i < 29; ++i) Frame(1.0);
            Settle();
            EXPECT_EQ(Requests(name), request);
            EXPECT_EQ(calls, 0);
            Frame(1.5);
        }
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
        Settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(error, "No data received for 30 seconds");
        EXPECT_EQ(Requests(name), 5);
        EXPECT_FALSE(fs::exists(target + ".dlpart"));
    }
}

// The bytes of a download to a file reach the disk as they arrive: at every
// frame the side file holds what the request has received, so the unit holds
// no more than the piece it is handed, whatever the size of the file.
TEST_F(ALDownloadTest, DownloadToAFileWritesEachPieceAsItArrives) {
    constexpr std::size_t kHugeSize = 12 * 1024 * 1024 + 7;
    WriteBytes(m_tmp.Path() / "root" / "huge.bin", Pattern(kHugeSize, 5));
    const std::string target = m_tmp / "streamed/huge.bin";
    std::int64_t mostHeld = 0;
    int progressCalls = 0;
    SingleReport report;
    m_download.DownLoadEx(
        Url("huge.bin"), target,
        [&](float f, const std::any&) {
            std::error_code ec;
            const auto onDisk = static_cast<std::int64_t>(fs::file_size(target + ".dlpart", ec));
            const auto received = static_cast<std::int64_t>(static_cast<double>(f) * kHugeSize);
            if (f < 1.0f) mostHeld = std::max(mostHeld, received - (ec ? 0 : onDisk));
            ++progressCalls;
        },
        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
            ++report.calls;
            report.error = error;
        });
    ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    EXPECT_FALSE(report.error);
    EXPECT_GT(progressCalls, 2);
    EXPECT_LE(mostHeld, 64 * 1024);  // the rounding of the fraction only
    EXPECT_EQ(ReadBytes(target), Served("huge.bin"));
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

// A file the disk cannot take any more of ends the download at the piece
// that failed: the server stops sending long before the end of the body, so
// a unit that wrote only at the end would never report.
TEST_F(ALDownloadTest, AFullDiskIsNoticedWhileDownloading) {
    WriteBytes(m_tmp.Path() / "root" / "huge.bin", Pattern(6 * 1024 * 1024, 5));
    Serve({devserver::ParseFaultRule("/huge.bin:stall-after=4000000")});
    const std::string target = m_tmp / "full/huge.bin";
    WriteBytes(target, DownloadBytes{1, 2, 3});
    // Files of this process may not grow past 1 MiB: writes beyond fail
    // as on a full disk (EFBIG instead of ENOSPC).
    struct FileSizeLimit {
        rlimit saved{};
        void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        FileSizeLimit() {
            getrlimit(RLIMIT_FSIZE, &saved);
            const rlimit limited{1u << 20, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~FileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    };
    SingleReport report;
    {
        FileSizeLimit limit;
        m_download.Download(Url("huge.bin"), target, nullptr,
                            [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                                ++report.calls;
                                report.error = error;
                            });
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    }
    ASSERT_TRUE(report.error);
    EXPECT_NE(report.error->find("Cannot write file " + target + ": File too large"), std::string::npos)
        << *report.error;
    EXPECT_EQ(Requests("huge.bin"), 1);  // the same disk would fail again
    EXPECT_EQ(ReadBytes(target), (DownloadBytes{1, 2, 3}));
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

// --- the resumable unit -----------------------------------------------------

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
            [&] { return fs::exists(target) && fs::file_size(target) >= SingleUWRDownloadUnit::kBufferSize; }));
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

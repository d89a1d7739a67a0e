/*
 * Checks the HTTP and local-file requests against servers on the loopback address. A network
 * thread moves the bytes, while handlers, counts and the end of a request reach the main thread
 * only when the player runs a frame, so each test sends and then pumps frames. The manual clock
 * drives game time, and real time limits the waiting. The helper servers run beside the test, so
 * what they share with it is guarded by a mutex or is atomic.
 */
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "PlayerFixture.h"
#include "platform/GameObject.h"
#include "platform/NetworkThread.h"
#include "platform/Routine.h"
#include "platform/StringUtil.h"
#include "platform/WebRequest.h"
#include "support/TempDir.h"

namespace platform::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// 64 MiB, far more than the network thread may queue, so a transfer of this size cannot finish
// without being drained.
constexpr std::size_t kBigSize = 64u << 20;

// Byte `i` of the large body; it changes with the high bits of the offset too,
// so chunks delivered out of order do not match.
std::uint8_t Pattern(std::size_t i) { return static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16)); }

// Holds an answer back until the test opens it (or 10 s pass).
class Gate {
public:
    // The gate stays open once opened, so later waiters pass straight through.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_bOpen = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        // The predicate covers a gate opened before the wait began as well as spurious wake-ups.
        // The time limit keeps a server thread from being held for good.
        m_cv.wait_for(lock, 10s, [this] { return m_bOpen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = false;
};

// An HTTP server on 127.0.0.1 and a free port, on its own thread.
class TestServer {
public:
    TestServer() {
        // The backlog test leaves /big blocked on a full socket for up to ten seconds; a shorter
        // write timeout would end that transfer and spoil the test.
        m_server.set_write_timeout(30, 0);
        m_server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        m_server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        m_server.Get("/range", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req.get_header_value("Range"));
            // The handler always gives the whole 16 bytes; httplib itself cuts them to the
            // requested range and answers 206.
            res.set_content("0123456789abcdef", "application/octet-stream");
        });
        m_server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            // Type and body share the one recorded string; the test splits them at the first bar.
            Record(req.get_header_value("Content-Type") + "|" + req.body);
            res.set_content("ok", "text/plain");
        });
        m_server.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
            // The parameter arrives already percent-decoded, so the target may be a full address.
            res.set_redirect(req.get_param_value("to"));
        });
        m_server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            m_gate.Wait();
            res.set_content("late", "text/plain");
        });
        m_server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBigSize, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         // At most 64 KiB per call; httplib calls again with the
                                         // next offset until the announced size has been sent.
                                         std::vector<char> chunk(std::min<std::size_t>(length, 64u << 10));
                                         for (std::size_t i = 0; i < chunk.size(); ++i) {
                                             chunk[i] = static_cast<char>(Pattern(offset + i));
                                         }
                                         // A failed write means the client has gone, and returning
                                         // false ends the transfer without counting the chunk.
                                         if (!sink.write(chunk.data(), chunk.size())) return false;
                                         m_nProvided += chunk.size();
                                         return true;
                                     });
        });
        // A chunked answer without end, with no length to refuse it by.
        m_server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(64u << 10, 'x');
                // The answer has no end of its own: it stops when a write fails.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Binding happens before the thread starts, so the port is known as soon as the
        // constructor returns.
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits up to about a second for the server to run, because a stop() that came before the
        // start could be lost.
        for (int i = 0; i < 1000 && !m_server.is_running(); ++i) std::this_thread::sleep_for(1ms);
    }
    ~TestServer() {
        // The gate opens first: a handler still waiting on it would hold up the shutdown. Then
        // stop() makes the listening call return, and only after that can the thread be joined.
        m_gate.Open();
        m_server.stop();
        m_thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }
    Gate& HoldGate() { return m_gate; }
    // Body bytes of /big written to the socket so far.
    std::size_t Provided() const { return m_nProvided; }
    std::string Recorded() {
        // Handlers write the text on server threads, so it is copied out under the lock.
        std::lock_guard lock(m_mutex);
        return m_strRecorded;
    }

private:
    void Record(std::string text) {
        std::lock_guard lock(m_mutex);
        m_strRecorded = std::move(text);
    }

    httplib::Server m_server;
    int m_nPort = 0;
    std::thread m_thread;
    Gate m_gate;
    // Atomic because server threads add to it while the test thread polls it.
    std::atomic<std::size_t> m_nProvided{0};
    std::mutex m_mutex;
    std::string m_strRecorded;
};

// A port nothing listens on.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port field stays zero from the initialiser, which makes bind pick a free port;
    // getsockname then reads which one it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A socket on 127.0.0.1 that listens and never answers. A connection waits
// in its backlog until taken, so the test can tell whether anything connected.
class SilentListener {
public:
    // Non-blocking, so that Connected can look for a waiting connection and return at once when
    // there is none.
    SilentListener() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Once listen succeeds the kernel completes connections by itself and queues them, so
        // clients connect although nothing here accepts. Port 0 again asks for any free port.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot listen");
        }
        m_nPort = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    // The object owns its descriptor, and a copy would close it a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // "127.0.0.1:PORT/x" after the scheme, or alone when `scheme` is empty.
    std::string Url(const std::string& scheme) const {
        const std::string address = "127.0.0.1:" + std::to_string(m_nPort) + "/x";
        return scheme.empty() ? address : scheme + "://" + address;
    }
    // True when something connected since the last call.
    bool Connected() {
        // Takes one connection out of the queue per call and closes it at once.
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

private:
    int m_fd;
    int m_nPort = 0;
};

// The exact error text for an address with a scheme that is not allowed; long addresses appear in
// it shortened.
std::string Refused(const std::string& url) { return "refused address: only http and https are allowed: " + url; }

// Runs frames until `done` holds or 10 s of wall time pass; true when it held.
bool PumpUntil(const std::function<bool()>& done, ManualClock& clock, Player& player) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Checked before each frame, so a condition that already holds runs no frame at all.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Every pass moves game time by 0.02 s, while the one-millisecond sleep gives the network
        // thread real time to work.
        clock.Advance(0.02);
        player.RunFrame();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class WebRequestTest : public PlayerTest {
protected:
    bool Pump(const WebRequest& request) {
        return PumpUntil([&] { return request.IsDone(); }, *m_clock, m_player);
    }
    // Sends and runs frames until the request has ended.
    void Run(WebRequest& request) {
        request.Send();
        ASSERT_TRUE(Pump(request)) << request.Url();
    }

    // Destroyed before the base fixture and its player, but after the requests, which are locals
    // of the test bodies.
    TestServer m_server;
};

TEST_F(WebRequestTest, GetKeepsTheBodyAndReportsHttpErrorsByStatusLine) {
    struct Case {
        std::string path;
        long code;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"/text", 200, "hello world", ""},
        {"/missing", 404, "no such page", "HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = WebRequest::Get(m_server.Url(c.path));
        const auto operation = request->Send();
        EXPECT_FALSE(request->IsDone());  // nothing arrives outside a frame
        ASSERT_TRUE(Pump(*request));
        EXPECT_TRUE(operation->IsDone());
        // While the request lives, its operation leads back to it.
        EXPECT_EQ(operation->GetWebRequest(), request.get());
        EXPECT_EQ(request->ResponseCode(), c.code);
        // An HTTP error sets Error but keeps the page's body readable.
        EXPECT_EQ(request->Text(), c.body);
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(request->ContentLength(), static_cast<std::int64_t>(c.body.size()));
        EXPECT_EQ(request->DownloadedBytes(), c.body.size());
        // The server writes the name as Content-Type; the lookup ignores letter case.
        EXPECT_EQ(request->ResponseHeader("content-type"), "text/plain");
    }
}

class Fetcher : public Component {
public:
    std::string m_strText;
    int m_nResumedFrame = 0;

    // The address is taken by value because the routine outlives the call that starts it; a
    // reference could dangle by the time the body runs.
    Routine Fetch(std::string url) {
        // The request lives in the coroutine's frame, which keeps it alive across the yield.
        auto request = WebRequest::Get(std::move(url));
        co_yield request->Send();
        m_strText = request->Text();
        // Set last, since the test waits for this value and then reads the text.
        m_nResumedFrame = Time::FrameCount();
    }
};

TEST_F(WebRequestTest, RoutineYieldingTheOperationResumesWhenTheRequestEnds) {
    auto* fetcher = GameObject::Create("Fetcher")->AddComponent<Fetcher>();
    fetcher->StartCoroutine(fetcher->Fetch(m_server.Url("/text")));
    ASSERT_TRUE(PumpUntil([&] { return fetcher->m_nResumedFrame > 0; }, *m_clock, m_player));
    EXPECT_EQ(fetcher->m_strText, "hello world");
}

TEST_F(WebRequestTest, PostSendsFormFieldsEncodedInOrder) {
    // The third value holds the separators of the form encoding, a space and a two-byte character;
    // the last field checks that an empty value is still sent.
    const WebRequest::FormFields fields = {
        {"szPacketName", "com.example.game"}, {"nChannel", "7"}, {"szOnlyPararm", "a b&c=d+é/%"}, {"empty", ""}};
    auto request = WebRequest::Post(m_server.Url("/form"), fields);
    Run(*request);
    ASSERT_EQ(request->Error(), "");
    EXPECT_EQ(request->Text(), "ok");

    const std::string recorded = m_server.Recorded();
    const auto bar = recorded.find('|');
    EXPECT_EQ(recorded.substr(0, bar), "application/x-www-form-urlencoded");
    WebRequest::FormFields received;
    std::string body = recorded.substr(bar + 1);
    // Splits the body at each '&'. For "a=1&b=" the pairs are 0 to 3 and 4 to 6; then start
    // becomes 7, past the size of 6, and the loop ends. Taking the smaller of find's result and
    // the size covers the last pair, which has no '&' after it.
    for (std::size_t start = 0; start <= body.size();) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const auto equals = pair.find('=');
        // The flag `true` turns '+' back into a space, as form encoding needs.
        received.emplace_back(httplib::detail::decode_url(pair.substr(0, equals), true),
                              httplib::detail::decode_url(pair.substr(equals + 1), true));
        start = end + 1;
    }
    // Comparing the lists checks the order of the fields along with their contents.
    EXPECT_EQ(received, fields);
}

TEST_F(WebRequestTest, HeadGivesTheLengthWithoutABody) {
    auto request = WebRequest::Head(m_server.Url("/text"));
    Run(*request);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->ResponseCode(), 200);
    // The length comes from the header of the 11-byte text; no body follows, so the downloaded
    // count stays 0.
    EXPECT_EQ(request->ContentLength(), 11);
    EXPECT_EQ(request->ResponseHeader("Content-Length"), "11");
    EXPECT_TRUE(request->Data().empty());
    EXPECT_EQ(request->DownloadedBytes(), 0u);
}

TEST_F(WebRequestTest, RangeHeaderIsSent) {
    auto request = WebRequest::Get(m_server.Url("/range"));
    request->SetRequestHeader("Range", "bytes=5-");
    Run(*request);
    EXPECT_EQ(m_server.Recorded(), "bytes=5-");
    EXPECT_EQ(request->ResponseCode(), 206);
    EXPECT_EQ(request->Text(), "56789abcdef");
    // The length is that of the part sent, 16 - 5 = 11, not of the whole resource.
    EXPECT_EQ(request->ContentLength(), 11);
}

TEST_F(WebRequestTest, ReceiveHandlerStreamsInOrderWhileTheBacklogStaysBounded) {
    std::size_t received = 0;
    std::size_t largestChunk = 0;
    bool inOrder = true;
    auto request = WebRequest::Get(m_server.Url("/big"));
    request->SetReceiveHandler([&](const std::uint8_t* data, std::size_t size) {
        // `received` is the offset of this chunk in the body, so a lost, repeated or swapped chunk
        // breaks the match. Comparing stops at the first mismatch.
        for (std::size_t i = 0; i < size && inOrder; ++i) inOrder = data[i] == Pattern(received + i);
        received += size;
        largestChunk = std::max(largestChunk, size);
        return true;
    });
    const auto operation = request->Send();
    // Waits for the first chunk, so the stall measured next belongs to a transfer already under
    // way.
    ASSERT_TRUE(PumpUntil([&] { return received > 0; }, *m_clock, m_player));

    // With no frames running nothing is delivered: the transfer must stall
    // instead of pulling the whole body into memory.
    std::size_t provided = m_server.Provided();
    // The transfer counts as stalled after ten polls in a row without change, about 200 ms; any
    // progress starts the count again. After 500 polls the loop gives up.
    for (int steady = 0, polls = 0; steady < 10 && polls < 500; ++polls) {
        std::this_thread::sleep_for(20ms);
        const std::size_t now = m_server.Provided();
        steady = now == provided ? steady + 1 : 0;
        provided = now;
    }
    // The server's count includes bytes sitting in socket buffers, so the bound is half the body
    // and not the exact queue size.
    EXPECT_LT(provided, kBigSize / 2);

    ASSERT_TRUE(Pump(*request));
    EXPECT_EQ(request->Error(), "");
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kBigSize);
    EXPECT_EQ(request->DownloadedBytes(), kBigSize);
    // Bytes given to a handler are not kept in the request as well.
    EXPECT_TRUE(request->Data().empty());
    EXPECT_LE(largestChunk, 2 * detail::NetworkThread::kMinQueuedBytes);
    EXPECT_FLOAT_EQ(operation->Progress(), 1.f);
}

// A file sink is written by the network thread as the body arrives: the
// file fills while no frame runs, and only the counts, in order, and the end
// wait for RunFrame.
TEST_F(WebRequestTest, FileSinkFillsTheFileWithoutFramesAndEndsInAFrame) {
    testsupport::TempDir dir;
    const std::string path = dir / "sink.bin";
    std::size_t told = 0;
    auto request = WebRequest::Get(m_server.Url("/big"));
    // Adds up the reported counts; the result is true from the first byte on, so the callback does
    // not refuse the transfer.
    request->SetFileSink(path, 0, [&](std::size_t count) { return (told += count) > 0; });
    const auto operation = request->Send();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto size = [&] {
        std::error_code ec;
        const std::uintmax_t bytes = fs::file_size(path, ec);
        // The file may not exist yet when polling starts, which reads as size 0.
        return ec ? 0 : bytes;
    };
    while (size() < kBigSize && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(size(), kBigSize);
    // The whole file is on disk, yet neither the counts nor the end have reached the main thread,
    // because no frame has run.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(told, 0u);
    EXPECT_EQ(request->DownloadedBytes(), 0u);

    // The transfer's end follows its last write on the network thread; the
    // frame that comes after it delivers counts and end together.
    do {
        // At least one frame is needed, and more if the end had not yet been queued when the first
        // one ran.
        m_clock->Advance(0.02);
        m_player.RunFrame();
        if (!request->IsDone()) std::this_thread::sleep_for(5ms);
    } while (!request->IsDone() && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->SinkErrno(), 0);
    EXPECT_EQ(told, kBigSize);
    EXPECT_EQ(request->DownloadedBytes(), kBigSize);
    EXPECT_TRUE(request->Data().empty());
    EXPECT_FLOAT_EQ(operation->Progress(), 1.f);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(kBigSize);
    in.read(bytes.data(), static_cast<std::streamsize>(kBigSize));
    bool inOrder = true;
    // Reads the file back and compares it with the pattern, as the byte counts alone would not
    // show blocks written in the wrong place.
    for (std::size_t i = 0; i < kBigSize && inOrder; ++i) inOrder = static_cast<std::uint8_t>(bytes[i]) == Pattern(i);
    EXPECT_TRUE(inOrder);
}

// A 206 answer goes in at the sink's offset; a whole answer to a range
// request rewrites the file from byte 0; an error page is never written; a
// failed write ends the request with the system's error number.
TEST_F(WebRequestTest, FileSinkWritesAtItsOffsetOrFromZero) {
    struct Case {
        const char* name;
        std::string url;
        std::string range;
        std::string path;  // empty: a file in the test folder
        long code;
        std::string file;
        int sinkErrno;
    };
    testsupport::TempDir dir;
    const std::string full = dir / "full.bin";
    // The Linux device /dev/full can be opened but fails every write with ENOSPC, which gives a
    // full-disk error without filling a disk.
    fs::create_symlink("/dev/full", full);
    const std::string old = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // In the first row the 11 bytes from "5" to "f" replace offsets 5 to 15 of the 26 letters, so
    // "ABCDE" stays in front and "Q" to "Z" behind. In the second no range was asked for, so the
    // sink's offset is dropped and the file is cut to the 16 bytes of the answer.
    const Case cases[] = {
        {"range", "/range", "bytes=5-", "", 206, "ABCDE56789abcdefQRSTUVWXYZ", 0},
        {"whole answer", "/range", "", "", 200, "0123456789abcdef", 0},
        {"error page", "/missing", "", "", 404, old, 0},
        {"full device", "/range", "bytes=5-", full, 206, "", ENOSPC},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path.empty() ? dir / ("f" + std::to_string(index++)) : c.path;
        // Each row starts from a fresh file with the old content, so that kept, replaced and cut
        // bytes can be told apart.
        if (c.path.empty()) std::ofstream(path, std::ios::binary) << old;
        auto request = WebRequest::Get(m_server.Url(c.url));
        if (!c.range.empty()) request->SetRequestHeader("Range", c.range);
        // The offset of 5 equals the start of the requested range; it says where the first
        // received byte belongs.
        request->SetFileSink(path, 5, [](std::size_t) { return true; });
        Run(*request);
        EXPECT_EQ(request->ResponseCode(), c.code);
        EXPECT_EQ(request->SinkErrno(), c.sinkErrno);
        if (c.sinkErrno) {
            EXPECT_EQ(request->Error(), "Cannot write file " + path + ": " + std::strerror(c.sinkErrno));
            // The device has no content to compare, and reading it back would yield zeros without
            // end.
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file);
    }
}

TEST_F(WebRequestTest, ReceiveHandlerEndsTheRequestAndNeverSeesAnErrorBody) {
    struct Case {
        std::string path;
        bool accept;
        bool throws;
        std::string error;
        bool called;
    };
    // Refusing and throwing both end the request at the first chunk, each with its own error text.
    // In the last row the handler would accept, but an error page is not passed to it.
    const Case cases[] = {
        {"/big", false, false, "Receive handler refused the data", true},
        {"/big", true, true, "Receive handler failed: disk full", true},
        {"/missing", true, false, "HTTP/1.1 404 Not Found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        int calls = 0;
        auto request = WebRequest::Get(m_server.Url(c.path));
        request->SetReceiveHandler([&](const std::uint8_t*, std::size_t) {
            ++calls;
            if (c.throws) throw std::runtime_error("disk full");
            return c.accept;
        });
        Run(*request);
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(calls, c.called ? 1 : 0);
        EXPECT_TRUE(request->Data().empty());
        // Chunks of the large body may still be queued when the request ends; further frames must
        // not deliver them.
        Frames(5);
        EXPECT_EQ(calls, c.called ? 1 : 0);
    }
    EXPECT_TRUE(m_log.Has(LogType::Exception, "disk full"));
}

// A body kept in memory ends at its limit, whether the answer announces its
// length or not; a body passed to a receive handler has none.
TEST_F(WebRequestTest, BodyKeptInMemoryEndsAtItsSizeLimit) {
    constexpr std::uint64_t kDefault = WebRequest::kDefaultMaxBodyBytes;
    const std::string tooLarge = "Body too large: more than " + std::to_string(kDefault) + " bytes";
    struct Case {
        std::string path;
        std::uint64_t limit;  // 0: the default
        std::string error;
        std::size_t kept;
    };
    // The limit is inclusive: 11 bytes pass at 11 and are refused at 10. The endless answer
    // announces no length, so up to the limit may be kept before the excess shows.
    const Case cases[] = {
        {"/big", 0, tooLarge, 0},  // the announced length is refused before any byte is kept
        {"/endless", 0, tooLarge, kDefault},
        {"/text", 10, "Body too large: more than 10 bytes", 0},
        {"/text", 11, "", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
        auto request = WebRequest::Get(m_server.Url(c.path));
        EXPECT_EQ(request->MaxBodyBytes(), kDefault);
        // A row with 0 leaves the default alone; the setter is not called with it.
        if (c.limit) request->SetMaxBodyBytes(c.limit);
        Run(*request);
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_LE(request->Data().size(), c.kept);
        if (c.error.empty()) {
            EXPECT_EQ(request->Text(), "hello world");
        }
    }
    // A local-file request starts with 0 and not with the default of remote ones.
    EXPECT_EQ(WebRequest::GetLocal("/any")->MaxBodyBytes(), 0u);

    std::uint64_t streamed = 0;
    auto request = WebRequest::Get(m_server.Url("/endless"));
    // Accepts data until three times the default limit has passed and then refuses, so the error
    // below shows that the handler ended the request and not the body limit.
    request->SetReceiveHandler([&](const std::uint8_t*, std::size_t size) { return (streamed += size) < 3 * kDefault; });
    Run(*request);
    EXPECT_EQ(request->Error(), "Receive handler refused the data");
    EXPECT_GE(streamed, 3 * kDefault);
}

TEST_F(WebRequestTest, FramesKeepRunningWhileTheAnswerIsHeldBack) {
    auto request = WebRequest::Get(m_server.Url("/hold"));
    request->Send();
    const int start = Time::FrameCount();
    // The server is blocked on the gate all this time; a request that waited on the main thread
    // would keep these frames from running.
    Frames(50);
    EXPECT_EQ(Time::FrameCount(), start + 50);
    EXPECT_FALSE(request->IsDone());
    m_server.HoldGate().Open();
    ASSERT_TRUE(Pump(*request));
    EXPECT_EQ(request->Text(), "late");
}

TEST_F(WebRequestTest, AbortEndsAtOnceAndLaterDataIsDropped) {
    auto request = WebRequest::Get(m_server.Url("/hold"));
    int completions = 0;
    const auto operation = request->Send();
    operation->AddCompleted([&](AsyncOperation&) { ++completions; });
    Frames(3);
    request->Abort();
    // Checked before any further frame: the request, its operation and the completion handler all
    // finish inside Abort.
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(request->Error(), "Request aborted");
    // Only now does the server send its answer, and the frames that follow must neither store it
    // nor complete the operation again.
    m_server.HoldGate().Open();
    Frames(20);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(request->Text(), "");
    request->Abort();  // no effect once ended
    EXPECT_EQ(completions, 1);
}

TEST_F(WebRequestTest, DestroyingARunningRequestCancelsItSafely) {
    int calls = 0;
    auto request = WebRequest::Get(m_server.Url("/big"));
    // Always accepts and counts, so the test can tell when data flows and whether it still does
    // after the request is gone.
    request->SetReceiveHandler([&](const std::uint8_t*, std::size_t) { return ++calls > 0; });
    const auto operation = request->Send();
    // Starts as the live pointer, so finding nullptr later proves that the completion handler ran
    // and saw no request.
    WebRequest* seenByHandler = request.get();
    operation->AddCompleted([&](AsyncOperation& done) {
        seenByHandler = static_cast<WebRequestOperation&>(done).GetWebRequest();
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }, *m_clock, m_player));
    // Destroying the request completes its operation, which the test still holds. By then the link
    // back to the request is already cleared, so handlers must expect a null request.
    request.reset();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(seenByHandler, nullptr);
    const int callsAtDestruction = calls;
    Frames(30);
    EXPECT_EQ(calls, callsAtDestruction);
}

TEST_F(WebRequestTest, LocalFilesAreReadWithRanges) {
    testsupport::TempDir dir;
    // Stands in for a remote host: a local request given its address must fail without ever
    // connecting.
    SilentListener listener;
    const std::string path = dir / "data.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    std::ofstream(dir / "a b.bin", std::ios::binary) << "spaced";
    struct Case {
        std::string url;
        std::string range;
        long code;
        std::string body;
        std::string errorPart;  // empty: success
    };
    // Both ends of a range are inclusive, so 2-5 gives the four bytes "2345". A start equal to the
    // size of 10 is already outside and gives 416. The fourth row shows that the letter case of
    // scheme and host, and blanks around the range, do not matter.
    const Case cases[] = {
        {path, "", 200, "0123456789", ""},
        {"file://" + path, "bytes=4-", 206, "456789", ""},
        {"file://localhost" + path, "bytes=2-5", 206, "2345", ""},
        {"FILE://LocalHost" + path, " bytes=1-2\t", 206, "12", ""},
        {"file://" + dir.Str() + "/a%20b.bin", "", 200, "spaced", ""},
        {path, "bytes=10-", 416, "", "Range not satisfiable"},
        {dir / "absent.bin", "", 0, "", "Cannot read file \"" + (dir / "absent.bin") + "\""},
        {listener.Url("http"), "", 0, "", "not a local file address: " + listener.Url("http")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.range);
        auto request = WebRequest::GetLocal(c.url);
        if (!c.range.empty()) request->SetRequestHeader("Range", c.range);
        Run(*request);
        EXPECT_EQ(request->ResponseCode(), c.code);
        EXPECT_EQ(request->Text(), c.body);
        if (c.errorPart.empty()) {
            EXPECT_EQ(request->Error(), "");
            EXPECT_EQ(request->ContentLength(), static_cast<std::int64_t>(c.body.size()));
            // File answers carry a made-up Content-Length, so callers can read the headers just as
            // with HTTP.
            EXPECT_EQ(request->ResponseHeader("Content-Length"), std::to_string(c.body.size()));
        } else {
            EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
        }
    }
    EXPECT_FALSE(listener.Connected());
}

TEST_F(WebRequestTest, LargeLocalFileStreamsToTheHandlerInOrder) {
    testsupport::TempDir dir;
    const std::string path = dir / "large.bin";
    // Three times the smallest queue window plus a remainder, so the file cannot pass through in
    // one piece and the last chunk is uneven.
    const std::size_t size = 3 * detail::NetworkThread::kMinQueuedBytes + 12345;
    {
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(Pattern(i));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the request opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    }
    std::size_t received = 0;
    bool inOrder = true;
    auto request = WebRequest::GetLocal(path);
    request->SetRequestHeader("Range", "bytes=100-");
    request->SetReceiveHandler([&](const std::uint8_t* data, std::size_t length) {
        // The range skips the first 100 bytes, so the pattern is compared from offset 100 on.
        for (std::size_t i = 0; i < length && inOrder; ++i) inOrder = data[i] == Pattern(100 + received + i);
        received += length;
        return true;
    });
    Run(*request);
    EXPECT_EQ(request->Error(), "");
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, size - 100);
}

// At the player's 30 frames a second a transfer may run a whole frame ahead
// of the main thread: each frame takes in what a fast link brings in one
// frame time, far more than the window of uncapped frames, and never more
// than the window's fixed maximum.
TEST_F(WebRequestTest, AtThirtyFramesASecondAFrameTakesInAFramesWorthOfData) {
    Time::SetTargetFrameRate(30);
    // The window for one frame of 1/30 s, which the transfer should pick up from the target rate
    // set above.
    const std::size_t window = detail::NetworkThread::WindowFor(1.0 / 30);
    // Without this gap between the two windows the measurement below could not tell them apart.
    ASSERT_GT(window, 8 * detail::NetworkThread::kMinQueuedBytes);
    ASSERT_LE(window, detail::NetworkThread::kMaxQueuedBytes);
    std::size_t received = 0, frameBytes = 0, mostInAFrame = 0;
    bool inOrder = true;
    auto request = WebRequest::Get(m_server.Url("/big"));
    request->SetReceiveHandler([&](const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size && inOrder; ++i) inOrder = data[i] == Pattern(received + i);
        received += size;
        frameBytes += size;
        return true;
    });
    request->Send();
    // Passes of 250 ms allow about 80 frames in 20 s, so each has to take in some 0.8 MiB on
    // average for the 64 MiB to arrive in time.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
        // Real time for the network between frames (the manual clock does not
        // pace), long enough for a slow build to fill more than the uncapped window.
        std::this_thread::sleep_for(250ms);
        // Counts per frame: zeroed just before the frame, which is when the handler runs.
        frameBytes = 0;
        m_clock->Advance(1.0 / 30);
        m_player.RunFrame();
        mostInAFrame = std::max(mostInAFrame, frameBytes);
    }
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "");
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kBigSize);
    EXPECT_GT(mostInAFrame, 2 * detail::NetworkThread::kMinQueuedBytes);
    // One MiB of slack above the window, as the queue's limit is not exact to the byte.
    EXPECT_LE(mostInAFrame, window + (1u << 20));
}

TEST_F(WebRequestTest, RemoteRequestsRefuseEveryAddressButHttpAndHttpsWithoutConnecting) {
    SilentListener listener;
    testsupport::TempDir dir;
    const std::string secret = dir / "secret.txt";
    std::ofstream(secret) << "secret";
    const std::string addresses[] = {
        listener.Url("gopher"), listener.Url("ftp"), listener.Url("dict"), "file://" + secret, secret,
        listener.Url(""),  // libcurl would guess a scheme for a bare host
    };
    using Make = std::function<std::unique_ptr<WebRequest>(std::string)>;
    // Each maker has the same signature, so every method is tried with every address.
    const std::pair<const char*, Make> methods[] = {
        {"GET", [](std::string url) { return WebRequest::Get(std::move(url)); }},
        {"POST", [](std::string url) { return WebRequest::Post(std::move(url), {{"a", "b"}}); }},
        {"HEAD", [](std::string url) { return WebRequest::Head(std::move(url)); }},
    };
    for (const auto& [method, make] : methods) {
        for (const std::string& url : addresses) {
            SCOPED_TRACE(std::string(method) + " " + url);
            auto request = make(url);
            request->SetTimeout(2);  // a scheme let through would wait on the silent socket
            Run(*request);
            EXPECT_EQ(request->Error(), Refused(url));
            EXPECT_EQ(request->ResponseCode(), 0);
            EXPECT_TRUE(request->Data().empty());
            // The error alone would not prove that nothing was sent; the listener's empty queue
            // does.
            EXPECT_FALSE(listener.Connected());
        }
    }

    // The address is outside input: the error quotes it bounded.
    auto request = WebRequest::Get("gopher://127.0.0.1/" + std::string(100000, 'a'));
    Run(*request);
    // Only the start can be compared, because the long address is cut inside the message.
    EXPECT_TRUE(strutil::StartsWith(request->Error(), Refused("gopher://127.0.0.1/aaa"))) << request->Error();
    EXPECT_LT(request->Error().size(), 400u);
}

TEST_F(WebRequestTest, RedirectsLeadOnlyToHttpAndHttps) {
    SilentListener listener;
    testsupport::TempDir dir;
    const std::string secret = dir / "secret.txt";
    std::ofstream(secret) << "secret";
    struct Case {
        std::string target;
        std::string error;
        std::string body;
    };
    const Case cases[] = {
        {"file://" + secret, Refused("file://" + secret), ""},
        {listener.Url("gopher"), Refused(listener.Url("gopher")), ""},
        {listener.Url("ftp"), Refused(listener.Url("ftp")), ""},
        {m_server.Url("/text"), "", "hello world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The target is escaped so that it stays a single query value; the server decodes it and
        // sends it back as the redirect.
        auto request = WebRequest::Get(m_server.Url("/redirect?to=" + strutil::EscapeUrl(c.target)));
        request->SetTimeout(2);
        Run(*request);
        // The error names the address redirected to, not the one first requested.
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(request->Text(), c.body);
        EXPECT_FALSE(listener.Connected());
    }
}

TEST_F(WebRequestTest, HttpAndHttpsPassInAnyLetterCase) {
    // Replaces the four letters "http" of the address and keeps the rest.
    auto plain = WebRequest::Get("HTTP" + m_server.Url("/text").substr(4));
    Run(*plain);
    EXPECT_EQ(plain->Error(), "");
    EXPECT_EQ(plain->Text(), "hello world");

    // No TLS answer comes from the silent socket; the connection is what shows
    // that https passed.
    SilentListener listener;
    auto secure = WebRequest::Get(listener.Url("HTTPS"));
    secure->Send();
    // Connected closes the connection it finds, which breaks the handshake. PumpUntil then returns
    // without another frame, so that failure has not been delivered and the error is still empty.
    EXPECT_TRUE(PumpUntil([&] { return listener.Connected(); }, *m_clock, m_player));
    EXPECT_EQ(secure->Error(), "");
    // Ends the request here, as no answer will come from the listener.
    secure->Abort();
}

TEST_F(WebRequestTest, RefusedConnectionIsAnError) {
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(FreePort()) + "/text");
    Run(*request);
    EXPECT_NE(request->Error(), "");
    // No server answered, so there is no status, and the error comes from the connection.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.f);
}

TEST_F(WebRequestTest, MisuseIsRefused) {
    auto request = WebRequest::Get(m_server.Url("/text"));
    // Line breaks in a name or value would start a new header line, and a colon would end the name
    // early; an empty name is refused too.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"X-Bad\r\nInjected", "1"}, {"X-Ok", "a\r\nInjected: 1"}, {"Bad:Name", "1"}, {"", "1"}}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(request->SetRequestHeader(name, value), std::invalid_argument);
    }
    // The refused headers leave the request usable: it still runs. Once it has been sent, sending
    // it again or adding a header is a logic error.
    Run(*request);
    EXPECT_THROW(request->Send(), std::logic_error);
    EXPECT_THROW(request->SetRequestHeader("Range", "bytes=0-"), std::logic_error);
}

TEST(WebRequestPlayers, DeliveryWorksForEachNewPlayer) {
    TestServer server;
    // The second round uses a new player after the first has been destroyed, so delivery must
    // follow the current player and not stay tied to the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The player owns the clock; the raw pointer is kept to advance it and is valid only while
        // the player lives.
        auto* clock = new ManualClock;
        Player player{std::unique_ptr<Clock>(clock)};
        auto request = WebRequest::Get(server.Url("/text"));
        request->Send();
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }, *clock, player));
        EXPECT_EQ(request->Text(), "hello world");
    }
}

}  // namespace
}  // namespace platform::test

/*
 * Drives a DevServer over real loopback sockets and checks what clients see: files, ranges, signed
 * lookups, injected faults, limits, shutdown and the program's exit codes. The fixture lays out a
 * folder tree per test, and Serve() starts a server on it, after which Client() yields ordinary
 * HTTP clients for its port. Clients that must misbehave are RawConnection objects, fed a byte at
 * a time by Trickle(). Timing checks use wide margins, and counters such as RequestCount() let a
 * test wait for the server's threads or confirm what reached it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "support/TempDirTest.h"

namespace {

using devserver::DevServer;
using devserver::DevServerOptions;
using devserver::FaultRule;
using devserver::ParseFaultRule;
using Clock = std::chrono::steady_clock;

constexpr const char* kIni = "/Update.ini";
constexpr const char* kZip = "/ab_ad/Res/1.0.1.zip";
constexpr std::size_t kZipSize = 1000;

// Polls a condition that another thread makes true; fails after two seconds.
bool WaitUntil(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so one that already holds returns true without
    // sleeping.
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A raw connection from a chosen loopback address, for clients that misbehave.
class RawConnection {
public:
    // The local port stays zero, which lets the system pick a free one, so many connections can
    // share one `from` address. A failure is reported with EXPECT because a constructor cannot use
    // the returning ASSERT macros.
    RawConnection(int port, const std::string& from) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        const bool ok = bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
                        connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0;
        EXPECT_TRUE(ok) << "cannot connect from " << from;
    }
    ~RawConnection() { close(m_fd); }
    // The object owns the descriptor; a copy would close the same number twice, perhaps after it
    // had been reused for another connection.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return;
    // otherwise SIGPIPE would end the whole test program. The result is ignored, since Closed() is
    // what detects the end.
    void Send(std::string_view bytes) const { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Collects what the server sends; true once it has closed the connection.
    bool Closed(std::chrono::milliseconds wait) {
        // `wait` bounds each silence, not the whole call: every piece of data that arrives starts
        // it again. With zero, the loop only drains what is already there. poll also reports
        // hang-ups and errors without being asked for them.
        pollfd p{m_fd, POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(wait.count())) > 0) {
            std::array<char, 512> buffer;
            const ssize_t n = recv(m_fd, buffer.data(), buffer.size(), 0);
            // Zero is an orderly close and a negative result is usually a reset; both count as
            // closed, because a server that drops a connection with unread input may cause either.
            if (n <= 0) return true;
            m_received.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return false;
    }
    const std::string& Received() const { return m_received; }

private:
    int m_fd;
    // Grows over successive Closed() calls, so it holds the answer from its first byte however it
    // was split.
    std::string m_received;
};

// Sends `head` to every connection one byte per `interval`; the time each
// one took until the server closed it, or none when it stayed open to the end.
std::vector<std::optional<std::chrono::milliseconds>> Trickle(std::vector<std::unique_ptr<RawConnection>>& slow,
                                                              const std::string& head,
                                                              std::chrono::milliseconds interval) {
    // Entries stay empty until their connection is seen closed, and a filled entry also takes that
    // connection out of later rounds.
    std::vector<std::optional<std::chrono::milliseconds>> closedAfter(slow.size());
    const auto start = Clock::now();
    // A round sends the same byte to each open connection and then sleeps once, so the total time
    // depends on the length of `head` and hardly on the number of connections. A close is noticed
    // only in a round, which makes the recorded time accurate to about one interval.
    for (const char byte : head) {
        std::size_t open = 0;
        for (std::size_t i = 0; i < slow.size(); ++i) {
            if (closedAfter[i]) continue;
            slow[i]->Send(std::string_view(&byte, 1));
            if (slow[i]->Closed(std::chrono::milliseconds(0))) {
                closedAfter[i] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            } else {
                ++open;
            }
        }
        // Once all are closed there is nothing left to measure, so the remaining bytes and their
        // sleeps are skipped.
        if (open == 0) break;
        std::this_thread::sleep_for(interval);
    }
    return closedAfter;
}

// Gives each test a fresh folder with a served `root` and, beside it, a file that must not be
// reachable. Serve() has to run before Client(), which takes the port from m_server.
class DevServerTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        m_root = m_tmp.Path() / "root";
        Write("root/Update.ini", "hello world");
        std::string zip(kZipSize, '\0');
        // The pattern repeats only every 251 bytes, so a slice taken from a slightly wrong offset
        // differs from the expected one. Byte 900, for example, is 900 % 251 = 147, while byte 899
        // is 146.
        for (std::size_t i = 0; i < zip.size(); ++i) zip[i] = static_cast<char>(i % 251);
        m_zipBytes = zip;
        Write("root/ab_ad/Res/1.0.1.zip", zip);
        Write("secret.txt", "secret");
        // The link itself lies inside the root and only its target is outside, so checking the
        // text of the request path is not enough to catch it.
        std::filesystem::create_symlink(m_tmp.Path() / "secret.txt", m_root / "escape.txt");
    }

    // Overwrites any root set by the caller. Calling it again destroys the previous server before
    // the new one starts, so a reference returned earlier is no longer valid.
    DevServer& Serve(DevServerOptions options = {}) {
        options.root = m_root;
        m_server = std::make_unique<DevServer>(std::move(options));
        m_server->Start();
        return *m_server;
    }
    DevServer& Serve(const std::string& fault) {
        DevServerOptions options;
        options.faults.push_back(ParseFaultRule(fault));
        return Serve(std::move(options));
    }
    // Each call makes a new client, so tests do not share a connection or time-out settings unless
    // they keep the client in a variable.
    httplib::Client Client() const { return httplib::Client("127.0.0.1", m_server->Port()); }

    // While slow clients hold the server, another client is still served in time.
    void ExpectAnotherClientIsServed() const {
        // Both time-outs are two seconds, so a starved client shows up as a failed result rather
        // than a long wait. The ASSERT leaves only this helper; the calling test carries on.
        httplib::Client client = Client();
        client.set_connection_timeout(std::chrono::seconds(2));
        client.set_read_timeout(std::chrono::seconds(2));
        const auto res = client.Get(kIni);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "hello world");
    }

    std::filesystem::path m_root;
    std::string m_zipBytes;
    // Declared last, so it is destroyed first: the server goes before the paths and before the
    // inherited temporary folder it serves from.
    std::unique_ptr<DevServer> m_server;
};

TEST_F(DevServerTest, ServesFilesWholeAndByRange) {
    Serve();
    // A null range sends no Range header. The file has 11 bytes at offsets 0 to 10: `bytes=-5`
    // means the last five and starts at 11 - 5 = 6, while `bytes=11-` starts just past the end and
    // cannot be satisfied.
    struct Row {
        const char* path;
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    } rows[] = {
        {kIni, nullptr, 200, "hello world", ""},
        {"/Update.ini?nocache=2024-5-1%2012%3A00%3A00", nullptr, 200, "hello world", ""},
        {kIni, "bytes=6-", 206, "world", "bytes 6-10/11"},
        {kIni, "bytes=0-4", 206, "hello", "bytes 0-4/11"},
        {kIni, "bytes=6-99", 206, "world", "bytes 6-10/11"},  // end past the file is cut to it
        {kIni, "bytes=-5", 206, "world", "bytes 6-10/11"},
        {kIni, "bytes=11-", 416, "", "bytes */11"},
        {kIni, "bytes=20-30", 416, "", "bytes */11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + (row.range ? row.range : "(whole)"));
        httplib::Headers headers;
        if (row.range) headers.emplace("Range", row.range);
        const auto res = Client().Get(row.path, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        // The body of a 416 answer is left open; its Content-Range, which carries the real size,
        // is still checked below.
        if (row.status != 416) {
            EXPECT_EQ(res->body, row.body);
        }
        // A missing header reads as an empty string, so the rows with "" also require that a whole
        // answer carries no Content-Range.
        EXPECT_EQ(res->get_header_value("Content-Range"), row.contentRange);
    }
    // All eight rows count, including the two refused with 416 and the one with a query.
    EXPECT_EQ(m_server->RequestCount(kIni), 8);  // the query is not part of the path

    // HEAD must announce the size a GET would send, yet carry no body.
    const auto head = Client().Head(kZip);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(kZipSize));
    EXPECT_TRUE(head->body.empty());
    const auto zip = Client().Get(kZip, {{"Range", "bytes=900-"}});
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->body, m_zipBytes.substr(900));
}

TEST_F(DevServerTest, NeverServesOutsideTheRoot) {
    Serve();
    // 403 is for paths that lead out of the root, whether by dots, percent-encoded dots, a doubled
    // slash or a link. 404 is for paths that stay inside but name no file to serve.
    const struct {
        const char* path;
        int status;
    } rows[] = {
        {"/../secret.txt", 403},
        {"/ab_ad/../../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"//etc/passwd", 403},
        {"/escape.txt", 403},  // a link out of the root
        {"/missing.txt", 404},
        {"/ab_ad", 404},  // folders are not listed
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const auto res = Client().Get(row.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        // Both the file's content and its name contain this word, so an error page that repeated
        // the requested path would fail as well.
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

TEST_F(DevServerTest, ServesTheBundleFolderUnderBundles) {
    Write("bundles/main.ab", "main bundle");
    Write("bundles/assets/res/tables/quest.txt.ab", "quest bundle");
    DevServerOptions options;
    options.bundles = m_tmp.Path() / "bundles";
    Serve(std::move(options));
    // The path through `..` names a file that exists on disk, so its 403 comes from leaving the
    // bundle folder and not from a failed lookup. `/main.ab` shows that bundles do not also appear
    // at the top level.
    const struct {
        const char* path;
        int status;
        const char* body;
    } rows[] = {
        {"/bundles/main.ab", 200, "main bundle"},
        {"/bundles/assets/res/tables/quest.txt.ab", 200, "quest bundle"},
        {kIni, 200, "hello world"},                      // the root still serves the rest
        {"/bundles/Update.ini", 404, nullptr},           // only the bundle folder is under /bundles/
        {"/bundles/../root/Update.ini", 403, nullptr},
        {"/main.ab", 404, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const auto res = Client().Get(row.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        if (row.body) {
            EXPECT_EQ(res->body, row.body);
        }
    }
    const auto head = Client().Head("/bundles/main.ab");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), "11");
    // One GET from the table and one HEAD: both methods are counted, under the path as requested
    // with its prefix.
    EXPECT_EQ(m_server->RequestCount("/bundles/main.ab"), 2);

    // The root is valid here, which leaves the absent bundle folder as the reason for the
    // exception.
    DevServerOptions missing;
    missing.root = m_root;
    missing.bundles = m_tmp.Path() / "absent";
    EXPECT_THROW(DevServer(missing).Start(), std::runtime_error);
}

TEST_F(DevServerTest, AddressServiceAnswersOnlyCorrectlySignedLookups) {
    DevServerOptions options;
    options.signingKey = "12345678";
    // Holds `&`, `<` and `>` on purpose: the answer is put inside an XML element, and the first
    // row expects all three escaped.
    options.addressAnswer = "OK|http://v/?a=1&b=<2>|";
    Serve(std::move(options));
    const std::string goodKey = "16f0a175f0afccb2b91bb034c6e72e2e";  // MD5 of "com.pf.demo.3.build7.12345678"
    // Each refused row changes one thing from the good one: the letter case of the digest, the
    // channel, the digest itself, or the absence of a signature. A missing field gets its own
    // error text, distinct from a wrong signature.
    const struct {
        const char* name;
        httplib::Params form;
        const char* text;
    } rows[] = {
        {"good", {{"szPacketName", "com.pf.demo"}, {"nChannel", "3"}, {"szOnlyPararm", "build7"}, {"strMD5Key", goodKey}},
         "OK|http://v/?a=1&amp;b=&lt;2&gt;|"},
        {"upper-case digest",
         {{"szPacketName", "com.pf.demo"}, {"nChannel", "3"}, {"szOnlyPararm", "build7"},
          {"strMD5Key", "16F0A175F0AFCCB2B91BB034C6E72E2E"}},
         "ERR|signature"},
        {"other channel", {{"szPacketName", "com.pf.demo"}, {"nChannel", "4"}, {"szOnlyPararm", "build7"}, {"strMD5Key", goodKey}},
         "ERR|signature"},
        {"signed with the build's key",
         {{"szPacketName", "com.pf.demo"}, {"nChannel", "3"}, {"szOnlyPararm", "build7"},
          {"strMD5Key", "10513e8385675cd859940d3d6babbdff"}},
         "ERR|signature"},
        {"no signature", {{"szPacketName", "com.pf.demo"}, {"nChannel", "3"}, {"szOnlyPararm", "build7"}}, "ERR|fields"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto res = Client().Post(std::string(devserver::kAddressServicePath), row.form);
        ASSERT_TRUE(res);
        // Refusals are also sent with status 200; only the text inside the XML tells them apart.
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                         "<string xmlns=\"http://tempuri.org/\">") +
                                 row.text + "</string>");
    }
    // Everything but the "good" row, so a request with a missing field counts as refused just like
    // one with a wrong signature.
    EXPECT_EQ(m_server->RefusedCount(), 4);
    EXPECT_EQ(devserver::BuildSigningKey(), "58190743");
}

TEST_F(DevServerTest, FaultRulesParseFromText) {
    const FaultRule rule = ParseFaultRule("/ab_ad/Res/*.zip:delay=25,status=503,fail-first=2,drop-after=10");
    EXPECT_EQ(rule.pattern, "/ab_ad/Res/*.zip");
    EXPECT_EQ(rule.delayMs, 25);
    EXPECT_EQ(rule.status, 503);
    EXPECT_EQ(rule.failFirst, 2);
    EXPECT_EQ(rule.dropAfter, 10u);
    // An unset cut-off differs from zero: the next line shows that a bare `stall-after` means
    // zero, so the body stalls before its first byte.
    EXPECT_FALSE(rule.stallAfter);
    EXPECT_EQ(ParseFaultRule("/x:stall-after").stallAfter, 0u);
    // Without a number the meaning depends on the fault: here it is one failure, whereas a bare
    // `delay` is rejected below.
    EXPECT_EQ(ParseFaultRule("/x:fail-first").failFirst, 1);
    // The last colon separates the pattern from the faults, so a path may contain colons itself.
    EXPECT_EQ(ParseFaultRule("/a:b:delay=1").pattern, "/a:b");
    EXPECT_TRUE(ParseFaultRule("/x:hang").hang);
    EXPECT_TRUE(ParseFaultRule("/x:delay=5,endless").endless);

    EXPECT_TRUE(rule.Matches("/ab_ad/Res/2.0.zip"));
    // `*` also matches slashes, here `sub/2.0`, so one pattern covers a whole subtree.
    EXPECT_TRUE(rule.Matches("/ab_ad/Res/sub/2.0.zip"));
    EXPECT_FALSE(rule.Matches("/ab_ad/Res/2.0.txt"));

    // Covers a missing pattern or fault list, missing or malformed numbers, a status that is no
    // failure, unknown names, a trailing comma, values given to plain flags, and pairs that
    // contradict each other, such as `hang` with `endless`, which cannot both decide how one
    // answer ends.
    for (const char* bad : {"/x", ":delay=1", "/x:", "/x:delay", "/x:delay=ab", "/x:delay=-1", "/x:status=200",
                            "/x:bogus=1", "/x:delay=1,", "/x:drop-after=1,stall-after=2", "/x:hang=1",
                            "/x:endless=0", "/x:hang,endless", "/x:stall-after=5,hang", "/x:drop-after,endless"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseFaultRule(bad), std::invalid_argument);
    }
}

TEST_F(DevServerTest, StatusFaultsHitOnlyMatchingPaths) {
    DevServerOptions options;
    options.faults = {ParseFaultRule("/ab_ad/Res/*.zip:status=503"),
                      ParseFaultRule(std::string(devserver::kAddressServicePath) + ":status=500")};
    Serve(std::move(options));
    EXPECT_EQ(Client().Get(kZip)->status, 503);
    EXPECT_EQ(Client().Get(kIni)->status, 200);
    // The form is empty, which would normally bring a 200 with an error text. The 500 and the
    // refused count of zero below show that the fault answers before the form is judged.
    EXPECT_EQ(Client().Post(std::string(devserver::kAddressServicePath), httplib::Params{})->status, 500);
    EXPECT_EQ(m_server->RefusedCount(), 0);
}

TEST_F(DevServerTest, FailFirstFailsTheFirstRequestsUntilTheRulesAreReplaced) {
    Serve(std::string(kZip) + ":fail-first=2");
    for (const int expected : {500, 500, 200, 200}) EXPECT_EQ(Client().Get(kZip)->status, expected);
    // New rules bring a new failure count: the old rule was used up after two requests, yet the
    // next request fails again.
    m_server->SetFaults({ParseFaultRule(std::string(kZip) + ":fail-first=1")});
    for (const int expected : {500, 200}) EXPECT_EQ(Client().Get(kZip)->status, expected);
    // Four requests under the first rule and two under the second: failed ones count, and
    // replacing the rules does not reset the total.
    EXPECT_EQ(m_server->RequestCount(kZip), 6);
}

TEST_F(DevServerTest, DelayHoldsTheAnswerBack) {
    Serve(std::string(kIni) + ":delay=150");
    httplib::Client impatient = Client();
    // The arguments are seconds and microseconds, so this is 20 ms, well below the 150 ms delay.
    impatient.set_read_timeout(0, 20'000);
    const auto timedOut = impatient.Get(kIni);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error(), httplib::Error::Read);

    const auto start = Clock::now();
    const auto res = Client().Get(kIni);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "hello world");
    // Only a lower bound is checked, so a slow machine cannot make this fail.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(DevServerTest, DropAndStallCutTheBodyAfterNBytes) {
    const struct {
        const char* fault;
        httplib::Error error;
    } rows[] = {
        {":drop-after=100", httplib::Error::Read},
        {":stall-after=100", httplib::Error::Read},  // the client's read time-out ends it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        // Each row starts its own server, which replaces the one from the row before.
        Serve(std::string(kZip) + row.fault);
        httplib::Client client = Client();
        client.set_read_timeout(0, 200'000);
        std::string received;
        // The receiver keeps what arrives before the failure; the result itself is an error and
        // has no body to compare.
        const auto res = client.Get(kZip, [&](const char* data, std::size_t size) {
            received.append(data, size);
            return true;
        });
        EXPECT_FALSE(res);
        EXPECT_EQ(res.error(), row.error);
        EXPECT_EQ(received, m_zipBytes.substr(0, 100));
    }
    // A cut past the body's end leaves it whole; the count is per answer, so a
    // range resumed from the cut gets the next bytes.
    Serve(std::string(kZip) + ":drop-after=100");
    // The range from 950 holds only 50 bytes, fewer than the cut at 100, so it arrives complete.
    const auto resumed = Client().Get(kZip, {{"Range", "bytes=950-"}});
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->body, m_zipBytes.substr(950));
}

// A held request sends nothing at all, not even a status line, and frees its
// connection once the client gives up: more clients than one address may
// hold at once each reach the server in turn.
TEST_F(DevServerTest, HangTakesTheRequestAndNeverAnswers) {
    DevServerOptions options;
    options.faults = {ParseFaultRule(std::string(kIni) + ":hang")};
    // Four clients are tried against a limit of two. If a hung request kept its connection after
    // its client left, the third would find no place and the request count would stop rising.
    options.limits.connectionsPerAddress = 2;
    Serve(std::move(options));
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        bool answered = false;
        httplib::Client client = Client();
        client.set_read_timeout(0, 100'000);
        // The first callback runs once the status line and headers are in, the second for body
        // data, so either kind of output sets `answered`.
        const auto res = client.Get(
            kIni, [&](const httplib::Response&) { return answered = true; },
            [&](const char*, std::size_t) { return answered = true; });
        EXPECT_FALSE(res);
        EXPECT_EQ(res.error(), httplib::Error::Read);
        EXPECT_FALSE(answered);
        EXPECT_EQ(m_server->RequestCount(kIni), i);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the server sees the client go
    }
}

TEST_F(DevServerTest, EndlessSendsAChunkedBodyThatNeverEnds) {
    Serve(std::string(kIni) + ":endless");
    std::string encoding;
    int status = 0;
    std::size_t received = 0;
    const auto res = Client().Get(
        kIni,
        [&](const httplib::Response& answer) {
            status = answer.status;
            encoding = answer.get_header_value("Transfer-Encoding");
            return true;
        },
        [&](const char*, std::size_t size) { return (received += size) < (8u << 20); });
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::Canceled);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(encoding, "chunked");
    EXPECT_GE(received, 8u << 20);
}

// Each file answers with its ETag and Last-Modified; a range guarded by
// If-Range is served only while the condition names the file as it is now.
TEST_F(DevServerTest, IfRangeServesTheRangeOnlyForTheSameVersion) {
    Serve();
    const auto first = Client().Get(kIni);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string lastModified = first->get_header_value("Last-Modified");
    // A leading quote rules out the `W/` prefix of a weak tag, which HTTP does not accept for
    // If-Range.
    EXPECT_EQ(etag.front(), '"');
    EXPECT_EQ(etag.back(), '"');
    EXPECT_NE(lastModified.find(" GMT"), std::string::npos) << lastModified;

    const auto ranged = [&](const std::string& condition) {
        httplib::Headers headers{{"Range", "bytes=6-"}};
        if (!condition.empty()) headers.emplace("If-Range", condition);
        return Client().Get(kIni, headers);
    };
    // When the condition does not match, the answer is the whole file with 200 and not an error,
    // so a client resuming a download never joins parts of two versions.
    const struct {
        std::string condition;
        int status;
        const char* body;
    } rows[] = {
        {etag, 206, "world"},
        {lastModified, 206, "world"},
        {"\"another\"", 200, "hello world"},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 200, "hello world"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        const auto res = ranged(row.condition);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        EXPECT_EQ(res->body, row.body);
    }

    // The same size with other bytes is another version.
    Write("root/Update.ini", "HELLO WORLD");
    // Both texts have 11 bytes, so a tag built from the size alone would still match and wrongly
    // give a 206.
    const auto replaced = ranged(etag);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->status, 200);
    EXPECT_EQ(replaced->body, "HELLO WORLD");
    EXPECT_NE(replaced->get_header_value("ETag"), etag);
}

TEST_F(DevServerTest, StopEndsStalledAndDelayedAnswersPromptly) {
    DevServerOptions options;
    options.faults = {ParseFaultRule(std::string(kZip) + ":stall-after=10"),
                      ParseFaultRule(std::string(kIni) + ":delay=60000"),
                      ParseFaultRule("/held.txt:hang")};
    Serve(std::move(options));
    auto heldClient = std::async(std::launch::async, [&] { return Client().Get("/held.txt"); });
    // Declared before the future whose thread sets it. A future from std::async waits for its
    // thread when destroyed, so the promise outlives its use even if an ASSERT leaves the test
    // early.
    std::promise<void> stalled;
    auto stalledClient = std::async(std::launch::async, [&] {
        std::size_t received = 0;
        return Client().Get(kZip, [&](const char*, std::size_t size) {
            // Data may come in several pieces, so the sum is compared. It reaches 10 only once,
            // which matters because setting a promise twice throws.
            if ((received += size) == 10) stalled.set_value();
            return true;
        });
    });
    auto delayedClient = std::async(std::launch::async, [&] { return Client().Get(kIni); });
    ASSERT_EQ(stalled.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);
    // Stop() may be called only once the server has taken each request; otherwise a late client
    // would be turned away at connecting and the 503 checks below would test nothing.
    ASSERT_TRUE(WaitUntil([&] { return m_server->RequestCount(kIni) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return m_server->RequestCount("/held.txt") == 1; }));

    const auto start = Clock::now();
    m_server->Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    // This answer had already sent its status and ten bytes, so it can only break off. The other
    // two had sent nothing, which is why they can still end with a proper 503.
    EXPECT_FALSE(stalledClient.get());
    const auto held = heldClient.get();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 503);
    const auto delayed = delayedClient.get();
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 503);
}

TEST_F(DevServerTest, StartRefusesAMissingRootAndABusyPort) {
    // The server stays alive in m_server, which keeps this port taken for the second one.
    const int port = Serve().Port();
    DevServerOptions busy;
    busy.root = m_root;
    busy.port = port;
    EXPECT_THROW(DevServer(busy).Start(), std::runtime_error);
    DevServerOptions missing;
    missing.root = m_tmp.Path() / "absent";
    EXPECT_THROW(DevServer(missing).Start(), std::runtime_error);
}

// More slow clients than the server has workers, each from an address of its
// own: each is cut off once its head (or its body) takes longer than the
// deadline, and a client that sends its request at once is served meanwhile.
TEST_F(DevServerTest, ARequestMustArriveWithinTheDeadline) {
    DevServerOptions options;
    options.limits.requestDeadline = std::chrono::milliseconds(300);
    Serve(std::move(options));
    std::vector<std::unique_ptr<RawConnection>> slowHeads, slowBodies;
    for (int i = 0; i < 40; ++i) {
        auto& group = i % 4 == 0 ? slowBodies : slowHeads;
        group.push_back(std::make_unique<RawConnection>(m_server->Port(), "127.0.1." + std::to_string(i + 1)));
    }
    // At 30 ms a byte this head of 147 bytes would take about 4.4 seconds and the body of 100
    // bytes about 3, both beyond the 2 seconds allowed below. As bytes keep coming, a time-out on
    // silence alone would not end these connections; only a deadline for the whole request does.
    const std::string head = "GET /Update.ini HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(100, 'a') + "\r\n\r\n";
    const std::string post = "POST " + std::string(devserver::kAddressServicePath) +
                             " HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'a');
    // The head goes out complete and at once, without its last 100 bytes of body, so that only the
    // body is late.
    for (const auto& connection : slowBodies) connection->Send(post.substr(0, post.size() - 100));
    auto trickleHeads = std::async(std::launch::async, [&] { return Trickle(slowHeads, head, std::chrono::milliseconds(30)); });
    auto trickleBodies = std::async(std::launch::async,
                                    [&] { return Trickle(slowBodies, std::string(100, 'a'), std::chrono::milliseconds(30)); });
    // Long enough for both groups to be under way, yet before the 300 ms deadline, so the prompt
    // client comes while the slow ones still hold their connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    ExpectAnotherClientIsServed();
    // Pointers are used because futures cannot be copied into the list. An empty entry means the
    // connection outlasted the whole trickle, which fails the test.
    for (auto* trickle : {&trickleHeads, &trickleBodies})
        for (const auto& closedAfter : trickle->get()) {
            ASSERT_TRUE(closedAfter);
            EXPECT_LT(*closedAfter, std::chrono::milliseconds(2000));
        }
}

// One address holds at most its share of the server: the connections above
// it are closed at once, and a client from another address is served.
TEST_F(DevServerTest, OneAddressHoldsABoundedNumberOfConnections) {
    DevServerOptions options;
    // Far longer than the test runs, so a connection found closed was closed by the limit per
    // address and not by the deadline.
    options.limits.requestDeadline = std::chrono::seconds(30);
    options.limits.connectionsPerAddress = 4;
    Serve(std::move(options));
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_server->Port(), "127.0.0.2"));
        slow.back()->Send("GET /Update.ini HTTP/1.1\r\n");  // and never the rest
    }
    ExpectAnotherClientIsServed();

    // Until four are found open, 50 ms of silence counts as held, which keeps the expected case
    // short. Later ones should be closed, so they get up to a second for the close to arrive; one
    // that is closed returns at once.
    int held = 0;
    for (const auto& connection : slow)
        if (!connection->Closed(std::chrono::milliseconds(held < 4 ? 50 : 1000))) ++held;
    EXPECT_EQ(held, 4);
}

TEST_F(DevServerTest, RefusesALargeOrUnmeasuredBodyBeforeReadingIt) {
    Serve();
    // The twenty-digit length does not fit in 64 bits and must count as too large instead of
    // wrapping to a small number. Text that is no number is a bad request, and a chunked body
    // announces no length at all, hence 411.
    const struct {
        std::string header;
        const char* status;
    } rows[] = {
        {"Content-Length: " + std::to_string(devserver::kMaxRequestBody + 1), "HTTP/1.1 413 "},
        {"Content-Length: 99999999999999999999", "HTTP/1.1 413 "},
        {"Content-Length: 12x", "HTTP/1.1 400 "},
        {"Transfer-Encoding: chunked", "HTTP/1.1 411 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        RawConnection connection(m_server->Port(), "127.0.0.1");
        connection.Send("POST " + std::string(devserver::kAddressServicePath) + " HTTP/1.1\r\nHost: x\r\n" +
                        row.header + "\r\n\r\n");
        // Answered without waiting for the body, and closed, so that the
        // unread body is never taken for a request.
        EXPECT_TRUE(connection.Closed(std::chrono::milliseconds(1000)));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(connection.Received().rfind(row.status, 0), 0u) << connection.Received();
    }
    // A form within the limit is read as before.
    const auto res = Client().Post(std::string(devserver::kAddressServicePath), httplib::Params{});
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("ERR|fields"), std::string::npos);
}

// The program itself: its exit codes, and a reason with each failure.
TEST_F(DevServerTest, ProgramExitCodesAndReasons) {
    const int busyPort = Serve().Port();
    // Code 2 stands for a wrong command line, 1 for a server that cannot start with the given
    // folders or port, and 0 for help. Every row has to make the program end by itself, because
    // the output is read to its end.
    const struct {
        std::string args;
        int code;
        std::string text;
    } rows[] = {
        {"--bogus", 2, "unknown option '--bogus' (see --help)"},
        {"--root " + m_root.string() + " --port 70000", 2, "--port needs a number"},
        {"--port 1", 2, "--root DIR is required"},
        {"--root " + (m_tmp / "absent"), 1, "is not a folder"},
        {"--root " + m_root.string() + " --bundles " + (m_tmp / "absent"), 1, "bundle folder"},
        {"--root " + m_root.string() + " --port " + std::to_string(busyPort), 1,
         "cannot listen on 127.0.0.1:" + std::to_string(busyPort) + ": Address already in use"},
        {"--help", 0, "Usage: preflight-devserver"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        // popen captures standard output only, so the shell redirect is what brings error messages
        // into `output`.
        FILE* program = popen((std::string(PREFLIGHT_DEVSERVER_PROGRAM) + " " + row.args + " 2>&1").c_str(), "r");
        ASSERT_NE(program, nullptr);
        std::string output;
        std::array<char, 256> buffer;
        while (std::fgets(buffer.data(), buffer.size(), program)) output += buffer.data();
        const int status = pclose(program);
        // The exit code has a meaning only if the program ended normally; a crash by signal must
        // not be read as one.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.code);
        EXPECT_NE(output.find(row.text), std::string::npos) << output;
    }
}

}  // namespace

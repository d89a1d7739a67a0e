#include "GuardedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A request (head and body) larger than this is cut off like a late one:
// the deadline bounds its time, this its memory.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::string_view kBusyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 40\r\n"
    "Connection: close\r\n\r\ntoo many connections from this address\r\n";

std::string SystemReason(int error) { return std::system_category().message(error); }

// Why a request's body is refused unread, or none when it may be read.
struct BodyRefusal {
    int status;
    const char* text;
};
std::optional<BodyRefusal> RefusedBody(const httplib::Request& req) {
    // Without a length the body's size is known only once it has been read.
    if (req.has_header("Transfer-Encoding")) return BodyRefusal{411, "Length Required"};
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error == std::errc::result_out_of_range) return BodyRefusal{413, "Payload Too Large"};
    if (error != std::errc() || end != text.data() + text.size()) return BodyRefusal{400, "Bad Request"};
    if (length > kMaxRequestBody) return BodyRefusal{413, "Payload Too Large"};
    return std::nullopt;
}

// A connection's socket as httplib's stream: every read of one request
// (its head and its small body) is held to the request's deadline, and every
// wait for the client ends at the server's shutdown.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(socket_t sock, int wake, milliseconds deadline, milliseconds writeTimeout)
        : m_sock(sock), m_wake(wake), m_deadline(deadline), m_writeTimeout(writeTimeout) {}

    // Waits up to `idle` for the first byte of the next request.
    bool WaitForRequest(milliseconds idle) const { return m_begin < m_end || Wait(POLLIN, idle); }
    // From here the request must have arrived within the deadline.
    void BeginRequest() {
        m_requestEnd = Clock::now() + m_deadline;
        m_requestBytes = m_end - m_begin;
    }

    // The peer has not closed its side (a stalled or held answer stops once it has).
    bool IsAlive() const {
        pollfd fd{m_sock, POLLIN, 0};
        if (poll(&fd, 1, 0) == 0) return true;
        char byte = 0;
        const ssize_t n = recv(m_sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    bool is_readable() const override { return m_begin < m_end || Wait(POLLIN, ReadWait()); }
    bool is_writable() const override { return Wait(POLLOUT, m_writeTimeout) && IsAlive(); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_end) {
            if (!Wait(POLLIN, ReadWait())) return -1;
            const ssize_t n = recv(m_sock, m_buffer.data(), m_buffer.size(), 0);
            if (n <= 0) return n;
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
            if ((m_requestBytes += m_end) > kMaxRequestBytes) return -1;
        }
        const std::size_t count = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer.data() + m_begin, count);
        m_begin += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!Wait(POLLOUT, m_writeTimeout)) return -1;
        return send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(getsockname, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    milliseconds ReadWait() const {
        return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(m_requestEnd - Clock::now()));
    }

    // True when the socket is ready for `events` within `timeout`; false on
    // time-out or error. A wait for the client to send ends at shutdown too;
    // one to write does not, so that an answer already decided still goes out.
    bool Wait(short events, milliseconds timeout) const {
        const bool wakeable = events == POLLIN;
        std::array<pollfd, 2> fds{{{m_sock, events, 0}, {m_wake, POLLIN, 0}}};
        int ready = 0;
        do {
            ready = poll(fds.data(), wakeable ? 2 : 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && fds[1].revents == 0 && (fds[0].revents & events) != 0;
    }

    using NameFn = int (*)(int, sockaddr*, socklen_t*);
    void Address(NameFn name, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t length = sizeof(addr);
        ip.clear();
        port = 0;
        if (name(m_sock, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return;
        std::array<char, INET6_ADDRSTRLEN> text{};
        if (addr.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size());
            port = ntohs(in->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &in6->sin6_addr, text.data(), text.size());
            port = ntohs(in6->sin6_port);
        }
        ip = text.data();
    }

    socket_t m_sock;
    int m_wake;
    milliseconds m_deadline, m_writeTimeout;
    std::array<char, 4096> m_buffer{};
    std::size_t m_begin = 0, m_end = 0;
    Clock::time_point m_requestEnd;
    std::size_t m_requestBytes = 0;
};

milliseconds Duration(time_t sec, time_t usec) { return milliseconds(sec * 1000 + usec / 1000); }

// The connection this worker thread is serving, for its handlers.
thread_local const GuardedStream* t_stream = nullptr;

}  // namespace

GuardedServer::GuardedServer(ClientLimits limits) : m_limits(limits) {
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the server's wake-up pipe: " + SystemReason(errno));
    set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const std::optional<BodyRefusal> refusal = RefusedBody(req);
        if (!refusal) return HandlerResponse::Unhandled;
        res.status = refusal->status;
        res.set_content(std::string(refusal->text) + "\n", "text/plain");
        return HandlerResponse::Handled;
    });
}

GuardedServer::~GuardedServer() {
    close(m_wake[0]);
    close(m_wake[1]);
}

int GuardedServer::Bind(const std::string& host, int port) {
    const std::string where = "cannot listen on " + host + ":" + std::to_string(port);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error(where + ": not an IPv4 address and port");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(where + ": " + SystemReason(errno));
    // SO_REUSEADDR only: SO_REUSEPORT (httplib's default) would let a second
    // server share a busy port and take half of its connections.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    socklen_t length = sizeof(addr);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        const int error = errno;
        close(fd);
        throw std::runtime_error(where + ": " + SystemReason(error));
    }
    svr_sock_ = fd;
    return ntohs(addr.sin_port);
}

void GuardedServer::Shutdown() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    stop();
}

bool GuardedServer::Admit(const std::string& address) {
    std::lock_guard lock(m_mutex);
    int& open = m_open[address];
    if (open >= m_limits.connectionsPerAddress) return false;
    ++open;
    return true;
}

void GuardedServer::Release(const std::string& address) {
    std::lock_guard lock(m_mutex);
    if (--m_open[address] == 0) m_open.erase(address);
}

bool GuardedServer::ClientConnected() { return t_stream && t_stream->IsAlive(); }

bool GuardedServer::process_and_close_socket(socket_t sock) {
    GuardedStream stream(sock, m_wake[0], m_limits.requestDeadline, Duration(write_timeout_sec_, write_timeout_usec_));
    t_stream = &stream;
    std::string address;
    int port = 0;
    stream.get_remote_ip_and_port(address, port);
    if (!Admit(address)) {
        stream.write(kBusyAnswer.data(), kBusyAnswer.size());
    } else {
        struct Slot {
            GuardedServer& server;
            const std::string& address;
            ~Slot() { server.Release(address); }
        } slot{*this, address};
        for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            if (!stream.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_))) break;
            stream.BeginRequest();
            bool clientCloses = false;
            bool bodyRefused = false;
            const bool ok = process_request(stream, left == 1, clientCloses, [&](httplib::Request& req) {
                // The refused body stays unread, so nothing may follow it on this connection.
                if (RefusedBody(req)) {
                    bodyRefused = true;
                    req.headers.erase("Connection");
                    req.set_header("Connection", "close");
                }
            });
            if (!ok || clientCloses || bodyRefused) break;
        }
    }
    t_stream = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    close(sock);
    return true;
}

}  // namespace devserver

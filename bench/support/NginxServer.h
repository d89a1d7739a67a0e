#pragma once
// NginxServer: a private nginx serving one folder on a free 127.0.0.1 port,
// run in the foreground as the current user with every path under its prefix.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace benchsupport {

class NginxServer {
public:
    // The nginx program, or empty when none is installed.
    static std::string Binary() {
        for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
            if (::access(path, X_OK) == 0) return path;
        return {};
    }

    // `prefix` holds the config, logs and temp folders; it is created.
    NginxServer(std::filesystem::path root, std::filesystem::path prefix)
        : m_root(std::move(root)), m_prefix(std::move(prefix)) {}
    ~NginxServer() { Stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts nginx and waits until it accepts connections; false when it
    // could not be started (see the prefix's error.log).
    bool Start() {
        const std::string binary = Binary();
        if (binary.empty()) return false;
        // Another program may take the port between probing and binding, so retry a few times.
        for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt) {
            m_port = FreePort();
            if (m_port == 0) continue;
            WriteConfig();
            Launch(binary);
            if (!WaitReady()) Stop();
        }
        return m_pid > 0;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // Before Start: log each answered request to the prefix's access.log as
    // "METHOD PATH STATUS", the dev server's own request log.
    void LogRequests() { m_bLogRequests = true; }
    // Before Start: send each answer at most this fast (bytes a second), so
    // that a test can stop a transfer part way whatever the machine's speed.
    void LimitRate(std::size_t bytesPerSecond) { m_nLimitRate = bytesPerSecond; }
    std::filesystem::path AccessLog() const { return m_prefix / "access.log"; }

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }

private:
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    void WriteConfig() {
        namespace fs = std::filesystem;
        const fs::path temp = m_prefix / "temp";
        fs::create_directories(temp);
        std::ofstream conf(m_prefix / "nginx.conf", std::ios::trunc);
        // Run as root, nginx would hand its workers to "nobody"; keep them ours.
        if (::geteuid() == 0) conf << "user root;\n";
        conf << "worker_processes 2;\n"
             << "error_log " << (m_prefix / "error.log").string() << " warn;\n"
             << "events { worker_connections 1024; }\n"
             << "http {\n"
             << "  log_format paths '$request_method $uri $status';\n"
             << "  access_log " << (m_bLogRequests ? AccessLog().string() + " paths" : std::string("off")) << ";\n"
             << "  client_body_temp_path " << (temp / "body").string() << ";\n"
             << "  proxy_temp_path " << (temp / "proxy").string() << ";\n"
             << "  fastcgi_temp_path " << (temp / "fastcgi").string() << ";\n"
             << "  default_type application/octet-stream;\n"
             << "  sendfile on;\n"
             << "  keepalive_requests 100000;\n"
             << "  limit_rate " << m_nLimitRate << ";\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << m_port << ";\n"
             << "    root " << fs::absolute(m_root).string() << ";\n"
             << "    location / { }\n"
             << "  }\n"
             << "}\n";
    }

    void Launch(const std::string& binary) {
        const std::string prefix = m_prefix.string() + "/";
        const std::string conf = (m_prefix / "nginx.conf").string();
        const std::string errorLog = (m_prefix / "error.log").string();
        const std::string globals = "daemon off; master_process on; pid " + (m_prefix / "nginx.pid").string() + ";";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(binary.c_str(), binary.c_str(), "-p", prefix.c_str(), "-e", errorLog.c_str(), "-c",
                    conf.c_str(), "-g", globals.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    bool WaitReady() const {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) return false;
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_prefix;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_bLogRequests = false;
    std::size_t m_nLimitRate = 0;  // 0: no limit
};

}  // namespace benchsupport

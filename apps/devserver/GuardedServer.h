#pragma once
// GuardedServer: httplib's server with bounds on what one client may cost.
// The whole request (head and body) must arrive within a deadline, one
// client address keeps a bounded number of connections open, and a request
// body above a small limit (or of unknown length) is refused before it is
// read. It binds its listening socket itself, so a failure to listen keeps
// its reason.
// Included only by the dev server's sources (it brings in httplib).

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

#include "DevServer.h"

namespace devserver {

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ClientLimits limits);
    ~GuardedServer() override;
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // Binds and listens on host:port (0 picks a free port); returns the port.
    // Throws std::runtime_error naming the address and the system's reason.
    // Then run listen_after_bind() on a thread of its own.
    int Bind(const std::string& host, int port);
    // Wakes every connection that waits for a client and stops the listener.
    void Shutdown();
    // From a handler: the client of the request being handled on this thread
    // has not closed its side of the connection.
    static bool ClientConnected();

private:
    bool process_and_close_socket(socket_t sock) override;
    // Counts a connection of `address`; false when the address has its share.
    bool Admit(const std::string& address);
    void Release(const std::string& address);

    const ClientLimits m_limits;
    int m_wake[2] = {-1, -1};  // a pipe written once at shutdown, so waits end at once
    std::mutex m_mutex;
    std::map<std::string, int> m_open;  // connections per client address
};

}  // namespace devserver

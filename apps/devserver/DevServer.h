#pragma once
// The local HTTP server of the demo and the tests: serves a folder on
// 127.0.0.1 (GET, HEAD, single byte ranges), and a bundle folder under
// "/bundles/" when given one, answers the address service's signed lookup,
// and injects faults by path pattern.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FaultRule.h"

namespace devserver {

// Path of the address service's lookup (a form POST).
inline constexpr std::string_view kAddressServicePath = "/Resources_WebService.asmx/GetUrlByPacket2";

// The address service's signing constant of this build (shared with the client).
std::string BuildSigningKey();

// Path under which DevServerOptions::bundles is served.
inline constexpr std::string_view kBundlesPath = "/bundles/";

// Request bodies above this are refused (413) before they are read.
inline constexpr std::size_t kMaxRequestBody = 16 * 1024;

// What one client may cost the server.
struct ClientLimits {
    // The whole request, its head and its (small) body, must arrive within
    // this time of its first byte; a slower client is cut off.
    std::chrono::milliseconds requestDeadline{5000};
    // Connections open at once from one client address; more are closed at once.
    int connectionsPerAddress = 16;
};

struct DevServerOptions {
    std::filesystem::path root;  // served folder; must exist
    // A second folder served under kBundlesPath (the remote bundles of the
    // asset package), with the same rules as the root; empty for none.
    std::filesystem::path bundles;
    int port = 0;                // 0 picks a free port
    // Text inside the lookup's XML answer; "OK||" keeps the client's addresses.
    std::string addressAnswer = "OK||";
    std::string signingKey = BuildSigningKey();
    std::vector<FaultRule> faults;  // the first rule whose pattern matches applies
    bool logRequests = false;       // one line per answered request on stderr
    ClientLimits limits;
};

class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();  // Stop()
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1, serves on threads of its own and returns the bound port.
    // Throws std::runtime_error, with the system's reason, when the root or
    // the port is unusable.
    int Start();
    // Ends delayed and stalled answers, closes the listener and joins the
    // threads. Idempotent; safe without Start.
    void Stop();

    int Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

    // Replace the rules or the answer while serving; fail-first counts restart.
    void SetFaults(std::vector<FaultRule> faults);
    void SetAddressAnswer(std::string text);

    // Requests received for `path` (without query), any method, faults included.
    int RequestCount(std::string_view path) const;
    // The "Range" header of each of those requests in arrival order, empty
    // for a request without one.
    std::vector<std::string> RangeHeaders(std::string_view path) const;
    // Lookups refused for a missing field or a wrong signature.
    int RefusedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace devserver

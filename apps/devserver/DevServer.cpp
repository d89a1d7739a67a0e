#include "DevServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "GuardedServer.h"
#include "startup/AddressSigningKey.h"

namespace devserver {

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

std::string BuildSigningKey() { return std::string(AddressSigningKey().value()); }

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kChunkSize = 64 * 1024;
// Enough workers for two clients' full share of connections.
constexpr std::size_t kWorkers = 32;
// An idle kept-alive connection holds a worker this long, and so delays Stop.
constexpr time_t kKeepAliveSeconds = 1;
// How often a stalled answer looks whether the client has gone.
constexpr std::chrono::milliseconds kStallPoll{20};

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

enum class PathVerdict { Ok, Forbidden, Missing };

struct ResolvedPath {
    PathVerdict verdict;
    fs::path file;
};

// Maps a decoded request path to a regular file under the canonical `root`.
// ".." segments and absolute names are refused before any lookup; a symbolic
// link that leads out of the root is refused after resolving it.
ResolvedPath ResolveUnderRoot(const fs::path& root, const std::string& urlPath) {
    if (urlPath.empty() || urlPath.front() != '/') return {PathVerdict::Forbidden, {}};
    const std::string relative = urlPath.substr(1);
    if (relative.empty()) return {PathVerdict::Missing, {}};
    if (relative.front() == '/' || relative.find('\0') != std::string::npos) {
        return {PathVerdict::Forbidden, {}};
    }
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        if (relative.compare(start, slash - start, "..") == 0) return {PathVerdict::Forbidden, {}};
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(root / relative, ec);
    if (ec) return {PathVerdict::Missing, {}};
    if (std::mismatch(root.begin(), root.end(), full.begin(), full.end()).first != root.end()) {
        return {PathVerdict::Forbidden, {}};
    }
    if (!fs::is_regular_file(full, ec)) return {PathVerdict::Missing, {}};
    return {PathVerdict::Ok, full};
}

struct ByteRange {
    std::size_t first;
    std::size_t last;
};

// Fits one parsed range (httplib's -1 marks an open side) to a body of `size`
// bytes; none when it cannot be satisfied.
std::optional<ByteRange> FitRange(const httplib::Range& range, std::size_t size) {
    if (range.first < 0) {  // suffix: the last `second` bytes
        if (range.second <= 0 || size == 0) return std::nullopt;
        const std::size_t count = std::min(size, static_cast<std::size_t>(range.second));
        return ByteRange{size - count, size - 1};
    }
    const auto first = static_cast<std::size_t>(range.first);
    if (first >= size) return std::nullopt;
    const std::size_t last =
        range.second < 0 ? size - 1 : std::min(static_cast<std::size_t>(range.second), size - 1);
    if (last < first) return std::nullopt;
    return ByteRange{first, last};
}

// httplib 0.11 hands a parsed range to the body writer unchecked (an end past
// the body, a start at its end) and cuts error bodies by it as well. The
// request belongs to httplib's worker, which lends it to handlers as const;
// handlers store here the range they have fitted, or none.
void SetRanges(const Request& req, httplib::Ranges ranges) {
    const_cast<Request&>(req).ranges = std::move(ranges);
}

void Refuse(const Request& req, Response& res, int status, const std::string& text) {
    SetRanges(req, {});
    res.status = status;
    res.set_content(text + "\n", "text/plain");
}

std::string ContentTypeOf(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".txt" || ext == ".ini" ? "text/plain" : "application/octet-stream";
}

// Reads `length` body bytes at `offset` into `out`; false when it cannot.
using BodyReader = std::function<bool(std::size_t offset, std::size_t length, std::string& out)>;

BodyReader ReadFromFile(std::shared_ptr<std::ifstream> stream) {
    return [stream](std::size_t offset, std::size_t length, std::string& out) {
        out.resize(length);
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(out.data(), static_cast<std::streamsize>(length));
        return stream->gcount() == static_cast<std::streamsize>(length);
    };
}

BodyReader ReadFromText(std::string text) {
    auto body = std::make_shared<const std::string>(std::move(text));
    return [body](std::size_t offset, std::size_t length, std::string& out) {
        out.assign(*body, offset, length);
        return out.size() == length;
    };
}

// What names one version of a served file: an ETag from its size and
// modification time (to the nanosecond), and that time as an HTTP date.
struct Validators {
    std::string etag;
    std::string lastModified;
};

Validators ValidatorsOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx.%lx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    std::tm utc{};
    gmtime_r(&st.st_mtim.tv_sec, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return {etag, date};
}

// A range may be served unless an If-Range names another version than the
// file's: then the whole file goes out, so that a client does not join the
// part it holds to bytes of another version.
bool RangeAllowed(const Request& req, const Validators& validators) {
    if (!req.has_header("If-Range")) return true;
    const std::string condition = req.get_header_value("If-Range");
    return !condition.empty() && (condition == validators.etag || condition == validators.lastModified);
}

// The canonical form of a folder to serve; throws when it is not one.
fs::path ServedFolder(const fs::path& folder, const char* role) {
    std::error_code ec;
    fs::path canonical = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(canonical)) {
        throw std::runtime_error(std::string(role) + " folder '" + folder.string() + "' is not a folder");
    }
    return canonical;
}

std::string AnswerDocument(std::string_view text) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<string xmlns=\"http://tempuri.org/\">" +
           XmlEscape(text) + "</string>";
}

}  // namespace

struct DevServer::Impl {
    struct ActiveFault {
        FaultRule rule;
        int failed = 0;  // requests answered 500 by fail-first so far
    };
    // What a fault asks of one request, decided when it arrives.
    struct Admission {
        FaultRule rule;
        bool failNow = false;
    };

    explicit Impl(DevServerOptions opts) : options(std::move(opts)), addressAnswer(options.addressAnswer) {
        SetFaults(options.faults);
    }

    DevServerOptions options;
    fs::path root;
    fs::path bundles;  // empty: no bundle folder
    GuardedServer server{options.limits};
    std::thread listener;
    std::atomic<bool> listenEnded{false};
    int port = 0;

    mutable std::mutex mutex;  // guards the fields up to the next blank line
    std::vector<ActiveFault> faults;
    std::string addressAnswer;
    std::map<std::string, int, std::less<>> counts;
    std::map<std::string, std::vector<std::string>, std::less<>> ranges;
    int refused = 0;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;

    void SetFaults(const std::vector<FaultRule>& rules) {
        std::lock_guard lock(mutex);
        faults.clear();
        for (const FaultRule& rule : rules) faults.push_back({rule});
    }

    // Waits up to `duration`; true when the server is stopping.
    bool WaitForStop(std::chrono::milliseconds duration) {
        std::unique_lock lock(stopMutex);
        return stopCv.wait_for(lock, duration, [this] { return stopping; });
    }

    // Counts the request and picks the first matching fault.
    std::optional<Admission> Admit(const std::string& path, std::string range) {
        std::lock_guard lock(mutex);
        ++counts[path];
        ranges[path].push_back(std::move(range));
        for (ActiveFault& fault : faults) {
            if (!fault.rule.Matches(path)) continue;
            const bool failNow = fault.failed < fault.rule.failFirst;
            if (failNow) ++fault.failed;
            return Admission{fault.rule, failNow};
        }
        return std::nullopt;
    }

    // Delay, fail-first and status; true when the fault has answered.
    bool AnswerFault(const Request& req, Response& res, const Admission& admission) {
        const FaultRule& rule = admission.rule;
        if (rule.delayMs > 0 && WaitForStop(std::chrono::milliseconds(rule.delayMs))) {
            Refuse(req, res, 503, "server stopping");
            return true;
        }
        if (admission.failNow) {
            Refuse(req, res, 500, "injected failure");
            return true;
        }
        if (rule.status != 0) {
            Refuse(req, res, rule.status, "injected status " + std::to_string(rule.status));
            return true;
        }
        if (rule.hang) {
            while (!WaitForStop(kStallPoll) && GuardedServer::ClientConnected()) {
            }
            Refuse(req, res, 503, "server stopping");  // reaches no one who waited for it
            return true;
        }
        if (rule.endless) {
            SetRanges(req, {});
            SendEndless(res);
            return true;
        }
        return false;
    }

    void Handle(const Request& req, Response& res) {
        const std::optional<Admission> admission = Admit(req.path, req.get_header_value("Range"));
        if (admission && AnswerFault(req, res, *admission)) return;
        const std::optional<FaultRule> cut =
            admission && admission->rule.LimitsBody() ? std::optional(admission->rule) : std::nullopt;
        if (req.method == "POST") {
            SetRanges(req, {});
            if (req.path == kAddressServicePath) return AnswerLookup(req, res, cut);
            return Refuse(req, res, 404, "Not Found");
        }
        ServeFile(req, res, cut);
    }

    // The file a request path names: under the bundle folder for its path, else under the root.
    ResolvedPath Resolve(const std::string& path) const {
        if (!bundles.empty() && path.starts_with(kBundlesPath)) {
            return ResolveUnderRoot(bundles, path.substr(kBundlesPath.size() - 1));
        }
        return ResolveUnderRoot(root, path);
    }

    void ServeFile(const Request& req, Response& res, const std::optional<FaultRule>& cut) {
        const ResolvedPath target = Resolve(req.path);
        if (target.verdict == PathVerdict::Forbidden) return Refuse(req, res, 403, "Forbidden");
        std::error_code ec;
        const std::uintmax_t size = target.verdict == PathVerdict::Ok ? fs::file_size(target.file, ec) : 0;
        if (target.verdict == PathVerdict::Missing || ec) return Refuse(req, res, 404, "Not Found");
        const Validators validators = ValidatorsOf(target.file);
        if (req.ranges.size() == 1 && RangeAllowed(req, validators)) {
            const std::optional<ByteRange> range = FitRange(req.ranges.front(), size);
            if (!range) {
                Refuse(req, res, 416, "Range Not Satisfiable");
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            SetRanges(req, {{static_cast<ssize_t>(range->first), static_cast<ssize_t>(range->last)}});
        } else {
            SetRanges(req, {});  // several ranges, or another version: the whole file, as a server may
        }
        auto stream = std::make_shared<std::ifstream>(target.file, std::ios::binary);
        if (!stream->is_open()) return Refuse(req, res, 403, "Forbidden");
        res.set_header("ETag", validators.etag);
        res.set_header("Last-Modified", validators.lastModified);
        SendBody(res, size, ContentTypeOf(target.file), ReadFromFile(std::move(stream)), cut);
    }

    void AnswerLookup(const Request& req, Response& res, const std::optional<FaultRule>& cut) {
        httplib::Params form;
        httplib::detail::parse_query_text(req.body, form);
        auto field = [&form](const char* name) -> const std::string* {
            const auto it = form.find(name);
            return it == form.end() ? nullptr : &it->second;
        };
        const std::string* packet = field("szPacketName");
        const std::string* channel = field("nChannel");
        const std::string* param = field("szOnlyPararm");
        const std::string* signature = field("strMD5Key");
        std::string text;
        if (!packet || !channel || !param || !signature) {
            text = "ERR|fields";
        } else if (*signature != Md5Hex(*packet + "." + *channel + "." + *param + "." + options.signingKey)) {
            text = "ERR|signature";
        }
        {
            std::lock_guard lock(mutex);
            if (text.empty()) {
                text = addressAnswer;
            } else {
                ++refused;
            }
        }
        std::string document = AnswerDocument(text);
        const std::size_t size = document.size();
        SendBody(res, size, "text/xml; charset=utf-8", ReadFromText(std::move(document)), cut);
    }

    // Streams the body in chunks so that a drop or stall fault can cut it
    // after an exact byte count; httplib writes the headers first.
    void SendBody(Response& res, std::size_t size, const std::string& contentType, BodyReader reader,
                  const std::optional<FaultRule>& cut) {
        if (size == 0) {
            res.set_content("", contentType);
            return;
        }
        struct Progress {
            std::size_t sent = 0;
            std::string buffer;
        };
        auto progress = std::make_shared<Progress>();
        res.set_content_provider(
            size, contentType,
            [this, reader = std::move(reader), cut, progress](std::size_t offset, std::size_t length,
                                                              httplib::DataSink& sink) {
                std::size_t chunk = std::min(length, kChunkSize);
                if (cut) {
                    const std::size_t limit = cut->dropAfter ? *cut->dropAfter : *cut->stallAfter;
                    if (progress->sent >= limit) {
                        if (cut->stallAfter) HoldStalled(sink);
                        return false;  // httplib closes the connection
                    }
                    chunk = std::min(chunk, limit - progress->sent);
                }
                if (!reader(offset, chunk, progress->buffer)) return false;
                progress->sent += chunk;
                return sink.write(progress->buffer.data(), chunk);
            });
    }

    // A chunked body of one repeated chunk, until the client leaves or the server stops.
    void SendEndless(Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(kChunkSize, 'x');
            return !WaitForStop(std::chrono::milliseconds(0)) && sink.write(chunk.data(), chunk.size());
        });
    }

    // Sends nothing more until the client closes the connection or the server stops.
    void HoldStalled(httplib::DataSink& sink) {
        while (!WaitForStop(kStallPoll) && sink.is_writable()) {
        }
    }

    void Configure() {
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        server.set_keep_alive_timeout(kKeepAliveSeconds);
        auto handle = [this](const Request& req, Response& res) { Handle(req, res); };
        server.Get(".*", handle);  // GET and HEAD
        server.Post(".*", handle);
        if (options.logRequests) {
            server.set_logger([](const Request& req, const Response& res) {
                const std::string line = req.method + " " + req.path + " " + std::to_string(res.status) + "\n";
                std::fputs(line.c_str(), stderr);
            });
        }
    }
};

DevServer::DevServer(DevServerOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {
    m_impl->Configure();
}

DevServer::~DevServer() { Stop(); }

int DevServer::Start() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.stopMutex);
        if (d.listener.joinable() || d.stopping) throw std::logic_error("a DevServer starts once");
    }
    d.root = ServedFolder(d.options.root, "root");
    if (!d.options.bundles.empty()) d.bundles = ServedFolder(d.options.bundles, "bundle");
    const int bound = d.server.Bind(kHost, d.options.port);
    d.port = bound;
    d.listener = std::thread([&d] {
        d.server.listen_after_bind();
        d.listenEnded = true;
    });
    // httplib's stop() does nothing before the accept loop runs, so a Stop()
    // right after Start() would never end the listener.
    while (!d.server.is_running() && !d.listenEnded) std::this_thread::yield();
    return bound;
}

void DevServer::Stop() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.stopMutex);
        d.stopping = true;
    }
    d.stopCv.notify_all();
    if (d.listener.joinable()) {
        d.server.Shutdown();
        d.listener.join();
    }
}

int DevServer::Port() const { return m_impl->port; }

std::string DevServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_impl->port); }

void DevServer::SetFaults(std::vector<FaultRule> faults) { m_impl->SetFaults(faults); }

void DevServer::SetAddressAnswer(std::string text) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->addressAnswer = std::move(text);
}

int DevServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->counts.find(path);
    return it == m_impl->counts.end() ? 0 : it->second;
}

std::vector<std::string> DevServer::RangeHeaders(std::string_view path) const {
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->ranges.find(path);
    return it == m_impl->ranges.end() ? std::vector<std::string>{} : it->second;
}

int DevServer::RefusedCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->refused;
}

}  // namespace devserver

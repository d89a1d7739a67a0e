/*
 * Runs web transfers and local file reads on one background thread and hands the results back as
 * events. Start, Cancel and Credit queue commands; Run takes them out, has Loop apply them, and
 * lets Step drive libcurl, read file slices and wait. Reports gather in a second list until
 * TakeEvents collects them. One mutex guards both lists, the stop flag and the held count, while
 * the transfers inside Loop are touched by the background thread alone until it is joined. Unsunk
 * body bytes count against a window until Credit returns them, which pauses and resumes transfers.
 */
#include "platform/NetworkThread.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "platform/StringUtil.h"

namespace platform::detail {
namespace {

// Local reads go in slices so that one large file never holds up the
// network transfers running beside it.
constexpr std::size_t kFileSlice = 256u << 10;
// A waiting data event takes more chunks while it holds less than this: four file slices of 256
// KiB fill one, and the fifth starts another.
constexpr std::size_t kMaxMergedBytes = 1u << 20;

// "scheme://" where the scheme is letters, digits, "+", "-" or "." after a letter.
bool HasScheme(std::string_view url) {
    const auto colon = url.find("://");
    // The cast keeps isalpha defined for bytes above 127, where a plain char may be negative.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Decodes in one pass, so a decoded percent sign is not read again: "%2520" becomes "%20". A
// percent sign without two hex digits after it is copied as it stands.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The file a path or file:// URL names; none for any other address.
std::optional<std::string> LocalPath(std::string_view url) {
    constexpr std::string_view kFile = "file://";
    constexpr std::string_view kLocalhost = "localhost";
    if (strutil::EqualsIgnoreCase(url.substr(0, kFile.size()), kFile)) {
        std::string_view rest = url.substr(kFile.size());
        if (strutil::EqualsIgnoreCase(rest.substr(0, kLocalhost.size()), kLocalhost)) rest.remove_prefix(kLocalhost.size());
        return PercentDecode(rest);
    }
    if (HasScheme(url)) return std::nullopt;
    // A plain path is returned undecoded, so a percent sign in a file name stays.
    return std::string(url);
}

// The only schemes a network transfer may use, first or after a redirect.
constexpr const char* kWebProtocols = "http,https";

// Begin tests the first address with this, and FinishNetwork the target of a refused redirect.
bool IsWebAddress(std::string_view url) {
    const auto starts = [url](std::string_view prefix) {
        return strutil::EqualsIgnoreCase(url.substr(0, prefix.size()), prefix);
    };
    return starts("http://") || starts("https://");
}

std::string RefusedAddress(std::string_view url) {
    return "refused address: only http and https are allowed: " + strutil::Quote(url);
}

// First and last byte of "bytes=first-" or "bytes=first-last"; other forms
// are not honoured, as a server may ignore a range it does not serve.
struct ByteRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;
};

// Gives none for a missing or unsupported header, and OpenFile then serves the whole file with
// code 200. "bytes=100-199" gives 100 and 199, both inclusive; "bytes=-500" and lists of ranges
// give none.
std::optional<ByteRange> ParseRange(const std::string* header) {
    if (!header) return std::nullopt;
    std::string_view text = strutil::Trim(*header);
    if (text.substr(0, 6) != "bytes=") return std::nullopt;
    text.remove_prefix(6);
    const auto dash = text.find('-');
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // Eighteen digits stay below 2^63, so stoull cannot go out of range, and adding 1 to the
        // last byte cannot overflow.
        if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), digit)) {
            return std::nullopt;
        }
        return std::stoull(std::string(digits));
    };
    ByteRange range;
    const auto first = number(text.substr(0, dash));
    if (!first) return std::nullopt;
    range.first = *first;
    if (const std::string_view tail = text.substr(dash + 1); !tail.empty()) {
        range.last = number(tail);
        if (!range.last || *range.last < range.first) return std::nullopt;
    }
    return range;
}

// Borrowed pointer to the thread that Holder owns.
NetworkThread* g_running = nullptr;
bool g_bShutDown = false;

// Joins the thread when the program exits.
struct Holder {
    std::unique_ptr<NetworkThread> thread;
    ~Holder() {
        // Both globals change before the join, so callers during or after it get null from
        // Instance and IfRunning instead of a dying object.
        g_running = nullptr;
        g_bShutDown = true;
        thread.reset();
    }
};

}  // namespace

// With duplicate names the first one wins. The pointer leads into the list, so changing the list
// may invalidate it.
const std::string* FindHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (strutil::EqualsIgnoreCase(key, name)) return &value;
    }
    return nullptr;
}

std::string* FindHeader(HeaderList& headers, std::string_view name) {
    // as_const selects the const overload; without it this function would call itself. Casting
    // const away is valid because the caller's list is not const.
    return const_cast<std::string*>(FindHeader(std::as_const(headers), name));
}

// A request to the thread. Start uses job and Credit uses bytes; all three kinds carry the
// transfer's id.
struct NetworkThread::Command {
    enum class Kind { Start, Cancel, Credit };
    Kind kind = Kind::Start;
    std::uint64_t id = 0;
    std::size_t bytes = 0;
    TransferJob job;
};

// One transfer as the thread sees it: a curl handle, or an open local file.
struct NetworkThread::Transfer {
    NetworkThread* owner = nullptr;
    Loop* loop = nullptr;
    std::uint64_t id = 0;
    std::size_t queued = 0;  // body bytes reported but not yet credited
    bool headersSent = false;
    // Mirrors this transfer's share of the owner's held count; change it through SetHeld so the
    // two agree.
    bool paused = false;

    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string statusLine;
    HeaderList responseHeaders;

    std::FILE* file = nullptr;
    std::string path;
    // Bytes still to read, counted to the end of the asked range, not of the file.
    std::uint64_t remaining = 0;
    long fileCode = 0;                // 200, or 206 for a range
    std::int64_t fileLength = -1;     // bytes the answer holds

    // The file the body goes to, opened at the first body byte.
    std::string sinkPath;
    std::uint64_t sinkOffset = 0;
    int sinkFd = -1;
    bool sinkDiscards = false;  // an error answer: its body is dropped
    std::string sinkError;      // why writing the sink failed; the transfer ends with it
    int sinkErrno = 0;

    Transfer() = default;
    // libcurl keeps raw pointers to this object and its error buffer, so it must not move; the map
    // holds it by unique_ptr, which keeps its address through a rehash.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The handle goes before the header list, because libcurl uses that list without copying
        // it. Loop must have taken the handle out of the multi handle by now.
        if (easy) curl_easy_cleanup(easy);
        if (requestHeaders) curl_slist_free_all(requestHeaders);
        if (file) std::fclose(file);
        if (sinkFd >= 0) ::close(sinkFd);
    }

    long ResponseCode() const {
        if (!easy) return fileCode;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // A snapshot of status, headers and length as known now. It reads the easy handle, so take it
    // before the transfer is forgotten. A network length of -1 means the size is unknown.
    TransferEvent Report(TransferEvent::Kind kind) const {
        TransferEvent event;
        event.id = id;
        event.kind = kind;
        event.statusLine = statusLine;
        event.headers = responseHeaders;
        event.responseCode = ResponseCode();
        if (!easy) {
            event.contentLength = fileLength;
        } else {
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            event.contentLength = length;
        }
        return event;
    }

    // Built only the first time: the body path calls this for every chunk.
    void SendHeadersOnce() {
        if (headersSent) return;
        headersSent = true;
        owner->Push(Report(TransferEvent::Kind::Headers));
    }

    // False once the sink cannot be written (sinkError says why).
    bool SendData(const char* data, std::size_t size) {
        if (sinkPath.empty()) {
            // Only this path raises queued, so a transfer with a sink stays at 0 and is not held.
            queued += size;
            owner->PushData(id, reinterpret_cast<const std::uint8_t*>(data), size);
            return true;
        }
        if (sinkFd < 0 && !sinkDiscards && !OpenSink()) return false;
        // Dropped bytes count as accepted, so the transfer runs on to its end and reports the HTTP
        // error, not a write error.
        if (sinkDiscards) return true;
        std::size_t done = 0;
        int failure = 0;
        while (done < size && failure == 0) {
            const ssize_t n = ::pwrite(sinkFd, data + done, size - done, static_cast<off_t>(sinkOffset));
            // An interrupted call wrote nothing and is tried again. A return of 0 is turned into
            // EIO below, since repeating it could loop for ever.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
            sinkOffset += static_cast<std::uint64_t>(n);
        }
        // Bytes that are in the file are told even when the rest failed.
        if (done > 0) owner->PushWritten(id, done);
        return failure == 0 || SinkFailed(failure);
    }

    // At the first body byte, when the answer's status is known.
    bool OpenSink() {
        // With sinkOffset 1000, a 206 answer is written from byte 1000, a 200 answer empties the
        // file and starts at 0, and a 416 answer is dropped without opening the file.
        const long code = ResponseCode();
        if (code >= 400) {
            sinkDiscards = true;
            return true;
        }
        sinkFd = ::open(sinkPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (sinkFd < 0) return SinkFailed(errno);
        // Not the asked range: the whole body, so the file starts again.
        if (code != 206 && sinkOffset > 0) {
            sinkOffset = 0;
            if (::ftruncate(sinkFd, 0) != 0) return SinkFailed(errno);
        }
        return true;
    }

    bool SinkFailed(int code) {
        sinkErrno = code;
        sinkError = "Cannot write file " + sinkPath + ": " + std::strerror(code);
        return false;
    }
};

// The thread's own state: the multi handle and the transfers in flight.
class NetworkThread::Loop {
public:
    explicit Loop(NetworkThread& owner) : m_owner(owner), m_multi(curl_multi_init()) {}
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    // Keeps libcurl's order of teardown: easy handles leave the multi handle, ~Transfer cleans
    // them up, and the multi handle goes last.
    ~Loop() {
        for (auto& [id, transfer] : m_transfers) {
            if (transfer->easy) curl_multi_remove_handle(m_multi, transfer->easy);
        }
        m_transfers.clear();
        curl_multi_cleanup(m_multi);
    }

    // Breaks the thread out of its wait; any thread may call it.
    void Wakeup() { curl_multi_wakeup(m_multi); }

    void Apply(Command& command) {
        switch (command.kind) {
            case Command::Kind::Start: Begin(command.id, std::move(command.job)); break;
            case Command::Kind::Cancel: Drop(command.id); break;
            case Command::Kind::Credit: Credit(command.id, command.bytes); break;
        }
    }

    // Moves the transfers on, then waits for the network or a wake-up.
    void Step() {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // The result is passed by value before End removes the handle, as removal makes
            // message invalid.
            FinishNetwork(*transfer, message->data.result);
        }
        // Commands are checked after perform and PumpFiles, which can mark transfers as held. A
        // credit queued just before such a mark sent no wake-up and would otherwise wait out the
        // poll.
        const bool busy = PumpFiles() || m_owner.HasCommands();
        // A wake-up sent before the poll begins makes it return at once, so a command queued after
        // the check above is not left waiting.
        curl_multi_poll(m_multi, nullptr, 0, busy ? 0 : 1000, nullptr);
    }

private:
    // The transfer enters the map first, because Fail and End report it and then erase it from
    // there. After the calls below, t may already be destroyed.
    void Begin(std::uint64_t id, TransferJob job) {
        auto transfer = std::make_unique<Transfer>();
        transfer->owner = &m_owner;
        transfer->loop = this;
        transfer->id = id;
        transfer->sinkPath = job.sinkPath;
        transfer->sinkOffset = job.sinkOffset;
        Transfer& t = *transfer;
        m_transfers.emplace(id, std::move(transfer));
        if (job.method != TransferJob::Method::ReadFile) {
            if (IsWebAddress(job.url)) {
                OpenNetwork(t, job);
            } else {
                Fail(t, RefusedAddress(job.url));
            }
        } else if (const auto path = LocalPath(job.url)) {
            OpenFile(t, *path, job);
        } else {
            Fail(t, "not a local file address: " + strutil::Quote(job.url));
        }
    }

    // Closes a transfer that finished or failed; a cancelled one goes straight to Forget and sends
    // no End. A sink error replaces the one passed in, as it names the file and the cause. The
    // reference is dead on return.
    void End(Transfer& transfer, TransferEvent event) {
        event.kind = TransferEvent::Kind::End;
        if (!transfer.sinkError.empty()) {
            event.error = transfer.sinkError;
            event.sinkErrno = transfer.sinkErrno;
        }
        m_owner.Push(std::move(event));
        Forget(transfer);
    }

    // Clears the hold first, or the owner's count would stay raised and later credits would wake
    // the thread for nothing. The handle must leave the multi handle before erase cleans it up.
    void Forget(Transfer& transfer) {
        SetHeld(transfer, false);
        if (transfer.easy) curl_multi_remove_handle(m_multi, transfer.easy);
        m_transfers.erase(transfer.id);
    }

    // A held transfer waits for the main thread to take its data; only then
    // does a credit need to wake the thread.
    void SetHeld(Transfer& transfer, bool held) {
        // Ignoring repeats keeps the count exact: PumpFiles marks a waiting file again on each
        // pass.
        if (transfer.paused == held) return;
        transfer.paused = held;
        m_owner.CountHeld(held ? 1 : -1);
    }

    // A non-zero code replaces the reported one, as with the 416 for a range past the end of a
    // file.
    void Fail(Transfer& transfer, std::string error, long code = 0) {
        TransferEvent event = transfer.Report(TransferEvent::Kind::End);
        event.error = std::move(error);
        if (code) event.responseCode = code;
        End(transfer, std::move(event));
    }

    void Drop(std::uint64_t id) {
        const auto it = m_transfers.find(id);
        // An unknown id is ignored, since the transfer may have ended before the cancel was
        // applied.
        if (it != m_transfers.end()) Forget(*it->second);
    }

    void Credit(std::uint64_t id, std::size_t bytes) {
        const auto it = m_transfers.find(id);
        if (it == m_transfers.end()) return;
        Transfer& transfer = *it->second;
        // The min keeps this unsigned count from wrapping below zero.
        transfer.queued -= std::min(bytes, transfer.queued);
        if (transfer.paused && transfer.queued < m_owner.Window()) {
            // The hold is cleared before the unpause, because OnBody may hold the transfer again
            // inside that call. In the other order the new hold would be wiped out, and later
            // credits would not resume the transfer. A local file needs no call; the next
            // PumpFiles reads it.
            SetHeld(transfer, false);
            // May deliver the held data at once, through OnBody.
            if (transfer.easy) curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
        }
    }

    // ---- local files

    void OpenFile(Transfer& transfer, const std::string& path, const TransferJob& job) {
        transfer.path = path;
        std::error_code ec;
        const bool regular = std::filesystem::is_regular_file(path, ec);
        const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
        if (!regular || ec) {
            const std::string reason = ec ? ec.message() : std::filesystem::exists(path) ? "Not a regular file" : "No such file";
            Fail(transfer, "Cannot read file \"" + path + "\": " + reason);
            return;
        }
        std::uint64_t first = 0;
        std::uint64_t end = size;
        long code = 200;
        if (const auto range = ParseRange(FindHeader(job.headers, "Range"))) {
            // A 500-byte file asked for "bytes=500-" ends with 416. An empty file passes this test
            // and answers 206 with no bytes.
            if (range->first >= size && size > 0) {
                Fail(transfer, "Range not satisfiable: \"" + path + "\" has " + std::to_string(size) + " bytes", 416);
                return;
            }
            first = std::min<std::uint64_t>(range->first, size);
            // The range's last byte is inclusive and end is not: "bytes=100-199" of a 1000-byte
            // file gives end 200 and 100 bytes to send. A last byte past the file is cut to its
            // size.
            if (range->last) end = std::min<std::uint64_t>(*range->last + 1, size);
            code = 206;
        }
        transfer.remaining = end - first;
        transfer.fileCode = code;
        transfer.fileLength = static_cast<std::int64_t>(transfer.remaining);
        transfer.responseHeaders = {{"Content-Length", std::to_string(transfer.remaining)}};
        transfer.file = std::fopen(path.c_str(), "rb");
        if (!transfer.file || fseeko(transfer.file, static_cast<off_t>(first), SEEK_SET) != 0) {
            Fail(transfer, "Cannot read file \"" + path + "\": " + std::strerror(errno));
            return;
        }
        // Body and End follow from PumpFiles, also for an empty file, whose first pass reads
        // nothing and finishes it.
        transfer.SendHeadersOnce();
    }

    // Reads one slice of each local file whose reader keeps up; true when
    // some file has more to read at once.
    bool PumpFiles() {
        bool ready = false;
        // Ids are collected first because finishing a file erases it from the map, which would
        // break the loop over it.
        std::vector<std::uint64_t> ids;
        for (const auto& [id, transfer] : m_transfers) {
            if (!transfer->file) continue;
            if (transfer->queued < m_owner.Window()) {
                ids.push_back(id);
            } else {
                SetHeld(*transfer, true);
            }
        }
        for (const std::uint64_t id : ids) {
            Transfer& transfer = *m_transfers.at(id);
            const auto slice = static_cast<std::size_t>(std::min<std::uint64_t>(kFileSlice, transfer.remaining));
            if (m_fileBuffer.size() < slice) m_fileBuffer.resize(slice);
            const std::size_t read = std::fread(m_fileBuffer.data(), 1, slice, transfer.file);
            const bool sent = read == 0 || transfer.SendData(m_fileBuffer.data(), read);
            // A 600 KiB file goes as 256, 256 and 88 KiB and ends when this reaches 0. A short
            // read before that means a read error or a file cut short after OpenFile measured it.
            transfer.remaining -= read;
            if (!sent || transfer.remaining == 0) {
                // After a failed sink write the empty error is filled in by End.
                FinishFile(transfer, {});
            } else if (read < slice) {
                FinishFile(transfer, "Cannot read file \"" + transfer.path + "\": " +
                                         (std::ferror(transfer.file) ? std::strerror(errno) : "the file ended early"));
            } else {
                // Belongs in this branch alone, because FinishFile destroys the transfer.
                ready = ready || transfer.queued < m_owner.Window();
            }
        }
        return ready;
    }

    void FinishFile(Transfer& transfer, std::string error) {
        TransferEvent event = transfer.Report(TransferEvent::Kind::End);
        event.error = std::move(error);
        End(transfer, std::move(event));
    }

    // ---- network

    static std::size_t OnHeader(char* buffer, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::string_view line = strutil::Trim(std::string_view(buffer, size * count));
        if (line.substr(0, 5) == "HTTP/") {
            // A new response (after a redirect or a 100 Continue) replaces the last one's headers.
            transfer.statusLine = std::string(line);
            transfer.responseHeaders.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            transfer.responseHeaders.emplace_back(std::string(strutil::Trim(line.substr(0, colon))),
                                                  std::string(strutil::Trim(line.substr(colon + 1))));
        }
        return size * count;
    }

    // Must not erase the transfer, as libcurl is still using its handle; FinishNetwork does that
    // later, from Step.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        // On a pause libcurl keeps this chunk and delivers it again after the unpause, so it must
        // not be queued or counted before this check.
        if (transfer.queued >= transfer.owner->Window()) {
            transfer.loop->SetHeld(transfer, true);
            return CURL_WRITEFUNC_PAUSE;
        }
        // Network headers are reported at the first body chunk, so an answer without a body
        // reports them with End alone.
        transfer.SendHeadersOnce();
        // A refusal makes libcurl end the transfer with a write error; End reports the sink's.
        return transfer.SendData(data, size * count) ? size * count : 0;
    }

    void OpenNetwork(Transfer& transfer, const TransferJob& job) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            Fail(transfer, "Cannot create a web transfer");
            return;
        }
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        // Signals act on the whole process, so libcurl must not use them for timeouts in a program
        // with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        // Fewer, larger reads from the socket: a fast local link is read by the
        // network thread alone, and each read is a system call.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Loop::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Loop::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        if (job.timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT, job.timeoutSeconds);
        if (job.method == TransferJob::Method::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        if (job.method == TransferJob::Method::Post) {
            // The size goes first because COPYPOSTFIELDS copies that many bytes; without it the
            // copy would stop at the first zero byte. A copy is needed because job is gone once
            // Begin returns.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, job.body.c_str());
        }
        // No "Expect: 100-continue" round trip before a form body.
        transfer.requestHeaders = curl_slist_append(nullptr, "Expect:");
        for (const auto& [name, value] : job.headers) {
            // A failed append returns null and leaves the old list intact; assigning that null
            // would lose the list.
            if (curl_slist* grown = curl_slist_append(transfer.requestHeaders, (name + ": " + value).c_str())) {
                transfer.requestHeaders = grown;
            }
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.requestHeaders);
        if (const CURLMcode added = curl_multi_add_handle(m_multi, easy); added != CURLM_OK) {
            // Nulling the handle keeps Forget from removing one that was not added and the
            // destructor from freeing it twice. Fail then reports code 0 and length -1.
            curl_easy_cleanup(std::exchange(transfer.easy, nullptr));
            Fail(transfer, curl_multi_strerror(added));
        }
    }

    void FinishNetwork(Transfer& transfer, CURLcode result) {
        TransferEvent event = transfer.Report(TransferEvent::Kind::End);
        // A redirect to another scheme: libcurl keeps its target as the effective URL.
        const char* target = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &target);
        if (result == CURLE_UNSUPPORTED_PROTOCOL && target && !IsWebAddress(target)) {
            event.error = RefusedAddress(target);
        } else if (result != CURLE_OK) {
            // The buffer holds the more detailed text but can be empty, and then the general text
            // for the code is used.
            event.error = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
        } else if (event.responseCode >= 400) {
            // libcurl counts an answer such as 404 as a success, so it becomes a failure here,
            // with "HTTP/1.1 404 Not Found" as its error.
            event.error = transfer.statusLine.empty() ? "HTTP " + std::to_string(event.responseCode) : transfer.statusLine;
        }
        End(transfer, std::move(event));
    }

    NetworkThread& m_owner;
    CURLM* m_multi;
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> m_transfers;
    std::vector<char> m_fileBuffer;  // one slice, reused by every local read
};

NetworkThread* NetworkThread::Instance() {
    // Tested before holder is touched, which may already be destroyed when this is called late in
    // the program's exit.
    if (g_bShutDown) return nullptr;
    static Holder holder;
    if (!holder.thread) {
        // make_unique could not reach the private constructor.
        holder.thread.reset(new NetworkThread);
        g_running = holder.thread.get();
    }
    return g_running;
}

NetworkThread* NetworkThread::IfRunning() { return g_running; }

// The order matters: libcurl's global setup comes before the multi handle, and m_loop must exist
// before the thread that uses it starts.
NetworkThread::NetworkThread() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_loop = std::make_unique<Loop>(*this);
    m_thread = std::thread([this] { Run(); });
}

// Joins before freeing Loop, which the thread uses until then, and frees Loop's handles before
// libcurl's global cleanup.
NetworkThread::~NetworkThread() {
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_loop->Wakeup();
    m_thread.join();
    m_loop.reset();
    curl_global_cleanup();
}

std::uint64_t NetworkThread::Start(TransferJob job) {
    Command command;
    command.kind = Command::Kind::Start;
    command.job = std::move(job);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        // Numbering and queueing under one lock keeps starts in id order. The first id is 1.
        id = command.id = ++m_nLastId;
        m_commands.push_back(std::move(command));
    }
    m_loop->Wakeup();
    return id;
}

// Shares the queue with Start, so it cannot overtake the start of its own transfer.
void NetworkThread::Cancel(std::uint64_t id) {
    Command command;
    command.kind = Command::Kind::Cancel;
    command.id = id;
    Post(std::move(command));
}

// At 60 frames a second the window is 3 GiB / 60, about 51 MiB; at 30 it would be about 102 MiB
// and is cut to 64 MiB. A zero or negative time gives the 4 MiB minimum.
std::size_t NetworkThread::WindowFor(double frameSeconds) {
    const double bytes = std::max(frameSeconds, 0.0) * kWindowBytesPerSecond;
    // Compared as doubles before the cast, because a very large value would not fit size_t.
    if (bytes >= static_cast<double>(kMaxQueuedBytes)) return kMaxQueuedBytes;
    return std::max(kMinQueuedBytes, static_cast<std::size_t>(bytes));
}

void NetworkThread::Credit(const std::vector<std::pair<std::uint64_t, std::size_t>>& delivered,
                           double frameSeconds) {
    // Set even when nothing was delivered. Relaxed order is enough, as no other data is published
    // through this number.
    m_nWindow.store(WindowFor(frameSeconds), std::memory_order_relaxed);
    if (delivered.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, bytes] : delivered) {
            Command command;
            command.kind = Command::Kind::Credit;
            command.id = id;
            command.bytes = bytes;
            m_commands.push_back(std::move(command));
        }
        // A running transfer takes its credits on the thread's next pass (it
        // looks for commands before it waits); waking it for every delivery
        // costs two system calls a frame.
        wake = m_nHeldTransfers > 0;
    }
    if (wake) m_loop->Wakeup();
}

std::vector<TransferEvent> NetworkThread::TakeEvents() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
}

void NetworkThread::Post(Command command) {
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_loop->Wakeup();
}

void NetworkThread::Push(TransferEvent event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

// Adds to the newest event if that is Data of the same transfer, so many small writes arrive as
// one count. Older events are left alone, which keeps the reports in order.
void NetworkThread::PushWritten(std::uint64_t id, std::size_t size) {
    std::lock_guard lock(m_mutex);
    if (m_events.empty() || m_events.back().id != id || m_events.back().kind != TransferEvent::Kind::Data) {
        TransferEvent& event = m_events.emplace_back();
        event.id = id;
        event.kind = TransferEvent::Kind::Data;
    }
    m_events.back().written += size;
}

// Copies the bytes, since libcurl and PumpFiles reuse their buffers once this returns.
void NetworkThread::PushData(std::uint64_t id, const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(m_mutex);
    // Chunks of one transfer that wait together travel as one, up to a size
    // that keeps each buffer's growth (and its spare capacity) small.
    if (m_events.empty() || m_events.back().id != id || m_events.back().kind != TransferEvent::Kind::Data ||
        m_events.back().data.size() >= kMaxMergedBytes) {
        TransferEvent& event = m_events.emplace_back();
        event.id = id;
        event.kind = TransferEvent::Kind::Data;
        // Room for the whole merge at once: growing by steps copied it again and again.
        event.data.reserve(kMaxMergedBytes + size);
    }
    auto& bytes = m_events.back().data;
    bytes.insert(bytes.end(), data, data + size);
}

bool NetworkThread::HasCommands() {
    std::lock_guard lock(m_mutex);
    return !m_commands.empty();
}

// Uses the mutex under which Credit queues its commands: either Credit sees the hold and wakes the
// thread, or the thread's later HasCommands sees the credit.
void NetworkThread::CountHeld(int change) {
    std::lock_guard lock(m_mutex);
    m_nHeldTransfers += change;
}

void NetworkThread::Run() {
    for (;;) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            // Commands still queued at shutdown are dropped.
            if (m_bStop) return;
            // The swap lets the lock go before Apply and Step, which take the same non-recursive
            // mutex through Push, CountHeld and HasCommands and would deadlock if it were still
            // held.
            commands.swap(m_commands);
        }
        for (Command& command : commands) m_loop->Apply(command);
        m_loop->Step();
    }
}

}  // namespace platform::detail

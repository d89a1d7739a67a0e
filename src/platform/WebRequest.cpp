/*
 * Hands a request to the network thread as a job and plays that thread's reports back on the main
 * thread, once a frame. Send copies the settings into the job and registers the transfer id; the
 * frame task finds the request by that id, and Deliver updates its answer, counts and body.
 * Success, failure and abort end in Finish, which unregisters the id, so late reports find no
 * request. Completion code may destroy the request, so callers touch no member after a call that
 * ended it.
 */
#include "platform/WebRequest.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "platform/Console.h"
#include "platform/Guard.h"
#include "platform/NetworkThread.h"
#include "platform/Player.h"
#include "platform/StringUtil.h"
#include "platform/Time.h"

namespace platform {
namespace {

using detail::NetworkThread;
using detail::TransferEvent;

std::string EncodeForm(const WebRequest::FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each field writes at least "=", so an empty body means the first field, even when its
        // name is empty. Fields a=1 and b=2 give "a=1&b=2".
        if (!body.empty()) body.push_back('&');
        body += strutil::EscapeForm(name);
        body.push_back('=');
        body += strutil::EscapeForm(value);
    }
    return body;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

// Hands what the network thread reported to the requests, each frame.
class WebRequest::Delivery {
public:
    static void Register(std::uint64_t id, WebRequest* request) {
        // The initialiser runs once, so the frame task is added with the first request and not
        // again for later ones.
        static const bool s_bTaskAdded = (Player::AddFrameTask(&Delivery::DeliverAll), true);
        (void)s_bTaskAdded;
        Requests()[id] = request;
    }
    static void Unregister(std::uint64_t id) { Requests().erase(id); }

private:
    // Running requests by transfer id; main thread only. It is never freed,
    // so a request that outlives the program's statics still unregisters safely.
    static std::unordered_map<std::uint64_t, WebRequest*>& Requests() {
        static auto* s_requests = new std::unordered_map<std::uint64_t, WebRequest*>;
        return *s_requests;
    }

    // The frame task. A request is looked up for every report, as delivering
    // one may end or destroy it (and reports of ended requests are dropped).
    static void DeliverAll() {
        NetworkThread* thread = NetworkThread::IfRunning();
        if (!thread) return;
        std::vector<std::pair<std::uint64_t, std::size_t>> delivered;
        for (TransferEvent& event : thread->TakeEvents()) {
            const auto it = Requests().find(event.id);
            if (it == Requests().end()) continue;
            // Noted before delivery, so the bytes count even when the request ends inside it.
            if (!event.data.empty()) delivered.emplace_back(event.id, event.data.size());
            WebRequest* request = it->second;
            Guard([&] { request->Deliver(event); });
        }
        // Data waits for the next frame: the window follows the frame time
        // the player is paced to.
        const int rate = Time::TargetFrameRate();
        // A target of 60 gives a frame time of about 0.0167 seconds; 0 or -1 gives 0.
        thread->Credit(delivered, rate > 0 ? 1.0 / rate : 0.0);
    }
};

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(Method::Get, std::move(url)));
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, const FormFields& fields) {
    std::unique_ptr<WebRequest> request(new WebRequest(Method::Post, std::move(url)));
    request->m_strBody = EncodeForm(fields);
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(Method::Head, std::move(url)));
}

std::unique_ptr<WebRequest> WebRequest::GetLocal(std::string path) {
    return std::unique_ptr<WebRequest>(new WebRequest(Method::GetLocal, std::move(path)));
}

WebRequest::WebRequest(Method method, std::string url)
    : m_method(method),
      m_strUrl(std::move(url)),
      m_nMaxBodyBytes(method == Method::GetLocal ? 0 : kDefaultMaxBodyBytes) {}

WebRequest::~WebRequest() {
    // The operation is shared and may outlive the request, so its pointer back is cleared before
    // completion code can run.
    if (m_operation) m_operation->m_request = nullptr;
    if (m_nTransferId) {
        Delivery::Unregister(m_nTransferId);
        if (NetworkThread* thread = NetworkThread::IfRunning()) thread->Cancel(m_nTransferId);
    }
    // A request still running must complete its operation, or whoever waits on it would never go
    // on. One that has finished is not completed twice.
    if (m_operation && !m_bDone) {
        m_bDone = true;
        m_strError = "Request aborted";
        m_operation->Finish();
    }
}

void WebRequest::RequireUnsent(const char* call) const {
    // The operation is set by Send and kept after the end, so a finished request can be neither
    // changed nor sent again.
    if (m_operation) throw std::logic_error(std::string("WebRequest::") + call + ": the request was sent already");
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    RequireUnsent("SetRequestHeader");
    // A line break would start another header line, and a colon would end the name early. An empty
    // value is accepted.
    if (name.empty() || HasLineBreak(name) || name.find(':') != std::string::npos || HasLineBreak(value)) {
        throw std::invalid_argument("WebRequest::SetRequestHeader: invalid header \"" + name + "\"");
    }
    if (auto* existing = detail::FindHeader(m_requestHeaders, name)) {
        *existing = value;
    } else {
        m_requestHeaders.emplace_back(name, value);
    }
}

void WebRequest::SetReceiveHandler(ReceiveHandler handler) {
    RequireUnsent("SetReceiveHandler");
    m_receiveHandler = std::move(handler);
}

void WebRequest::SetFileSink(std::string path, std::uint64_t offset, WrittenHandler handler) {
    RequireUnsent("SetFileSink");
    // A path that is not empty is what makes Deliver treat body reports as written counts.
    m_strSinkPath = std::move(path);
    m_nSinkOffset = offset;
    m_writtenHandler = std::move(handler);
}

void WebRequest::SetTimeout(int seconds) {
    RequireUnsent("SetTimeout");
    m_nTimeout = std::max(seconds, 0);
}

void WebRequest::SetMaxBodyBytes(std::uint64_t bytes) {
    RequireUnsent("SetMaxBodyBytes");
    m_nMaxBodyBytes = bytes;
}

std::shared_ptr<WebRequestOperation> WebRequest::Send() {
    RequireUnsent("Send");
    m_operation.reset(new WebRequestOperation(this));
    // A local copy, because Finish below may run completion code that destroys this request before
    // the operation is returned.
    const std::shared_ptr<WebRequestOperation> operation = m_operation;
    NetworkThread* thread = NetworkThread::Instance();
    if (!thread) {
        // Without a network thread the request ends inside Send, and the caller gets an operation
        // that is already complete.
        m_strError = "The network is shut down";
        Finish();
        return operation;
    }
    detail::TransferJob job;
    switch (m_method) {
        case Method::Get: job.method = detail::TransferJob::Method::Get; break;
        case Method::Post: job.method = detail::TransferJob::Method::Post; break;
        case Method::Head: job.method = detail::TransferJob::Method::Head; break;
        case Method::GetLocal: job.method = detail::TransferJob::Method::ReadFile; break;
    }
    job.url = m_strUrl;
    job.headers = m_requestHeaders;
    job.body = m_strBody;
    job.timeoutSeconds = m_nTimeout;
    job.sinkPath = m_strSinkPath;
    job.sinkOffset = m_nSinkOffset;
    m_nTransferId = thread->Start(std::move(job));
    // Registering after Start misses nothing: reports are taken only by the frame task, on this
    // same thread.
    Delivery::Register(m_nTransferId, this);
    return operation;
}

void WebRequest::Abort() {
    // The id is set only while a transfer runs, so this does nothing before Send or after the end.
    if (m_nTransferId) Fail("Request aborted");
}

float WebRequest::DownloadProgress() const {
    if (m_bDone && m_strError.empty()) return 1.f;
    // An unknown length is -1 and an empty body 0; neither can divide. Otherwise 512 of 2048 bytes
    // gives 0.25, capped at 1 if more arrives than was announced.
    if (m_nContentLength <= 0) return 0.f;
    return std::min(1.f, static_cast<float>(static_cast<double>(m_nDownloadedBytes) / static_cast<double>(m_nContentLength)));
}

std::string WebRequest::ResponseHeader(std::string_view name) const {
    const std::string* value = detail::FindHeader(m_responseHeaders, name);
    return value ? *value : std::string();
}

void WebRequest::Deliver(TransferEvent& event) {
    switch (event.kind) {
        case TransferEvent::Kind::Headers:
            TakeAnswer(event);
            // An announced length over the limit ends the request before its body.
            if (m_method != Method::Head && m_nContentLength > 0) {
                // HEAD is left out because its answer announces the length of a body that is not
                // sent.
                OverLimit(static_cast<std::uint64_t>(m_nContentLength));
            }
            break;
        case TransferEvent::Kind::Data:
            if (m_strSinkPath.empty()) {
                Receive(event.data);
            } else {
                ReceiveWritten(event.written);
            }
            break;
        case TransferEvent::Kind::End:
            // Overwrites what the Headers report set, so the End report must carry the code,
            // length and headers as well.
            TakeAnswer(event);
            m_strError = std::move(event.error);
            m_nSinkErrno = event.sinkErrno;
            // Comes last, as completion code reads the error and errno set above.
            Finish();
            break;
    }
}

void WebRequest::TakeAnswer(TransferEvent& event) {
    m_nResponseCode = event.responseCode;
    m_nContentLength = event.contentLength;
    m_responseHeaders = std::move(event.headers);
}

void WebRequest::Receive(const std::vector<std::uint8_t>& data) {
    m_nDownloadedBytes += data.size();
    if (!m_receiveHandler) {
        // Checked before appending, so the kept body never passes the limit. With 4194304 allowed
        // and 4194300 held, 10 more bytes fail, while 4 more fit exactly.
        if (OverLimit(m_arrData.size() + data.size())) return;
        m_arrData.insert(m_arrData.end(), data.begin(), data.end());
    } else if (m_nResponseCode < 400 && !Handled([&] { return m_receiveHandler(data.data(), data.size()); })) {
        return;
    }
    // Reached for error answers too: their bytes are kept from the handler but still count as
    // downloaded.
    m_operation->Report(DownloadProgress());
}

void WebRequest::ReceiveWritten(std::size_t count) {
    m_nDownloadedBytes += count;
    if (m_writtenHandler && !Handled([&] { return m_writtenHandler(count); })) return;
    m_operation->Report(DownloadProgress());
}

// Turns a refusal or a standard exception into a failed request. After false the caller must
// return at once, as the request may already be destroyed.
bool WebRequest::Handled(const std::function<bool()>& call) {
    bool accepted = false;
    try {
        accepted = call();
    } catch (const std::exception& e) {
        Console::LogException(e);
        Fail(std::string("Receive handler failed: ") + e.what());
        return false;
    }
    if (m_bDone) return false;  // the handler aborted its request
    if (!accepted) Fail("Receive handler refused the data");
    return accepted;
}

bool WebRequest::OverLimit(std::uint64_t bytes) {
    if (m_receiveHandler || !m_strSinkPath.empty() || m_nMaxBodyBytes == 0 || bytes <= m_nMaxBodyBytes) return false;
    Fail("Body too large: more than " + std::to_string(m_nMaxBodyBytes) + " bytes");
    return true;
}

void WebRequest::Fail(std::string error) {
    // The first ending wins: an error set by an earlier abort is not replaced.
    if (m_bDone) return;
    // Cancelling must come before Finish, which sets the id to 0.
    if (m_nTransferId) {
        if (NetworkThread* thread = NetworkThread::IfRunning()) thread->Cancel(m_nTransferId);
    }
    m_strError = std::move(error);
    Finish();
}

void WebRequest::Finish() {
    // Set before the operation completes, so completion code sees a finished request and a
    // destructor run from there does not complete it again.
    m_bDone = true;
    // Zeroing the id also keeps that destructor from cancelling a transfer that has ended.
    if (m_nTransferId) Delivery::Unregister(std::exchange(m_nTransferId, 0));
    // Holds the operation alive through its own completion, even if the request and its reference
    // go away meanwhile.
    const std::shared_ptr<WebRequestOperation> operation = m_operation;
    operation->Finish();
}

}  // namespace platform

#pragma once
// WebRequest: the engine's web request (GET, form POST, HEAD) over HTTP or
// HTTPS, and the read of a file the build itself placed (GetLocal). Transfers
// run on the network thread; everything they report reaches the request on
// the main thread inside Player::RunFrame, so a routine polls it each frame
// or yields the operation Send returns. The main thread never waits for the
// network. All calls are for the main thread.
//
//   auto request = platform::WebRequest::Get(url);
//   co_yield request->Send();
//   if (!request->Error().empty()) ...   // failed: network, file or HTTP status
//   use(request->Text());

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Coroutine.h"

namespace platform {

namespace detail {
struct TransferEvent;
}
class WebRequest;

// The pending operation of a sent request: done, and progress 1, when the
// request has ended in any way (success, error, abort, destruction).
class WebRequestOperation final : public AsyncOperation {
public:
    // The request; null once it was destroyed.
    WebRequest* GetWebRequest() const { return m_request; }

private:
    friend class WebRequest;
    explicit WebRequestOperation(WebRequest* request) : m_request(request) {}
    void Report(float progress) { SetProgress(progress); }
    void Finish() { Complete(); }

    WebRequest* m_request;
};

class WebRequest {
public:
    // Field names and values in the order they are sent.
    using FormFields = std::vector<std::pair<std::string, std::string>>;
    // Takes each body chunk in arrival order, on the main thread; false
    // aborts the transfer with an error. It must not destroy its request.
    using ReceiveHandler = std::function<bool(const std::uint8_t* data, std::size_t size)>;
    // Told, in order on the main thread, how many body bytes went into the
    // file sink since the last call; false aborts the transfer with an error.
    // It must not destroy its request.
    using WrittenHandler = std::function<bool(std::size_t count)>;

    // Remote requests. `url` must begin with http:// or https:// (any letter
    // case), and so must every redirect it follows. Any other address, a
    // local path or file:// included, ends the request without sending
    // anything, with the error "refused address: only http and https are
    // allowed: URL".
    static std::unique_ptr<WebRequest> Get(std::string url);
    // Sends the fields form-url-encoded (application/x-www-form-urlencoded).
    static std::unique_ptr<WebRequest> Post(std::string url, const FormFields& fields);
    static std::unique_ptr<WebRequest> Head(std::string url);
    // Reads a file the build itself placed (the streaming-assets folder),
    // named by a path or a file:// URL; never an address from outside input.
    // Any other address ends with "not a local file address: URL".
    static std::unique_ptr<WebRequest> GetLocal(std::string path);

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // A running request is aborted first (see Abort); nothing it reports
    // afterwards reaches anyone.
    ~WebRequest();

    const std::string& Url() const { return m_strUrl; }

    // Before Send. A header set twice is sent with the last value; names and
    // values holding line breaks, and names holding ":", are refused
    // (std::invalid_argument). A local read honours "Range" ("bytes=N-" or
    // "bytes=N-M") and ignores the others.
    void SetRequestHeader(const std::string& name, const std::string& value);
    // Before Send: the body goes to `handler` instead of Data(). The body of
    // an HTTP error answer (status 400 or above) is never passed to it, so a
    // stream to disk cannot take in an error page.
    void SetReceiveHandler(ReceiveHandler handler);
    // Before Send: the body goes to the file at `path`, written by the
    // network thread as it arrives, without waiting for a frame, so a large
    // download keeps its pace whatever the frame rate. The file is created
    // if absent and never truncated for a 206 answer, which goes in at
    // `offset`; any other answer (a server that ignores the range, or an
    // If-Range that failed) empties the file and goes in from byte 0: the
    // code is known from ResponseCode() at the first `handler` call. The
    // body of an HTTP error answer is not written. `handler` takes the counts
    // of bytes written; headers, counts and the end reach the request in
    // RunFrame, in order, as for any request. A failed write ends the
    // request with "Cannot write file PATH: REASON" (see SinkErrno).
    void SetFileSink(std::string path, std::uint64_t offset, WrittenHandler handler);
    // Before Send: the whole network transfer must end within `seconds`
    // (0: no limit). Local reads have no limit.
    void SetTimeout(int seconds);
    int Timeout() const { return m_nTimeout; }
    // Before Send: a body kept in memory (no receive handler) that would pass
    // `bytes` ends the request with "Body too large: more than N bytes", as
    // soon as the announced length or the bytes received say so (0: no
    // limit). A network request keeps at most kDefaultMaxBodyBytes unless
    // told otherwise; a local read of the build's own files has no limit.
    void SetMaxBodyBytes(std::uint64_t bytes);
    std::uint64_t MaxBodyBytes() const { return m_nMaxBodyBytes; }

    static constexpr std::uint64_t kDefaultMaxBodyBytes = 4u << 20;

    // Starts the transfer once; a second call throws std::logic_error.
    std::shared_ptr<WebRequestOperation> Send();
    // Ends a running request at once with the error "Request aborted"; its
    // operation completes inside this call. Does nothing otherwise.
    void Abort();

    bool IsDone() const { return m_bDone; }
    // Empty on success. Otherwise the refused address (see Get and
    // GetLocal), the network error text, the file error text, "Request
    // aborted", the receive handler's refusal, the size limit's text (see
    // SetMaxBodyBytes), or for an HTTP status of 400 or above the status
    // line ("HTTP/1.1 404 Not Found").
    const std::string& Error() const { return m_strError; }
    // HTTP status of the final answer (after redirects); 0 before it arrives
    // or when none came. Local reads answer 200, or 206 when a range was
    // asked for.
    long ResponseCode() const { return m_nResponseCode; }
    // Body bytes received / ContentLength, from 0 to 1; 0 while the length
    // is unknown, 1 once the request has ended without an error.
    float DownloadProgress() const;
    // Body bytes received so far, whether kept or passed to the handler.
    std::uint64_t DownloadedBytes() const { return m_nDownloadedBytes; }
    // Body length from the answer's headers (of the range, for a range);
    // -1 while unknown or when the answer has none.
    std::int64_t ContentLength() const { return m_nContentLength; }
    // The system's error number (ENOSPC, ...) when writing the file sink
    // failed; 0 otherwise.
    int SinkErrno() const { return m_nSinkErrno; }
    // Value of an answer header, any letter case; empty when absent. Local
    // reads answer "Content-Length".
    std::string ResponseHeader(std::string_view name) const;

    // The body received so far, unless a receive handler takes it.
    const std::vector<std::uint8_t>& Data() const { return m_arrData; }
    std::string Text() const { return std::string(m_arrData.begin(), m_arrData.end()); }

private:
    enum class Method { Get, Post, Head, GetLocal };
    class Delivery;

    WebRequest(Method method, std::string url);
    void RequireUnsent(const char* call) const;
    void Deliver(detail::TransferEvent& event);
    // Status, length and headers of the answer.
    void TakeAnswer(detail::TransferEvent& event);
    void Receive(const std::vector<std::uint8_t>& data);
    void ReceiveWritten(std::size_t count);
    // Hands the body on to a handler; false when the request ended meanwhile.
    bool Handled(const std::function<bool()>& call);
    // True (and the request failed) when `bytes` held in memory pass the limit.
    bool OverLimit(std::uint64_t bytes);
    // Ends the request with `error`, cancelling its transfer.
    void Fail(std::string error);
    // Marks the request done and completes its operation; the request may be
    // gone when this returns (a completion handler may destroy it).
    void Finish();

    Method m_method;
    std::string m_strUrl;
    std::string m_strBody;
    std::vector<std::pair<std::string, std::string>> m_requestHeaders;
    ReceiveHandler m_receiveHandler;
    WrittenHandler m_writtenHandler;  // set with the sink
    std::string m_strSinkPath;
    std::uint64_t m_nSinkOffset = 0;
    int m_nTimeout = 0;
    std::uint64_t m_nMaxBodyBytes;

    std::shared_ptr<WebRequestOperation> m_operation;
    std::uint64_t m_nTransferId = 0;  // 0: not running
    bool m_bDone = false;
    std::string m_strError;
    long m_nResponseCode = 0;
    std::int64_t m_nContentLength = -1;
    int m_nSinkErrno = 0;
    std::uint64_t m_nDownloadedBytes = 0;
    std::vector<std::pair<std::string, std::string>> m_responseHeaders;
    std::vector<std::uint8_t> m_arrData;
};

}  // namespace platform

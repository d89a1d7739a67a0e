#pragma once
// NetworkThread: the one background thread that runs every web transfer (a
// curl multi handle) and local file read. The main thread hands transfers
// over through a locked queue and takes back, in arrival order, the headers,
// body chunks and endings of each transfer. Used by WebRequest only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform::detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of header `name` in any letter case; null when absent.
const std::string* FindHeader(const HeaderList& headers, std::string_view name);
std::string* FindHeader(HeaderList& headers, std::string_view name);

// What to fetch. ReadFile reads the local file that `url` names (a path or
// file://); the others are network transfers over http or https only, and
// refuse any other address before anything is sent.
struct TransferJob {
    enum class Method { Get, Post, Head, ReadFile };
    Method method = Method::Get;
    std::string url;
    HeaderList headers;
    std::string body;         // Post: the encoded form
    long timeoutSeconds = 0;  // 0: none; network transfers only
    // Non-empty: the body is written to this file on the thread as it
    // arrives, instead of being reported. A 206 answer goes in at
    // sinkOffset; any other answer empties the file and goes in from byte 0.
    // An error answer (400 or above) is not written.
    std::string sinkPath;
    std::uint64_t sinkOffset = 0;
};

// One report of a transfer, delivered in the order it happened. Headers
// always come before the first Data of a transfer, and End comes last.
struct TransferEvent {
    enum class Kind { Headers, Data, End };
    std::uint64_t id = 0;
    Kind kind = Kind::Data;
    // Headers and End: the final response's status and headers.
    long responseCode = 0;
    std::string statusLine;  // "HTTP/1.1 404 Not Found", empty for local files
    std::int64_t contentLength = -1;
    HeaderList headers;
    std::vector<std::uint8_t> data;  // Data
    std::size_t written = 0;         // Data of a transfer with a sink: bytes written to it since the last report
    std::string error;               // End: why the transfer failed; empty otherwise
    int sinkErrno = 0;               // End: the system's error number when writing the sink failed
};

class NetworkThread {
public:
    // Body bytes of one transfer that may wait for the main thread before the
    // transfer pauses (its window; a transfer with a sink writes its body as
    // it comes and is never held); it resumes once they are delivered
    // (Credit). The main thread takes them once a frame, so the window holds
    // what a fast local link brings in one frame: kWindowBytesPerSecond times
    // the frame time, within a fixed minimum and maximum. A player paced at 30
    // frames a second then keeps the pace of an uncapped one, and what waits
    // in memory never passes kMaxQueuedBytes per transfer, whatever its size.
    static constexpr std::size_t kMinQueuedBytes = 4u << 20;
    static constexpr std::size_t kMaxQueuedBytes = 64u << 20;
    static constexpr double kWindowBytesPerSecond = 3.0 * (1u << 30);
    // The window for frames `frameSeconds` apart (0: uncapped frames).
    static std::size_t WindowFor(double frameSeconds);

    // The running thread, started on first use; null once it was shut down at exit.
    static NetworkThread* Instance();
    // The thread if it has been started and not yet shut down.
    static NetworkThread* IfRunning();

    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;
    // Cancels what is in flight and joins the thread.
    ~NetworkThread();

    // Queues a transfer and returns its id; never blocks on the network.
    std::uint64_t Start(TransferJob job);
    // Drops a transfer; its reports not yet taken are dropped by the caller.
    void Cancel(std::uint64_t id);
    // Tells the thread that `bytes` of each transfer's body were delivered,
    // and the time between two deliveries (the frame time, 0 when uncapped),
    // which sets the window from now on.
    void Credit(const std::vector<std::pair<std::uint64_t, std::size_t>>& delivered, double frameSeconds);
    // Everything reported since the last call, oldest first.
    std::vector<TransferEvent> TakeEvents();

private:
    struct Command;
    struct Transfer;
    class Loop;

    NetworkThread();
    void Post(Command command);
    void Push(TransferEvent event);
    void PushData(std::uint64_t id, const std::uint8_t* data, std::size_t size);
    void PushWritten(std::uint64_t id, std::size_t size);
    bool HasCommands();
    std::size_t Window() const { return m_nWindow.load(std::memory_order_relaxed); }
    // Transfers paused until the main thread takes their data (+1 / -1).
    void CountHeld(int change);
    void Run();

    std::unique_ptr<Loop> m_loop;  // lives on the thread; the multi handle inside is made before it starts
    std::mutex m_mutex;
    std::vector<Command> m_commands;
    std::vector<TransferEvent> m_events;
    std::uint64_t m_nLastId = 0;
    int m_nHeldTransfers = 0;
    std::atomic<std::size_t> m_nWindow{kMinQueuedBytes};
    bool m_bStop = false;
    std::thread m_thread;
};

}  // namespace platform::detail

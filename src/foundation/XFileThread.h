#pragma once
// XFileThread: the one worker thread that appends queued log records to the
// daily log file, fed by a bounded queue of 1024 records that producers offer
// to without waiting (a full queue drops the record and counts it).
//
// The worker starts with the first record. At process exit the channel is
// shut down: whatever is still queued is written and the worker is joined;
// records logged after that are written at once, before the call returns.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "foundation/ThreadQueue.h"

class XFileThread {
public:
    static constexpr std::size_t kCapacity = 1024;

    // The single instance, created by the first record; it reads the log
    // folder (AppPath::LogPath) once, on the creating thread.
    static XFileThread& Inst();

    // Starts the worker unless one exists.
    void Begin();
    // Stops the worker promptly (cooperatively, within a fraction of a
    // second) and forgets it; GetUpdateState() stays true, so later records
    // only fill the queue.
    void End();
    // The worker's loop: writes records in queue order while running. The
    // pause flag is read between records, so a worker already waiting for
    // a record still writes the next one.
    void Update();
    // Offers one record without waiting; starts the worker if needed.
    void Push(const std::string& szLog);
    void Stop();    // pause: records stay queued (up to the capacity)
    void Resume();
    bool GetUpdateState() const { return m_bUpdate.load(); }

    // Waits until every record queued before the call has been written.
    // False at once when no worker runs; while paused it waits for Resume().
    bool Flush();
    // Writes what is still queued (also while paused or after End), joins the
    // worker and resets the pause flag. The next record starts a new worker,
    // which reads the log folder afresh. Runs by itself at process exit.
    static void Shutdown();

    std::uint64_t DroppedCount() const { return m_nDropped.load(); }  // records lost to a full queue
    std::uint64_t WrittenCount() const { return m_nWritten.load(); }
    bool IsWaiting() const { return m_bWaiting.load(); }              // the worker waits for a record

    XFileThread(const XFileThread&) = delete;
    XFileThread& operator=(const XFileThread&) = delete;

private:
    enum class ItemKind { Record, Flush, Wake };
    struct Item {
        ItemKind kind = ItemKind::Record;
        std::string szLog;
        std::uint64_t nTicket = 0;  // of a Flush
    };

    XFileThread();
    static void OnExit();

    void StartWorkerLocked();
    void StopWorker(bool bWake);
    void Close(bool bForExit);
    std::optional<Item> WaitForItem();
    void Handle(Item& item);
    void Write(const std::string& folder, const std::string& szLog);

    ThreadQueue<Item> m_vData{kCapacity};
    std::atomic<bool> m_bUpdate{false};
    std::atomic<bool> m_bStop{false};

    std::mutex m_mtxWorker;  // the thread handle and the log folder
    std::thread work;
    std::string m_strLogFolder;
    bool m_bFolderStale = false;
    std::atomic<bool> m_bEndNow{false};
    std::atomic<bool> m_bWaiting{false};

    // Shared by producers, exclusive while a shutdown takes what is queued.
    std::shared_mutex m_mtxState;
    bool m_bClosed = false;
    std::mutex m_mtxClose;

    std::mutex m_mtxFlush;
    std::condition_variable m_cvFlush;
    bool m_bRunning = false;
    std::uint64_t m_nFlushTicket = 0;
    std::uint64_t m_nFlushed = 0;

    std::atomic<std::uint64_t> m_nDropped{0};
    std::atomic<std::uint64_t> m_nWritten{0};
};

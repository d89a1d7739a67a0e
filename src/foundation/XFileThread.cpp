#include "foundation/XFileThread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <vector>

#include "foundation/LogRecord.h"
#include "platform/Console.h"
#include "foundation/AppPath.h"

namespace {

// How often a waiting worker looks whether End() wants it gone.
constexpr int kEndPollMS = 50;

std::atomic<XFileThread*> s_pInst{nullptr};

}  // namespace

// Never destroyed: records logged from other static destructors after the
// exit shutdown still find the instance (and are written synchronously).
XFileThread& XFileThread::Inst() {
    static XFileThread* const inst = [] {
        // Created before the exit handler is registered, so it outlives it:
        // a failed write at exit still reaches a live console event.
        platform::Console::LogMessageReceived();
        auto* created = new XFileThread();
        s_pInst.store(created);
        std::atexit(&XFileThread::OnExit);
        return created;
    }();
    return *inst;
}

XFileThread::XFileThread() : m_strLogFolder(AppPath::LogPath()) {}

void XFileThread::OnExit() { Inst().Close(true); }

void XFileThread::Shutdown() {
    if (XFileThread* inst = s_pInst.load()) inst->Close(false);
}

void XFileThread::Begin() {
    std::lock_guard worker(m_mtxWorker);
    StartWorkerLocked();
}

void XFileThread::StartWorkerLocked() {
    if (work.joinable()) return;
    if (m_bFolderStale) {
        m_strLogFolder = AppPath::LogPath();
        m_bFolderStale = false;
    }
    m_bEndNow = false;
    {
        std::lock_guard flush(m_mtxFlush);
        m_bRunning = true;
    }
    m_bUpdate = true;
    work = std::thread(&XFileThread::Update, this);
}

void XFileThread::End() { StopWorker(false); }

// Joins the worker; from the worker itself (a console hook calling End) it
// can only be let go.
void XFileThread::StopWorker(bool bWake) {
    std::lock_guard worker(m_mtxWorker);
    if (!work.joinable()) return;
    m_bEndNow = true;
    if (bWake) m_vData.Push(Item{ItemKind::Wake, {}, 0}, 0);
    if (work.get_id() == std::this_thread::get_id()) {
        work.detach();
    } else {
        work.join();
    }
}

void XFileThread::Update() {
    while (m_bUpdate && !m_bEndNow) {
        if (m_bStop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::optional<Item> item = WaitForItem();
        if (!item) break;
        Handle(*item);
    }
    {
        std::lock_guard flush(m_mtxFlush);
        m_bRunning = false;
    }
    m_cvFlush.notify_all();
}

// Waits without limit as far as the pause flag is concerned; only End()
// interrupts the wait.
std::optional<XFileThread::Item> XFileThread::WaitForItem() {
    m_bWaiting = true;
    std::optional<Item> item;
    while (!(item = m_vData.Pop(kEndPollMS)) && !m_bEndNow) {
    }
    m_bWaiting = false;
    return item;
}

void XFileThread::Handle(Item& item) {
    switch (item.kind) {
        case ItemKind::Record:
            Write(m_strLogFolder, item.szLog);
            break;
        case ItemKind::Flush: {
            {
                std::lock_guard flush(m_mtxFlush);
                m_nFlushed = std::max(m_nFlushed, item.nTicket);
            }
            m_cvFlush.notify_all();
            break;
        }
        case ItemKind::Wake:
            break;
    }
}

// A record that cannot be written costs that record only.
void XFileThread::Write(const std::string& folder, const std::string& szLog) {
    try {
        LogRecord::WriteDaily(folder, szLog);
        m_nWritten.fetch_add(1);
    } catch (const std::exception&) {
        platform::Console::LogWarning("Log Write failed");
    }
}

void XFileThread::Push(const std::string& szLog) {
    std::shared_lock state(m_mtxState);
    if (m_bClosed) {
        state.unlock();
        Write(m_strLogFolder, szLog);
        return;
    }
    if (!m_bUpdate) Begin();
    if (!m_vData.Push(Item{ItemKind::Record, szLog}, 0)) m_nDropped.fetch_add(1, std::memory_order_relaxed);
}

void XFileThread::Stop() { m_bStop = true; }
void XFileThread::Resume() { m_bStop = false; }

bool XFileThread::Flush() {
    std::uint64_t ticket = 0;
    {
        std::lock_guard flush(m_mtxFlush);
        if (!m_bRunning) return false;
        ticket = ++m_nFlushTicket;
    }
    const auto stopped = [this] {
        std::lock_guard flush(m_mtxFlush);
        return !m_bRunning;
    };
    while (!m_vData.Push(Item{ItemKind::Flush, {}, ticket}, kEndPollMS)) {
        if (stopped()) return false;
    }
    std::unique_lock flush(m_mtxFlush);
    m_cvFlush.wait(flush, [&] { return m_nFlushed >= ticket || !m_bRunning; });
    return m_nFlushed >= ticket;
}

// The worker goes first, so what it had taken is written before the rest;
// what is left is taken under the exclusive lock (no producer can slip a
// record in behind the drain) and written after it is released.
void XFileThread::Close(bool bForExit) {
    std::lock_guard serial(m_mtxClose);
    StopWorker(true);
    std::vector<std::string> rest;
    std::string folder;
    {
        std::unique_lock state(m_mtxState);
        std::lock_guard worker(m_mtxWorker);
        while (std::optional<Item> item = m_vData.Pop(0)) {
            if (item->kind == ItemKind::Record) rest.push_back(std::move(item->szLog));
        }
        folder = m_strLogFolder;
        m_bUpdate = false;
        m_bStop = false;
        if (bForExit) {
            m_bClosed = true;
        } else {
            m_bFolderStale = true;
        }
    }
    for (const std::string& szLog : rest) Write(folder, szLog);
}

/*
 * Runs jobs on a few threads and hands their completions back to the main thread in a fixed order.
 * Submit files a job in m_pending and m_ordered, and in m_waiting if it has work; Run takes it
 * from m_waiting, works without the lock and marks it finished; Deliver removes it from the other
 * two maps and calls its done. One mutex guards the maps and the finished flags.
 */
#include "platform/AssetWorkers.h"

#include <algorithm>
#include <limits>

#include "platform/Guard.h"
#include "platform/Player.h"
#include "platform/Time.h"

namespace platform::detail {
namespace {

AssetWorkers* g_running = nullptr;
bool g_bShutDown = false;

// Joins the threads when the program exits.
struct Holder {
    std::unique_ptr<AssetWorkers> pool;
    ~Holder() {
        // Cleared before the pool goes, so that the frame task finds null instead of a dying pool.
        g_running = nullptr;
        g_bShutDown = true;
        pool.reset();
    }
};

}  // namespace

AssetWorkers* AssetWorkers::Instance() {
    static Holder holder;
    if (!holder.pool && !g_bShutDown) {
        holder.pool.reset(new AssetWorkers);
        g_running = holder.pool.get();
        static const bool s_bTaskAdded = (Player::AddFrameTask([] {
                                              if (g_running) g_running->Deliver();
                                          }),
                                          true);
        (void)s_bTaskAdded;
    }
    return g_running;
}

AssetWorkers::AssetWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when the count is unknown, which gives 2 threads; 16 cores
    // give 4.
    const unsigned count = std::clamp(cores, 2u, 4u);
    for (unsigned i = 0; i < count; ++i) m_threads.emplace_back([this] { Run(); });
}

AssetWorkers::~AssetWorkers() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that a worker about to sleep cannot miss it. The lock is released
        // before the joins, since workers need it to leave.
        m_bStop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

bool AssetWorkers::Submit(int priority, Work work, Done done, std::uint64_t& id) {
    auto job = std::make_shared<Job>();
    job->frame = Time::FrameCount();
    job->priority = priority;
    job->work = std::move(work);
    job->done = std::move(done);
    {
        std::lock_guard lock(m_mutex);
        // m_pending also holds running jobs and finished ones not yet delivered, so those take up
        // capacity too.
        if (job->work && m_pending.size() >= kCapacity) return false;
        job->id = id = ++m_nLastId;
        m_pending.emplace(job->id, job);
        m_ordered.emplace(OrderOf(*job), job);
        if (job->work) {
            m_waiting.emplace(Rank{-priority, job->id}, std::move(job));
        } else {
            job->finished = true;
        }
    }
    m_wake.notify_one();
    return true;
}

void AssetWorkers::SetPriority(std::uint64_t id, int priority) {
    std::lock_guard lock(m_mutex);
    const auto pending = m_pending.find(id);
    if (pending == m_pending.end()) return;
    const std::shared_ptr<Job> job = pending->second;
    // Both old keys are built from the old priority, so they must be used before it changes.
    const auto waiting = m_waiting.find(Rank{-job->priority, id});
    m_ordered.erase(OrderOf(*job));
    job->priority = priority;
    m_ordered.emplace(OrderOf(*job), job);
    if (waiting == m_waiting.end()) return;  // taken already: only its completion moves
    m_waiting.erase(waiting);
    m_waiting.emplace(Rank{-priority, id}, job);
}

void AssetWorkers::Deliver() {
    const int frame = Time::FrameCount();
    std::vector<std::shared_ptr<Job>> ready;
    {
        std::lock_guard lock(m_mutex);
        // Each earlier frame's jobs in their completion order, up to the
        // first one not yet finished, which holds back those after it.
        auto it = m_ordered.begin();
        while (it != m_ordered.end() && std::get<0>(it->first) < frame) {
            if (!it->second->finished) {
                // Jumps to the smallest possible key of the next frame. If the second of three
                // jobs is unfinished, the first is delivered and the third waits, while later
                // frames still get their turn.
                it = m_ordered.lower_bound(Order{std::get<0>(it->first) + 1, std::numeric_limits<int>::min(), 0});
                continue;
            }
            ready.push_back(it->second);
            m_pending.erase(it->second->id);
            it = m_ordered.erase(it);
        }
    }
    // Runs without the lock, because a done that submits another job would otherwise deadlock on
    // the mutex.
    for (const auto& job : ready) Guard(job->done);
}

void AssetWorkers::Run() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || !m_waiting.empty(); });
            if (m_bStop) return;
            // Priorities are negated in the key, so 5 is stored as -5 and sorts before 1, stored
            // as -1.
            job = std::move(m_waiting.begin()->second);
            m_waiting.erase(m_waiting.begin());
        }
        // A job reports its own faults; one that throws anyway leaves its
        // results unset, which its `done` reads as a failed load.
        try {
            job->work();
        } catch (...) {
        }
        // Reached after a throw as well, or the job would hold back its frame's later ones for
        // good. The lock also makes the work's results visible to Deliver.
        std::lock_guard lock(m_mutex);
        job->finished = true;
    }
}

}  // namespace platform::detail

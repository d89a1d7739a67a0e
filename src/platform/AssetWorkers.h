#pragma once
// AssetWorkers: the small pool of threads that read, decompress and decode
// assets for the asynchronous loads, and the hand-back of their results to
// the main thread in Player::RunFrame. Used by AssetBundle and Resources.
//
//   Submit       main thread; queues a job (never blocks). Refused (false)
//                when kCapacity jobs already wait.
//   SetPriority  main thread; re-ranks a job among the waiting ones (if no
//                worker has taken it yet) and among its frame's completions.
//   Deliver      main thread, once a frame (a frame task): runs the `done`
//                part of finished jobs.
//
// Workers take the waiting job of the highest priority, the oldest first
// among equals. A job's `done` runs in a frame after the one it was
// submitted in; the jobs submitted in one frame complete in the same order
// (priority, then submission), a finished one waiting for those ranked
// before it. Workers stop at a flag and are joined in the destructor
// (at exit); jobs not yet done are dropped then, their `done` never runs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace platform::detail {

class AssetWorkers {
public:
    static constexpr std::size_t kCapacity = 1u << 16;

    // The pool, started on first use with 2 to 4 threads; null once it was
    // shut down at exit.
    static AssetWorkers* Instance();

    AssetWorkers(const AssetWorkers&) = delete;
    AssetWorkers& operator=(const AssetWorkers&) = delete;
    ~AssetWorkers();

    using Work = std::function<void()>;  // on a worker; may be empty
    using Done = std::function<void()>;  // on the main thread, after `work`

    // Queues a job; its id is written to `id`. False, with nothing queued,
    // when the queue is full (a job without work, only a `done`, always goes).
    bool Submit(int priority, Work work, Done done, std::uint64_t& id);
    void SetPriority(std::uint64_t id, int priority);
    void Deliver();

    std::size_t ThreadCount() const { return m_threads.size(); }

private:
    struct Job {
        std::uint64_t id = 0;
        int frame = 0;  // the frame it was submitted in
        int priority = 0;
        Work work;
        Done done;
        bool finished = false;
    };
    // Rank of a waiting job: higher priority first, then the older.
    using Rank = std::pair<int, std::uint64_t>;  // (-priority, id)
    // Completion order: by frame submitted, then rank.
    using Order = std::tuple<int, int, std::uint64_t>;  // (frame, -priority, id)
    static Order OrderOf(const Job& job) { return {job.frame, -job.priority, job.id}; }

    AssetWorkers();
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<Rank, std::shared_ptr<Job>> m_waiting;
    // Every job not yet delivered, by id and in completion order (main
    // thread reads, under the lock), so each frame's delivery looks at the
    // head of each frame's jobs only.
    std::map<std::uint64_t, std::shared_ptr<Job>> m_pending;
    std::map<Order, std::shared_ptr<Job>> m_ordered;
    std::uint64_t m_nLastId = 0;
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace platform::detail

// Producer-side cost of one TCK::LOG call next to the synchronous file
// append XTFile::_Log (open, append, close), in one run:
//   TckLog_QueueWithRoom   the offer while the worker keeps the queue drained
//   TckLog_WorkerRunning   free-running producer; the queue fills, "dropped"
//                          shows the share of records the bound cost
//   TckLog_FullQueueDrop   the offer into a full queue (the drop path)
//   XTFileSyncLog          the disk write the caller is spared

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/TCK.h"
#include "foundation/XFileThread.h"
#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "foundation/AppPath.h"

namespace {

const std::string kRecord = "[INFO]CAppCore::Update state 1 entered, local version 1.2.3.4";

void TckLog_QueueWithRoom(benchmark::State& state) {
    XFileThread& thread = XFileThread::Inst();
    TCK::LOG(kRecord);
    thread.Flush();
    std::size_t n = 0;
    for (auto _ : state) {
        TCK::LOG(kRecord);
        if (++n % (XFileThread::kCapacity / 2) == 0) {
            state.PauseTiming();
            thread.Flush();
            state.ResumeTiming();
        }
    }
    XFileThread::Shutdown();
}

void TckLog_WorkerRunning(benchmark::State& state) {
    XFileThread& thread = XFileThread::Inst();
    TCK::LOG(kRecord);
    thread.Flush();
    const auto dropped = thread.DroppedCount();
    for (auto _ : state) TCK::LOG(kRecord);
    state.counters["dropped"] = benchmark::Counter(static_cast<double>(thread.DroppedCount() - dropped) /
                                                   static_cast<double>(state.iterations()));
    XFileThread::Shutdown();
}

void TckLog_FullQueueDrop(benchmark::State& state) {
    XFileThread& thread = XFileThread::Inst();
    TCK::LOG(kRecord);
    thread.Flush();
    thread.Stop();
    for (std::size_t i = 0; i < XFileThread::kCapacity; ++i) TCK::LOG(kRecord);
    for (auto _ : state) TCK::LOG(kRecord);
    XFileThread::Shutdown();
}

void XTFileSyncLog(benchmark::State& state) {
    for (auto _ : state) XTFile::_Log(kRecord);
}

BENCHMARK(TckLog_QueueWithRoom);
BENCHMARK(TckLog_WorkerRunning);
BENCHMARK(TckLog_FullQueueDrop);
BENCHMARK(XTFileSyncLog);

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/pf-bench-log-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    platform::Application::SetTemporaryCachePath(folder);
    AppPath::ResetCache();
    platform::Console::SetEcho(false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    XFileThread::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

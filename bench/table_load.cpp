// Whole-table load of a big UTF-16 table (CTBLLoader::LoadFromMem, decode
// included) side by side with the floor: one pass over the same bytes that
// finds every line break and tab and counts the cells. Prints the ratio of
// the two and the resident-memory growth of one load.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tables/CTBLLoader.h"

namespace {

// 52 MiB, or 54,525,952 bytes. MakeTable tests it before each row, so the table ends on a whole
// row and passes this size by less than one row.
constexpr std::size_t kTableBytes = 52u << 20;
constexpr int kColumns = 20;

// A table as the game ships them: ids, names, numbers, lists, paths, CJK
// descriptions, empty cells, a comment line and cells with trailing comments.
std::vector<std::uint8_t> MakeTable() {
    std::vector<std::uint8_t> out;
    // The spare 4096 bytes take the last row, which starts below the limit and ends past it. The
    // vector therefore never regrows, and no second copy of the table lifts the peak that main
    // takes as its baseline.
    out.reserve(kTableBytes + 4096);
    // Low byte first, as UTF-16 little-endian wants: the mark 0xFEFF goes out as FF FE and a tab
    // as 09 00.
    auto put = [&](char16_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    auto puts = [&](std::u16string_view s) {
        for (char16_t c : s) put(c);
    };
    auto putn = [&](long long n) {
        for (char c : std::to_string(n)) put(static_cast<char16_t>(c));
    };
    put(0xFEFF);
    puts(u"ID\tName\tName_StringID\tLevel\tPrice\tDesc\tIcon\tType\tQuality\tStack\tSell\tCD\tEffect\tParams\t"
         u"Flag\tDrop\tWeight\tModel\tSound\tNote\r\n");
    puts(u"//comment line of the table\r\n");
    const std::u16string_view cjk = u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工";
    // The standard fixes the sequence of mt19937, and the draws are reduced with plain %, so this
    // seed gives the same table on each run and results stay comparable.
    std::mt19937 rng(42);
    for (long long id = 100000; out.size() < kTableBytes; ++id) {
        putn(id), put('\t');
        puts(u"Item_"), putn(id % 7919), put('\t');
        // The tab is written outside the `if`, so two rows in three get an empty cell here instead
        // of losing a cell. The other optional cells work the same way.
        if (id % 3 == 0) putn(id % 5000);
        put('\t');
        putn(rng() % 99 + 1), put('\t');
        // The fraction is not padded with zeros: draws of 7 and 5 give "7.5", not "7.05".
        putn(rng() % 1000), put('.'), putn(rng() % 100), put('\t');
        for (int i = 0, n = 6 + static_cast<int>(rng() % 14); i < n; ++i) put(cjk[rng() % cjk.size()]);
        put('\t');
        puts(u"icon/item_"), putn(id % 997), put('\t');
        for (int c = 0; c < 4; ++c) putn(rng() % 1000), put('\t');
        puts(u"buff_"), putn(rng() % 300), put('\t');
        putn(rng() % 10), put(','), putn(rng() % 100), put(','), putn(rng() % 1000), put('\t');
        putn(rng() % 2), put('\t');
        // The commas make this one statement, so the `if` governs both numbers and the bar between
        // them.
        if (id % 4 == 0) putn(rng() % 90000), put('|'), putn(rng() % 90000);
        put('\t');
        putn(rng() % 10000), put('\t');
        puts(u"model/m_"), putn(id % 463), put('\t');
        if (id % 5 == 0) puts(u"sfx_"), putn(rng() % 50);
        put('\t');
        if (id % 10 == 0) puts(u"// note "), putn(id);
        puts(u"\r\n");
    }
    return out;
}

// Built on the first call and shared from then on. main makes that call before it measures, which
// keeps the build out of both the timings and the memory baseline.
const std::vector<std::uint8_t>& Table() {
    static const std::vector<std::uint8_t> table = MakeTable();
    return table;
}

void BM_Floor_LineAndTabScan(benchmark::State& state) {
    const auto& bytes = Table();
    for (auto _ : state) {
        std::size_t lines = 0;
        std::size_t cells = 0;
        const std::uint8_t* p = bytes.data();
        const std::size_t units = bytes.size() / 2;
        for (std::size_t i = 0; i < units; ++i) {
            const unsigned u = p[2 * i] | (unsigned(p[2 * i + 1]) << 8);
            cells += (u == '\t');
            // CR and LF count separately, so a row ending in "\r\n" adds 2.
            lines += (u == '\n') | (u == '\r');
        }
        // Nothing else reads the counts; without these two calls the compiler could drop the whole
        // scan.
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(cells);
    }
    // The library wants the total over all iterations and divides it by the time itself.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_CTBLLoader_LoadFromMem(benchmark::State& state) {
    const auto& bytes = Table();
    for (auto _ : state) {
        // A new loader for each iteration, so its construction and destruction are timed too.
        CTBLLoader loader;
        loader.LoadFromMem(&bytes);
        benchmark::DoNotOptimize(loader.GetLineCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The load followed by one read of every cell through the typed getter:
// what a reader of the whole table pays in all.
void BM_CTBLLoader_LoadAndReadAll(benchmark::State& state) {
    const auto& bytes = Table();
    std::vector<std::string> names;
    for (auto _ : state) {
        CTBLLoader loader;
        loader.LoadFromMem(&bytes);
        // The names exist only after a load, so the first iteration collects them and later ones
        // pay just this check. Names containing "_StringID" are left out here, and "Name" is
        // passed over in the read loop.
        if (names.empty()) {
            for (const auto& [name, idx] : loader.GetEnumerator_ColName2ColIdx()) {
                if (name.find("_StringID") == std::string::npos) names.push_back(name);
            }
        }
        std::string value;
        std::size_t total = 0;
        for (int r = 0; r < loader.GetLineCount(); ++r) {
            loader.GoToLineByIndex(r);
            for (const auto& name : names) {
                if (name != "Name") total += loader.GetStringByName_JustIgnoreFirstSlash(name, value) ? value.size() : 0;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// All three share one time unit, so their times can be divided directly. main looks the times up
// by these function names; rename them in both places.
BENCHMARK(BM_Floor_LineAndTabScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CTBLLoader_LoadFromMem)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CTBLLoader_LoadAndReadAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration (the median when repeated) for
// the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A later match overwrites an earlier one. Repetitions of 10, 12 and 11 ms leave 12
            // until the median, 11, replaces it. Runs without iterations have no time to keep.
            if (bMedian || (run.run_type == Run::RT_Iteration && run.iterations > 0)) {
                // Keyed by the bare function name, because the full run name also carries settings
                // such as the minimum time and would not match the lookups in main.
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Gives 0 for a benchmark that did not run, for instance one filtered out on the command line.
    double Time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_times;
};

// The peak so far, which never falls; Linux reports it in kilobytes. If the call fails, the zeroed
// struct yields 0.
long MaxRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& bytes = Table();
    // One load before anything else raises the high-water mark.
    const long before = MaxRssKb();
    long rows = 0;
    {
        CTBLLoader loader;
        loader.LoadFromMem(&bytes);
        rows = loader.GetLineCount();
    }
    // The loader is already destroyed here, but the peak it caused remains, so the difference
    // still shows it.
    const long grown = MaxRssKb() - before;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double floor = reporter.Time("BM_Floor_LineAndTabScan");
    const double load = reporter.Time("BM_CTBLLoader_LoadFromMem");
    std::printf("table: %.1f MB UTF-16, %d columns, %ld data rows\n", bytes.size() / 1048576.0, kColumns, rows);
    std::printf("peak resident growth of one LoadFromMem: %.1f MB\n", grown / 1024.0);
    // Skipped unless both benchmarks left a time, which also avoids dividing by zero. A load of
    // 100 ms over a floor of 40 ms prints 2.50x.
    if (floor > 0 && load > 0) std::printf("LoadFromMem / floor: %.2fx\n", load / floor);
    return 0;
}

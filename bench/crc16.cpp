// CRC-16/MODBUS of CCRC side by side with zlib's crc32 over the same buffers,
// plus a byte-at-a-time table CRC-16 as the baseline the slicing replaces.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "update/CCRC.h"

namespace {

// Filled on the first call and shared by all three benchmarks, so each reads the same bytes; the
// fixed seed repeats them between program runs.
const std::vector<std::uint8_t>& Buffer() {
    static std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> bytes(64u << 20);
        std::mt19937_64 random(42);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    return buffer;
}

// Each entry is the register after eight shifts of its index, low bit first, with 0xA001 as the
// reflected polynomial. Index 1 goes through 0xA001, 0xF001 and 0xD801 and ends as 0xC0C1.
constexpr std::array<std::uint16_t, 256> MakeByteTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t reg = static_cast<std::uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1;
        table[n] = reg;
    }
    return table;
}

constexpr auto kByteTable = MakeByteTable();

// Starts from 0xFFFF, which is also the result for no bytes. A single zero byte looks up entry
// 0xFF, 0x4040, and gives 0x00FF ^ 0x4040 = 0x40BF.
std::uint16_t Crc16ByteTable(const std::uint8_t* data, std::size_t size) {
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) reg = (reg >> 8) ^ kByteTable[(reg ^ data[i]) & 0xFF];
    return reg;
}

template <class Fn>
void Run(benchmark::State& state, Fn fn) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // Fetched ahead of the timed loop, so filling the buffer is not measured.
    const std::uint8_t* data = Buffer().data();
    for (auto _ : state) benchmark::DoNotOptimize(fn(data, size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_CCRC_Crc16(benchmark::State& state) {
    Run(state, [](const std::uint8_t* p, std::size_t n) { return CCRC::Crc16(p, n); });
}

void BM_Zlib_Crc32(benchmark::State& state) {
    Run(state, [](const std::uint8_t* p, std::size_t n) {
        return crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n));
    });
}

void BM_ByteTable_Crc16(benchmark::State& state) { Run(state, Crc16ByteTable); }

}  // namespace

// The larger size, 64 << 20, is the whole buffer; a larger argument would read past its end.
BENCHMARK(BM_CCRC_Crc16)->Arg(4 << 10)->Arg(64 << 20);
BENCHMARK(BM_Zlib_Crc32)->Arg(4 << 10)->Arg(64 << 20);
BENCHMARK(BM_ByteTable_Crc16)->Arg(4 << 10)->Arg(64 << 20);

BENCHMARK_MAIN();

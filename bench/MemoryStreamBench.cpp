// A memory stream filled by 10-byte writes to 240 MB in blocks of 1 MiB, against std::vector appending the same
// bytes: the growth rule keeps its block steps, so what is measured is what each step costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4MemoryStream.h"

namespace {

constexpr uint32_t kTotal = 240u << 20;
constexpr uint32_t kWrite = 10;
constexpr uint32_t kBlock = 1u << 20;

void BM_MemoryStreamGrowth(benchmark::State& state) {
    const uint8_t bytes[kWrite] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (auto _ : state) {
        Zorv::Y4MemoryStream stream(kBlock, true);
        for (uint32_t n = 0; n + kWrite <= kTotal; n += kWrite) stream.write(bytes, kWrite);
        benchmark::DoNotOptimize(stream.buffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_VectorGrowth(benchmark::State& state) {
    const uint8_t bytes[kWrite] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (uint32_t n = 0; n + kWrite <= kTotal; n += kWrite) v.insert(v.end(), bytes, bytes + kWrite);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

}  // namespace

BENCHMARK(BM_VectorGrowth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MemoryStreamGrowth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();

// A memory stream filled by 10-byte writes to 240 MB in blocks of 1 MiB, against the anchor: a plain buffer that
// doubles when it is full and copies each write inline. The growth rule keeps its block steps, so what is measured
// is what each write and each step costs. BM_MemoryStreamAgainstDoublingBuffer times both in turn in every
// iteration, in alternating order, and gives their ratio as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Y4Foundation/Y4MemoryStream.h"
#include "bench/Timing.h"

namespace {

// 240 MiB fits in uint32_t with room for the loops' n + kWrite check; 251,658,240 / 10 gives
// exactly 25,165,824 writes, so every loop fills the full total.
constexpr uint32_t kTotal = 240u << 20;
constexpr uint32_t kWrite = 10;
constexpr uint32_t kBlock = 1u << 20;

// Owns one realloc'd block, freed on destruction; copying is deleted so the block never has two
// owners.
class DoublingBuffer {
public:
    DoublingBuffer() = default;
    DoublingBuffer(const DoublingBuffer&) = delete;
    DoublingBuffer& operator=(const DoublingBuffer&) = delete;
    ~DoublingBuffer() { std::free(data_); }

    void write(const void* bytes, size_t n) {
        // Grows only when the free space is smaller than n, passing the exact size the write
        // needs.
        if (capacity_ - size_ < n) grow(size_ + n);
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
    }
    const uint8_t* data() const { return data_; }

private:
    // Starts at kBlock and doubles until needed fits; for 240 MiB the capacity runs 1, 2, 4 … 256
    // MiB, which is nine reallocations in all.
    void grow(size_t needed) {
        size_t capacity = capacity_ == 0 ? kBlock : capacity_;
        while (capacity < needed) capacity *= 2;
        auto* data = static_cast<uint8_t*>(std::realloc(data_, capacity));
        // On failure realloc leaves the old block in place, so data_ still owns it and the
        // destructor frees it.
        if (data == nullptr) throw std::bad_alloc();
        data_ = data;
        capacity_ = capacity;
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

const uint8_t kBytes[kWrite] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

void fillStream() {
    Zorv::Y4MemoryStream stream(kBlock, true);
    for (uint32_t n = 0; n + kWrite <= kTotal; n += kWrite) stream.write(kBytes, kWrite);
    // DoNotOptimize keeps the filled stream from being treated as dead work.
    benchmark::DoNotOptimize(stream.buffer());
}

void fillBuffer() {
    DoublingBuffer buffer;
    for (uint32_t n = 0; n + kWrite <= kTotal; n += kWrite) buffer.write(kBytes, kWrite);
    benchmark::DoNotOptimize(buffer.data());
}

void BM_MemoryStreamGrowth(benchmark::State& state) {
    for (auto _ : state) fillStream();
    // Throughput counts the bytes of one full fill per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_DoublingBufferGrowth(benchmark::State& state) {
    for (auto _ : state) fillBuffer();
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_VectorGrowth(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> v;
        // A third reference that uses the standard library's own growth policy for the same write
        // pattern.
        for (uint32_t n = 0; n + kWrite <= kTotal; n += kWrite) v.insert(v.end(), kBytes, kBytes + kWrite);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

template <class Run>
double seconds(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MemoryStreamAgainstDoublingBuffer(benchmark::State& state) {
    double stream = 0, buffer = 0;
    bool streamFirst = true;
    for (auto _ : state) {
        vantu::bench::inTurn(
            streamFirst, [&] { stream += seconds(fillStream); }, [&] { buffer += seconds(fillBuffer); });
    }
    // Ratio of the summed times: for example, 1.2 s for the stream against 1.0 s for the buffer
    // gives 1.2, so above 1 means the stream is slower.
    state.counters["ratio"] = stream / buffer;
    state.counters["stream_ms"] = 1000 * stream / double(state.iterations());
    state.counters["buffer_ms"] = 1000 * buffer / double(state.iterations());
}

}  // namespace

// Reports wall time as the figure, with whole-process CPU time measured as well.
BENCHMARK(BM_DoublingBufferGrowth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_VectorGrowth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MemoryStreamGrowth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MemoryStreamAgainstDoublingBuffer)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();

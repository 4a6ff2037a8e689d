// Writing and reading back an archive of 100,000 mixed items: 10,000 records of ten leaves each, stored as an
// object array in a memory stream; beside it, the anchor: a plain tag-length-value coder of the same items (stores
// straight into a doubling buffer; on reading each length checked against what is left, unknown ids skipped), the
// two timed in turn with their ratios as counters.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "bench/Timing.h"

namespace {

using Zorv::Y4Archive;

struct Record : Zorv::Y4Object {
    uint32_t u32 = 0;
    int16_t i16 = 0;
    bool flag = false;
    float f32 = 0;
    char name[16] = {};
    uint8_t u8 = 0;
    int32_t i32 = 0;
    double f64 = 0;
    uint16_t u16 = 0;
    int8_t i8 = 0;

    ~Record() override = default;
    void writeToArchive(Y4Archive& a) const override {
        a.writeUInt32(1, u32);
        a.writeInt16(2, i16);
        a.writeBool(3, flag);
        a.writeFloat(4, f32);
        a.writeBinary(5, name, sizeof name);
        a.writeUInt8(6, u8);
        a.writeInt32(7, i32);
        a.writeDouble(8, f64);
        a.writeUInt16(9, u16);
        a.writeInt8(10, i8);
    }
    void readFromArchive(Y4Archive& a) override {
        a.readUInt32(1, u32);
        a.readInt16(2, i16);
        a.readBool(3, flag);
        a.readFloat(4, f32);
        a.readBinary(5, name, sizeof name);
        a.readUInt8(6, u8);
        a.readInt32(7, i32);
        a.readDouble(8, f64);
        a.readUInt16(9, u16);
        a.readInt8(10, i8);
    }
};

constexpr size_t kRecords = 10000;  // ten items each

std::vector<Record> makeRecords() {
    std::vector<Record> records(kRecords);
    for (size_t i = 0; i < kRecords; ++i) {
        Record& r = records[i];
        r.u32 = static_cast<uint32_t>(i * 2654435761u);
        r.i16 = static_cast<int16_t>(i);
        r.flag = i % 2 == 0;
        r.f32 = static_cast<float>(i) / 3;
        std::memcpy(r.name, "record-name-0000", 16);
        r.u8 = static_cast<uint8_t>(i);
        r.i32 = -static_cast<int32_t>(i);
        r.f64 = static_cast<double>(i) * 1.5;
        r.u16 = static_cast<uint16_t>(i * 3);
        r.i8 = static_cast<int8_t>(i);
    }
    return records;
}

void writeArchive(Zorv::Y4MemoryStream& stream, const std::vector<Record>& records) {
    stream.clear();
    Y4Archive archive;
    archive.open(stream, true);
    archive.writeObjects(1, records.begin(), records.end());
}

void BM_WriteArchive(benchmark::State& state) {
    const std::vector<Record> records = makeRecords();
    Zorv::Y4MemoryStream stream(1 << 20, true);
    for (auto _ : state) {
        writeArchive(stream, records);
        benchmark::DoNotOptimize(stream.buffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 10);
    state.counters["archive_bytes"] = stream.size();
}
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond);

void BM_ReadArchive(benchmark::State& state) {
    Zorv::Y4MemoryStream stream(1 << 20, true);
    writeArchive(stream, makeRecords());
    std::vector<Record> records;
    for (auto _ : state) {
        stream.seek(0);
        Y4Archive archive;
        archive.open(stream, false);
        records.assign(archive.readArrayCount(1), Record());
        archive.readObjects(1, records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 10);
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);

// A stream made for each write, so that its growth is paid.
void BM_WriteArchiveFreshStream(benchmark::State& state) {
    const std::vector<Record> records = makeRecords();
    for (auto _ : state) {
        Zorv::Y4MemoryStream stream(4096, true);
        writeArchive(stream, records);
        benchmark::DoNotOptimize(stream.buffer());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords * 10);
}
BENCHMARK(BM_WriteArchiveFreshStream)->Unit(benchmark::kMillisecond);

// The anchor: a plain tag-length-value coder. Per record an id byte and a 32-bit length, then its items, each an id
// byte, a 32-bit length and the value's bytes, stored straight into a buffer that doubles when it is full.
class TlvWriter {
public:
    TlvWriter() = default;
    TlvWriter(const TlvWriter&) = delete;
    TlvWriter& operator=(const TlvWriter&) = delete;
    ~TlvWriter() { std::free(data_); }

    void clear() { size_ = 0; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    template <class T>
    void put(uint8_t id, const T& value) {
        constexpr uint32_t n = sizeof(T);
        uint8_t* p = room(5 + n);
        p[0] = id;
        std::memcpy(p + 1, &n, 4);
        std::memcpy(p + 5, &value, n);
    }
    // Starts a record; its length is filled in by close().
    size_t open(uint8_t id) {
        uint8_t* p = room(5);
        p[0] = id;
        return size_ - 4;
    }
    void close(size_t lengthAt) {
        const uint32_t length = static_cast<uint32_t>(size_ - lengthAt - 4);
        std::memcpy(data_ + lengthAt, &length, 4);
    }

private:
    uint8_t* room(size_t n) {
        if (capacity_ - size_ < n) grow(n);
        uint8_t* p = data_ + size_;
        size_ += n;
        return p;
    }
    void grow(size_t n) {
        size_t capacity = capacity_ == 0 ? 4096 : capacity_;
        while (capacity - size_ < n) capacity *= 2;
        auto* data = static_cast<uint8_t*>(std::realloc(data_, capacity));
        if (data == nullptr) throw std::bad_alloc();
        data_ = data;
        capacity_ = capacity;
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

void writeTlv(TlvWriter& out, const std::vector<Record>& records) {
    out.clear();
    for (const Record& r : records) {
        const size_t lengthAt = out.open(1);
        out.put(1, r.u32);
        out.put(2, r.i16);
        out.put(3, r.flag);
        out.put(4, r.f32);
        out.put(5, r.name);
        out.put(6, r.u8);
        out.put(7, r.i32);
        out.put(8, r.f64);
        out.put(9, r.u16);
        out.put(10, r.i8);
        out.close(lengthAt);
    }
}

// Reads a value when its length matches; every length is checked against what is left.
struct TlvReader {
    const uint8_t* p;
    const uint8_t* end;
    uint8_t id = 0;
    uint32_t length = 0;
    bool next() {
        if (end - p < 5) return false;
        id = p[0];
        std::memcpy(&length, p + 1, 4);
        p += 5;
        if (static_cast<size_t>(end - p) < length) throw std::runtime_error("damaged");
        return true;
    }
    template <class T>
    void take(T& value) {
        if (length == sizeof(T)) std::memcpy(&value, p, sizeof(T));
        p += length;
    }
    void skip() { p += length; }
};

void readTlv(const TlvWriter& in, std::vector<Record>& records) {
    TlvReader outer{in.data(), in.data() + in.size()};
    size_t i = 0;
    while (outer.next()) {
        if (outer.id != 1 || i == records.size()) {
            outer.skip();
            continue;
        }
        Record& r = records[i++];
        TlvReader item{outer.p, outer.p + outer.length};
        while (item.next()) {
            switch (item.id) {
                case 1:
                    item.take(r.u32);
                    break;
                case 2:
                    item.take(r.i16);
                    break;
                case 3:
                    item.take(r.flag);
                    break;
                case 4:
                    item.take(r.f32);
                    break;
                case 5:
                    item.take(r.name);
                    break;
                case 6:
                    item.take(r.u8);
                    break;
                case 7:
                    item.take(r.i32);
                    break;
                case 8:
                    item.take(r.f64);
                    break;
                case 9:
                    item.take(r.u16);
                    break;
                case 10:
                    item.take(r.i8);
                    break;
                default:
                    item.skip();
                    break;
            }
        }
        outer.skip();
    }
}

// Both coders in turn in every iteration (the archive into a fresh stream); the time is the archive's. The ratios
// are of thread CPU time, which a loaded machine's preemption does not inflate; the wall ratios are beside them.
using vantu::bench::Span;

Span timed(auto run) { return vantu::bench::timed(vantu::bench::threadSeconds, run); }

void BM_ArchiveAgainstTagLengthValue(benchmark::State& state) {
    // Fixed thresholds keep both coders' buffers on a heap that is not handed back to the system between
    // iterations: left to adjust themselves, they give the anchor's growing buffer fresh pages in some runs and not
    // in others, which doubles or halves the anchor's time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::vector<Record> records = makeRecords();
    std::vector<Record> back(kRecords);
    Span archiveWrite, archiveRead, tlvWrite, tlvRead;
    auto add = [](Span& total, Span s) { total.wall += s.wall, total.cpu += s.cpu; };
    for (auto _ : state) {
        Zorv::Y4MemoryStream stream(4096, true);
        const Span w = timed([&] { writeArchive(stream, records); });
        const Span r = timed([&] {
            stream.seek(0);
            Y4Archive archive;
            archive.open(stream, false);
            archive.readObjects(1, back);
        });
        benchmark::DoNotOptimize(back.data());

        TlvWriter tlv;
        add(tlvWrite, timed([&] { writeTlv(tlv, records); }));
        add(tlvRead, timed([&] { readTlv(tlv, back); }));
        benchmark::DoNotOptimize(back.data());

        add(archiveWrite, w), add(archiveRead, r);
        state.SetIterationTime(w.wall + r.wall);
    }
    state.counters["write_ratio"] = archiveWrite.cpu / tlvWrite.cpu;
    state.counters["read_ratio"] = archiveRead.cpu / tlvRead.cpu;
    state.counters["write_wall_ratio"] = archiveWrite.wall / tlvWrite.wall;
    state.counters["read_wall_ratio"] = archiveRead.wall / tlvRead.wall;
    state.counters["tlv_ms"] = 1000 * (tlvWrite.wall + tlvRead.wall) / double(state.iterations());
}
BENCHMARK(BM_ArchiveAgainstTagLengthValue)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

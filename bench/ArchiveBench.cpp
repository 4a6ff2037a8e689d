// Writing and reading back an archive of 100,000 mixed items: 10,000 records of ten leaves each, stored as an
// object array in a memory stream; beside it, the anchor: a hand-written tag-length-value coder of the same items
// (each bound checked, unknown ids skipped), the two timed in turn with their ratios as counters.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"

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

// The anchor's form: per record an id byte and a 32-bit length, then its items, each an id byte, a 32-bit length
// and the value's bytes.
template <class T>
void put(std::vector<uint8_t>& out, uint8_t id, const T& value) {
    const uint32_t n = sizeof(T);
    out.push_back(id);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + n);
}

void writeTlv(std::vector<uint8_t>& out, const std::vector<Record>& records) {
    out.clear();
    for (const Record& r : records) {
        out.push_back(1);
        const size_t lengthAt = out.size();
        out.resize(out.size() + 4);
        put(out, 1, r.u32);
        put(out, 2, r.i16);
        put(out, 3, r.flag);
        put(out, 4, r.f32);
        put(out, 5, r.name);
        put(out, 6, r.u8);
        put(out, 7, r.i32);
        put(out, 8, r.f64);
        put(out, 9, r.u16);
        put(out, 10, r.i8);
        const uint32_t length = static_cast<uint32_t>(out.size() - lengthAt - 4);
        std::memcpy(&out[lengthAt], &length, 4);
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

void readTlv(const std::vector<uint8_t>& in, std::vector<Record>& records) {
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
double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Span {
    double wall = 0, cpu = 0;
};

template <class Run>
Span timed(Run run) {
    const double c = threadSeconds();
    const auto w = std::chrono::steady_clock::now();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - w).count(), threadSeconds() - c};
}

void BM_ArchiveAgainstTagLengthValue(benchmark::State& state) {
    // Fixed thresholds keep both coders' buffers on a heap that is not handed back to the system between
    // iterations: left to adjust themselves, they give the anchor's growing vector fresh pages in some runs and not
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

        std::vector<uint8_t> tlv;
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

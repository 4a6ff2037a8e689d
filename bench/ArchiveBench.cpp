// Writing and reading back an archive of 100,000 mixed items: 10,000 records of ten leaves each, stored as an
// object array in a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

}  // namespace
BENCHMARK_MAIN();

// The setup file's save of a service setup whose LAN holds 5,000 interfaces, against writing the same items into a
// memory-stream archive; the goal is within 1.3x. The file run includes what only a file has: the temporary file,
// the checksum read back, the flush to disk and the rename over the target.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Y4Common/KorvaneServiceSetup.h"
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "Y4Common/Y4SetupFile.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "bench/RunFolder.h"
#include "platform/builder/HostBuilder.h"

namespace {

using namespace Zorv;

constexpr int kInterfaces = 5000;
constexpr char16_t kPath[] = u"C:\\profile\\KorvaneServiceRegistry.dat";

KorvaneServiceSetup makeSetup() {
    KorvaneServiceSetup setup(1);
    for (int i = 0; i < kInterfaces; ++i) {
        auto& nic = setup.network.lan.interfaces.emplace_back();
        nic.item2 = Y4String("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        nic.item3 = Y4String("10.0.0.1");
        nic.item4 = Y4String("255.255.0.0");
        nic.item7 = {Y4String("10.0.0.2"), Y4String("10.0.0.3")};
        nic.item10 = Y4String("interface" + std::to_string(i + 1));
    }
    setup.network.lan.ports = {{7, 11001}, {8, 11002}, {9, 11004}, {10, 11003}};
    return setup;
}

// A fresh simulated host for the file runs, removed at exit.
class BenchHost {
public:
    BenchHost() {
        dir_ = vantu::bench::RunFolder::get().next("host-");
        vantu::host::HostBuilder::create(dir_, vantu::host::HostOptions{});
        ::setenv("VANTU_HOST", dir_.c_str(), 1);
        createDirectories(u"C:\\profile");
    }
    ~BenchHost() { vantu::bench::RunFolder::remove(dir_); }

private:
    std::string dir_;
};

void BM_SetupFileSave(benchmark::State& state) {
    static BenchHost host;
    const KorvaneServiceSetup setup = makeSetup();
    const Y4ProductInfo_oKAL_KorvaneService record(1, u"Korvane Service");
    for (auto _ : state) {
        Y4SetupFile file;
        file._productInfo.reset(record.clone());
        if (!file.create(kPath) || !file.save(setup)) std::abort();
        file.close();
    }
}

void BM_MemoryArchive(benchmark::State& state) {
    const KorvaneServiceSetup setup = makeSetup();
    const Y4ProductInfo_oKAL_KorvaneService record(1, u"Korvane Service");
    for (auto _ : state) {
        Y4MemoryStream stream(1 << 16, true);
        stream.writeUInt32(Y4SetupFile::kMagic);
        stream.writeUInt32(0);
        Y4Archive archive;
        archive.open(stream, true);
        archive.writeObject(1, record);
        archive.writeObject(2, Version());
        for (const auto& entry : setup.category.categories)
            archive.writeObject(entry.id, *setup.categoryObject(entry.id));
        benchmark::DoNotOptimize(stream.size());
    }
}

}  // namespace

BENCHMARK(BM_SetupFileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryArchive)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

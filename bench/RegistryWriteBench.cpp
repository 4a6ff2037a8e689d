// One value written into a key that already holds many (the hive is read, changed and written back whole):
// the cost must grow linearly with the hive, so 64k values take one write well under a second. Then the 16 values
// of an install's registry phase into that hive, one by one (16 rewrites) and in one batch (one rewrite).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/RunFolder.h"
#include "platform/builder/HostBuilder.h"
#include "platform/host/FileStamp.h"
#include "platform/host/RegistryHive.h"
#include "platform/host/RegistryStore.h"
#include "platform/host/Utf.h"
#include "platform/win/Registry.h"

namespace {

// A host whose HKLM\SOFTWARE\Large holds `values` values; false when no host could be made.
bool makeHost(std::string& dir, int64_t values) {
    dir = vantu::bench::RunFolder::get().next("host-");
    vantu::host::HostBuilder::create(dir, vantu::host::HostOptions{});
    ::setenv("VANTU_HOST", dir.c_str(), 1);
    // The key's values are written into the hive file at once; the benchmarks time the writes that follow.
    vantu::host::RegistryHive hive;
    auto& large = hive.root().createSubkey(u"SOFTWARE").createSubkey(u"Large");
    for (int64_t i = 0; i < values; ++i)
        large.setValue(u"v" + vantu::host::fromUtf8(std::to_string(i)), REG_DWORD, {1, 0, 0, 0});
    return vantu::host::writeFileAtomically(vantu::host::RegistryStore::hivePath(vantu::host::HiveId::LocalMachine),
                                            hive.serialize());
}

void removeHost(const std::string& dir) {
    ::unsetenv("VANTU_HOST");
    vantu::bench::RunFolder::remove(dir);
}

void BM_WriteIntoALargeKey(benchmark::State& state) {
    std::string dir;
    if (!makeHost(dir, state.range(0))) {
        state.SkipWithError("no host");
        return;
    }
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Large", 0, KEY_ALL_ACCESS, &key);
    DWORD n = 0;
    for (auto _ : state) {
        ++n;
        RegSetValueExW(key, u"changing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    }
    RegCloseKey(key);
    removeHost(dir);
    state.SetComplexityN(state.range(0));
}

// 16 values of a product's entry; range(1): 1 in one batch, 0 one by one.
void BM_SixteenValues(benchmark::State& state) {
    std::string dir;
    if (!makeHost(dir, state.range(0))) {
        state.SkipWithError("no host");
        return;
    }
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Product", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    DWORD n = 0;
    auto write = [&] {
        for (int i = 0; i < 16; ++i) {
            const std::u16string name = u"value" + vantu::host::fromUtf8(std::to_string(i));
            RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
        }
    };
    for (auto _ : state) {
        ++n;
        if (state.range(1)) {
            vantu::host::RegistryStore::Batch batch;
            write();
            if (batch.commit() != 0) state.SkipWithError("batch not written");
        } else {
            write();
        }
    }
    RegCloseKey(key);
    removeHost(dir);
}

BENCHMARK(BM_WriteIntoALargeKey)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenValues)
    ->ArgsProduct({{1024, 16384}, {0, 1}})
    ->ArgNames({"values", "batch"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

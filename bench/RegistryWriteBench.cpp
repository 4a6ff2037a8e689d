// One value written into a key that already holds many (the hive is read, changed and written back whole):
// the cost must grow linearly with the hive, so 64k values take one write well under a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/builder/HostBuilder.h"
#include "platform/host/FileStamp.h"
#include "platform/host/RegistryHive.h"
#include "platform/host/RegistryStore.h"
#include "platform/host/Utf.h"
#include "platform/win/Registry.h"

namespace {

void BM_WriteIntoALargeKey(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "vantu-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    vantu::host::HostBuilder::create(dir, vantu::host::HostOptions{});
    ::setenv("VANTU_HOST", dir.c_str(), 1);
    // The key's values are written into the hive file at once; the benchmark times the writes that follow.
    {
        vantu::host::RegistryHive hive;
        auto& large = hive.root().createSubkey(u"SOFTWARE").createSubkey(u"Large");
        for (int64_t i = 0; i < state.range(0); ++i)
            large.setValue(u"v" + vantu::host::fromUtf8(std::to_string(i)), REG_DWORD, {1, 0, 0, 0});
        vantu::host::writeFileAtomically(vantu::host::RegistryStore::hivePath(vantu::host::HiveId::LocalMachine),
                                         hive.serialize());
    }
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Large", 0, KEY_ALL_ACCESS, &key);
    DWORD n = 0;
    for (auto _ : state) {
        ++n;
        RegSetValueExW(key, u"changing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    }
    RegCloseKey(key);
    ::unsetenv("VANTU_HOST");
    std::filesystem::remove_all(dir);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_WriteIntoALargeKey)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One value written into a key that already holds many (the hive is read, changed and written back whole):
// the cost must grow linearly with the hive, so 64k values take one write well under a second. Then the 16 values
// of an install's registry phase into that hive, one by one (16 rewrites) and in one batch (one rewrite). Last,
// the registry calls of one install's own process against the same work done plainly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/Timing.h"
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

// The hive of an installed host, about 30 KB: 120 products' keys of three values each.
vantu::host::RegistryHive installedHive() {
    vantu::host::RegistryHive hive;
    auto& software = hive.root().createSubkey(u"SOFTWARE");
    for (int i = 0; i < 120; ++i) {
        const std::u16string n = vantu::host::fromUtf8(std::to_string(i));
        auto& key = software.createSubkey(u"Vendor").createSubkey(u"Product" + n);
        std::vector<uint8_t> path;
        for (char16_t c : u"C:\\Program Files\\Vendor\\Product" + n + u"\\bin") {
            path.push_back(static_cast<uint8_t>(c));
            path.push_back(0);
        }
        path.insert(path.end(), {0, 0});
        key.setValue(u"InstallPath", REG_SZ, path);
        key.setValue(u"Version", REG_DWORD, {1, 0, 3, 0});
        key.setValue(u"Flags", REG_BINARY, std::vector<uint8_t>(24, static_cast<uint8_t>(i)));
    }
    return hive;
}

// The registry calls of one install's own process, about 170 value reads and 22 value writes, through the store
// (a lock, a check that no other process changed the hive, each write renamed into place), against the anchor:
// the same reads from a hive in memory and each write as the plain whole-file rewrite a crash cannot tear (the
// hive written to a new file renamed over the old). Both in every iteration, in turn; the CPU time of each.
void BM_InstallRegistryCallsAgainstPlainRewrites(benchmark::State& state) {
    std::string dir;
    if (!makeHost(dir, 0)) {
        state.SkipWithError("no host");
        return;
    }
    const vantu::host::RegistryHive start = installedHive();
    const std::string machine = vantu::host::RegistryStore::hivePath(vantu::host::HiveId::LocalMachine);
    vantu::host::writeFileAtomically(machine, start.serialize());
    auto plain = vantu::host::RegistryHive::parse(start.serialize());
    const std::string plainFile = dir + "/plain.reg";
    constexpr int kReads = 170, kWrites = 22;
    std::vector<HKEY> keys(120);
    std::vector<std::vector<std::u16string>> paths(120);
    for (int i = 0; i < 120; ++i) {
        const std::u16string n = vantu::host::fromUtf8(std::to_string(i));
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Vendor\\Product" + n).c_str(), 0, KEY_ALL_ACCESS, &keys[i]);
        paths[i] = {u"SOFTWARE", u"Vendor", u"Product" + n};
    }
    HKEY product = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Product", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &product,
                    nullptr);
    plain->root().createSubkey(u"SOFTWARE").createSubkey(u"Product");
    const std::vector<std::u16string> productPath{u"SOFTWARE", u"Product"};
    std::vector<std::u16string> names(kWrites);
    for (int i = 0; i < kWrites; ++i) names[i] = u"value" + vantu::host::fromUtf8(std::to_string(i));

    DWORD n = 0;
    auto throughStore = [&] {
        for (int i = 0; i < kReads; ++i) {
            DWORD type = 0, size = 0;
            BYTE data[256];
            size = sizeof data;
            RegQueryValueExW(keys[i % 120], i % 2 ? u"InstallPath" : u"Version", nullptr, &type, data, &size);
            benchmark::DoNotOptimize(data);
        }
        for (int i = 0; i < kWrites; ++i)
            RegSetValueExW(product, names[i].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    };
    auto plainly = [&] {
        for (int i = 0; i < kReads; ++i) {
            const auto* value = plain->find(paths[i % 120])->value(i % 2 ? u"InstallPath" : u"Version");
            benchmark::DoNotOptimize(value->data.data());
        }
        for (int i = 0; i < kWrites; ++i) {
            plain->find(productPath)->setValue(names[i], REG_DWORD, {static_cast<uint8_t>(n), 0, 0, 0});
            const std::string text = plain->serialize();
            const std::string temp = plainFile + ".tmp";
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) ::close(fd);
            if (!written || ::rename(temp.c_str(), plainFile.c_str()) != 0) state.SkipWithError("plain write failed");
        }
    };
    std::vector<double> storeMs, plainMs, ratios;
    bool storeFirst = true;
    for (auto _ : state) {
        ++n;
        vantu::bench::Span store, anchor;
        vantu::bench::inTurn(
            storeFirst, [&] { store = vantu::bench::timed(vantu::bench::threadSeconds, throughStore); },
            [&] { anchor = vantu::bench::timed(vantu::bench::threadSeconds, plainly); });
        storeMs.push_back(1000 * store.cpu);
        plainMs.push_back(1000 * anchor.cpu);
        ratios.push_back(store.cpu / anchor.cpu);
    }
    vantu::bench::reportMedian(state, "store_cpu_ms", storeMs);
    vantu::bench::reportMedian(state, "plain_cpu_ms", plainMs);
    vantu::bench::reportMedian(state, "cpu_ratio", ratios);
    for (HKEY key : keys) RegCloseKey(key);
    RegCloseKey(product);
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
BENCHMARK(BM_InstallRegistryCallsAgainstPlainRewrites)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

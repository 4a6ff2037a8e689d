// .vpk extraction against a plain loop of zlib uncompress over the same chunks writing the same files.
// The 200 MB archive (half compressible, half incompressible files) is made at run time in a temporary host.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "installer/PackageArchive.h"
#include "platform/host/HostBuilder.h"
#include "tools/vpkwrite/VpkWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 2 << 20;
constexpr int kFilesPerKind = 50;  // 2 x 50 x 2 MB = 200 MB

struct BenchHost {
    std::string dir;
    BenchHost() {
        char tmpl[] = "/tmp/vantu-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        vantu::host::HostBuilder::create(dir, {});
        setenv("VANTU_HOST", dir.c_str(), 1);
        const fs::path src = dir + "/src";
        fs::create_directories(src / "text");
        fs::create_directories(src / "random");
        std::mt19937_64 rng(42);
        static const char* const words[] = {"camera ", "record ", "event ", "stream ", "alarm ", "client ", "server "};
        std::string buf(kFileSize, '\0');
        for (int i = 0; i < kFilesPerKind; ++i) {
            for (size_t k = 0; k < kFileSize;) {
                const char* w = words[rng() % 7];
                for (; *w && k < kFileSize; ++w) buf[k++] = *w;
                if (rng() % 11 == 0 && k < kFileSize) buf[k++] = char('0' + rng() % 10);
            }
            std::ofstream(src / "text" / ("t" + std::to_string(i) + ".log"), std::ios::binary)
                .write(buf.data(), buf.size());
            for (size_t k = 0; k + 8 <= kFileSize; k += 8) {
                const uint64_t v = rng();
                std::memcpy(&buf[k], &v, 8);
            }
            std::ofstream(src / "random" / ("r" + std::to_string(i) + ".bin"), std::ios::binary)
                .write(buf.data(), buf.size());
        }
        fs::create_directories(dir + "/drives/C/bin");
        fs::create_directories(dir + "/drives/C/stage");
        vantu::vpk::VpkWriter writer;
        writer.addFolder(src);
        writer.write(dir + "/drives/C/bin/bench.vpk");
        fs::remove_all(src);
    }
    ~BenchHost() { fs::remove_all(dir); }
};

BenchHost& benchHost() {
    static BenchHost host;
    return host;
}

void BM_ExtractPackage(benchmark::State& state) {
    BenchHost& host = benchHost();
    for (auto _ : state) {
        if (!Zorv::extractPackage(u"C:\\bin", u"C:\\stage", u"bench")) state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kFilesPerKind * int64_t(kFileSize));
    (void)host;
}

// The same archive walked with stdio reads, uncompress per chunk and plain write() calls.
bool plainLoop(const std::string& archive, const std::string& out) {
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    if (!in) return false;
    std::unique_ptr<uint8_t[]> input(new uint8_t[0x80000]), output(new uint8_t[0x40000]);
    auto rd = [&](void* p, size_t n) { return std::fread(p, 1, n, in) == n; };
    uint8_t header[32];
    bool ok = rd(header, 32);
    uint32_t count = 0;
    std::memcpy(&count, header + 28, 4);
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint16_t len = 0;
        ok = rd(&len, 2);
        std::u16string name(len, u'\0');
        ok = ok && rd(name.data(), 2 * size_t(len));
        uint8_t kind = 0;
        ok = ok && rd(&kind, 1);
        if (!ok || kind == 0xFF) continue;
        uint32_t size = 0, unused = 0;
        ok = rd(&size, 4) && rd(&unused, 4);
        std::string path = out + "/";
        for (char16_t c : name) path += c == u'\\' ? '/' : char(c);
        fs::create_directories(fs::path(path).parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ok = ok && fd >= 0;
        for (uint32_t written = 0; ok && written < size;) {
            uint32_t packed = 0;
            ok = rd(&packed, 4) && rd(input.get(), packed);
            uLongf length = 0x40000;
            ok = ok && uncompress(output.get(), &length, input.get(), packed) == Z_OK &&
                 ::write(fd, output.get(), length) == ssize_t(length);
            written += uint32_t(length);
        }
        if (fd >= 0) ::close(fd);
    }
    std::fclose(in);
    return ok;
}

void BM_PlainUncompressLoop(benchmark::State& state) {
    BenchHost& host = benchHost();
    for (auto _ : state) {
        if (!plainLoop(host.dir + "/drives/C/bin/bench.vpk", host.dir + "/drives/C/stage/bench"))
            state.SkipWithError("plain loop failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kFilesPerKind * int64_t(kFileSize));
}

}  // namespace

BENCHMARK(BM_PlainUncompressLoop)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ExtractPackage)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();

// .vpk extraction against a plain loop of zlib uncompress over the same chunks writing the same files, the two run in
// turn (alternating which goes first) within every iteration, each into an empty folder; the CPU times of both and
// the wall and CPU ratios of each iteration are counters, as medians with their ranges. Cases: a 200 MB archive of
// large files (half compressible, half incompressible), and 2,500, 10,000 and 50,000 files of 4 KiB in one folder. The
// archives are made at run time in a temporary host.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/PlainVpkLoop.h"
#include "bench/RunFolder.h"
#include "bench/Timing.h"
#include "installer/worker/PackageArchive.h"
#include "platform/builder/HostBuilder.h"
#include "tools/vpkwrite/VpkWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 2 << 20;
constexpr int kFilesPerKind = 50;  // 2 x 50 x 2 MB = 200 MB

constexpr size_t kSmallFileSize = 4096;

const char* const kWords[] = {"camera ", "record ", "event ", "stream ", "alarm ", "client ", "server "};

void fillText(std::string& buf, std::mt19937_64& rng) {
    for (size_t k = 0; k < buf.size();) {
        const char* w = kWords[rng() % 7];
        for (; *w && k < buf.size(); ++w) buf[k++] = *w;
        if (rng() % 11 == 0 && k < buf.size()) buf[k++] = char('0' + rng() % 10);
    }
}

struct BenchHost {
    std::string dir;
    std::map<int, std::string> packages;  // file count (0: the large files) -> package name
    BenchHost() {
        dir = vantu::bench::RunFolder::get().next("host-");
        vantu::host::HostBuilder::create(dir, {});
        setenv("VANTU_HOST", dir.c_str(), 1);
        fs::create_directories(dir + "/drives/C/bin");
        fs::create_directories(dir + "/drives/C/stage");
    }
    ~BenchHost() { vantu::bench::RunFolder::remove(dir); }

    // The package of the case, written on first use.
    const std::string& package(int files) {
        auto it = packages.find(files);
        if (it != packages.end()) return it->second;
        const std::string name = files == 0 ? "large" : "small" + std::to_string(files);
        const fs::path src = dir + "/src";
        fs::remove_all(src);
        std::mt19937_64 rng(42);
        if (files == 0) {
            fs::create_directories(src / "text");
            fs::create_directories(src / "random");
            std::string buf(kFileSize, '\0');
            for (int i = 0; i < kFilesPerKind; ++i) {
                fillText(buf, rng);
                std::ofstream(src / "text" / ("t" + std::to_string(i) + ".log"), std::ios::binary)
                    .write(buf.data(), buf.size());
                for (size_t k = 0; k + 8 <= kFileSize; k += 8) {
                    const uint64_t v = rng();
                    std::memcpy(&buf[k], &v, 8);
                }
                std::ofstream(src / "random" / ("r" + std::to_string(i) + ".bin"), std::ios::binary)
                    .write(buf.data(), buf.size());
            }
        } else {
            fs::create_directories(src / "files");
            std::string buf(kSmallFileSize, '\0');
            for (int i = 0; i < files; ++i) {
                fillText(buf, rng);
                std::ofstream(src / "files" / ("File" + std::to_string(i) + ".dat"), std::ios::binary)
                    .write(buf.data(), buf.size());
            }
        }
        vantu::vpk::VpkWriter writer;
        writer.addFolder(src);
        writer.write(dir + "/drives/C/bin/" + name + ".vpk");
        fs::remove_all(src);
        return packages[files] = name;
    }
};

BenchHost& benchHost() {
    static BenchHost host;
    return host;
}

using Times = vantu::bench::Span;

Times timed(auto run) { return vantu::bench::timed(vantu::bench::processSeconds, run); }

// Argument: the number of small files, 0 for the large-file archive. The time is the extraction's wall time.
void BM_ExtractAgainstPlainLoop(benchmark::State& state) {
    BenchHost& host = benchHost();
    const int files = int(state.range(0));
    const std::string name = host.package(files);
    const std::string stage = host.dir + "/drives/C/stage/" + name;
    const std::u16string package(name.begin(), name.end());
    std::vector<double> extractCpu, plainCpu, plainWall, cpuRatio, wallRatio;
    bool extractFirst = false;
    for (auto _ : state) {
        Times e, p;
        auto runExtract = [&] {
            fs::remove_all(stage);
            e = timed([&] {
                if (!Zorv::extractPackage(u"C:\\bin", u"C:\\stage", package.c_str()))
                    state.SkipWithError("extraction failed");
            });
        };
        auto runPlain = [&] {
            fs::remove_all(stage);
            p = timed([&] {
                if (!vantu::bench::plainLoop(host.dir + "/drives/C/bin/" + name + ".vpk", stage))
                    state.SkipWithError("plain loop failed");
            });
        };
        vantu::bench::inTurn(extractFirst, runExtract, runPlain);
        extractCpu.push_back(1000 * e.cpu), plainCpu.push_back(1000 * p.cpu), plainWall.push_back(1000 * p.wall);
        cpuRatio.push_back(e.cpu / p.cpu), wallRatio.push_back(e.wall / p.wall);
        state.SetIterationTime(e.wall);
    }
    fs::remove_all(stage);
    vantu::bench::reportMedian(state, "cpu_ratio", cpuRatio);
    vantu::bench::reportMedian(state, "wall_ratio", wallRatio);
    vantu::bench::reportMedian(state, "extract_cpu_ms", extractCpu);
    vantu::bench::reportMedian(state, "plain_cpu_ms", plainCpu);
    vantu::bench::reportMedian(state, "plain_ms", plainWall);
}

}  // namespace

BENCHMARK(BM_ExtractAgainstPlainLoop)
    ->Arg(0)
    ->Arg(2500)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
// A few seconds an iteration: a fixed count gives the median enough of them.
BENCHMARK(BM_ExtractAgainstPlainLoop)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_MAIN();

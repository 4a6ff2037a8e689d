// Installing a package of 2,000 files into a host against msiextract of the same .msi. The package is made at
// run time from generated files with wixl.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/host/HostBuilder.h"
#include "platform/msi/Msi.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;

struct BenchHost {
    std::string dir;
    BenchHost() {
        char tmpl[] = "/tmp/vantu-msibench-XXXXXX";
        dir = mkdtemp(tmpl);
        vantu::host::HostBuilder::create(dir, {});
        setenv("VANTU_HOST", dir.c_str(), 1);
        const fs::path src = dir + "/src";
        std::mt19937 rng(7);
        std::ofstream wxs(src.string() + ".wxs");
        wxs << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
               "<Product Id=\"{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F7}\" Name=\"Bench\" Language=\"1033\" "
               "Version=\"1.0.0\" Manufacturer=\"VANTU\" UpgradeCode=\"{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F8}\">\n"
               "<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"/>\n"
               "<Media Id=\"1\" Cabinet=\"bench.cab\" EmbedCab=\"yes\"/>\n"
               "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
        std::string refs;
        for (int d = 0; d < kFolders; ++d) {
            fs::create_directories(src / ("d" + std::to_string(d)));
            wxs << "<Directory Id=\"D" << d << "\" Name=\"d" << d << "\">\n";
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const std::string id = "f" + std::to_string(d) + "_" + std::to_string(f);
                std::string content(1024 + rng() % 8192, '\0');
                for (auto& c : content) c = char('a' + rng() % 16);
                std::ofstream(src / ("d" + std::to_string(d)) / (id + ".dat"), std::ios::binary) << content;
                wxs << "<Component Id=\"C" << id << "\" Guid=\"*\"><File Id=\"" << id << "\" Name=\"" << id
                    << ".dat\" Source=\"src/d" << d << "/" << id << ".dat\" KeyPath=\"yes\"/></Component>\n";
                refs += "<ComponentRef Id=\"C" + id + "\"/>";
            }
            wxs << "</Directory>\n";
        }
        wxs << "</Directory>\n<Feature Id=\"All\" Level=\"1\">" << refs << "</Feature>\n</Product>\n</Wix>\n";
        wxs.close();
        fs::create_directories(dir + "/drives/C/pkgs");
        const std::string cmd = "cd " + dir + " && wixl -o drives/C/pkgs/bench.msi src.wxs";
        if (std::system(cmd.c_str()) != 0) std::abort();
        fs::remove_all(src);
    }
    ~BenchHost() { fs::remove_all(dir); }
};

BenchHost& benchHost() {
    static BenchHost host;
    return host;
}

void BM_MsiInstallProduct(benchmark::State& state) {
    benchHost();
    for (auto _ : state) {
        if (MsiInstallProductW(u"C:\\pkgs\\bench.msi", u"TARGETDIR=C:\\Bench") != 0)
            state.SkipWithError("install failed");
        state.PauseTiming();
        MsiConfigureProductW(u"{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F7}", INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT);
        state.ResumeTiming();
    }
}

void BM_Msiextract(benchmark::State& state) {
    BenchHost& host = benchHost();
    const std::string out = host.dir + "/extract";
    const std::string cmd = "msiextract -C " + out + " " + host.dir + "/drives/C/pkgs/bench.msi >/dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("msiextract failed");
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Msiextract)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MsiInstallProduct)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();

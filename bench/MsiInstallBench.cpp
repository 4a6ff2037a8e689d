// Installing a package with the stand-in msiexec.exe against msiextract of the same .msi, each as a whole process
// (what a user pays, start-up included), the two in turn within every iteration so that a drift of the machine's
// speed touches both. Two packages, made at run time with wixl: 2,000 generated files in 20 folders, and a tree
// shaped like a product's documentation (4,900 files of 128 B to 240 KB in 700 nested folders, about 160 MB, with
// names that differ only in case), listed with wixl-heat. Counters: the install's wall time per run (the
// benchmark's time), msiextract's, their ratio, and the peak memory of each process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/builder/HostBuilder.h"
#include "tests/support/DocumentTree.h"

extern char** environ;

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
        fs::create_directories(dir + "/drives/C/pkgs");
        fs::create_directories(dir + "/drives/C/Windows/System32");
        fs::copy_file(VANTU_STANDIN, dir + "/drives/C/Windows/System32/msiexec.exe");
    }
    ~BenchHost() { fs::remove_all(dir); }

    std::string package(const std::string& name) const { return dir + "/drives/C/pkgs/" + name + ".msi"; }

    // 2,000 files of 1 to 9 KB in 20 folders, written as a WiX source by hand.
    void makeFlatPackage() const {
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
        const std::string cmd = "cd " + dir + " && wixl -o " + package("flat") + " src.wxs";
        if (std::system(cmd.c_str()) != 0) std::abort();
        fs::remove_all(src);
        fs::remove(src.string() + ".wxs");
    }

    void makeDocumentPackage() const {
        vantu::test::DocumentTreeShape shape;
        shape.files = 4900;
        shape.folders = 700;
        shape.minSize = 128;
        shape.maxSize = 240000;
        const fs::path tree = dir + "/work/tree";
        vantu::test::writeDocumentTree(tree, shape);
        if (!vantu::test::buildDocumentPackage(tree, package("docs"))) std::abort();
        fs::remove_all(dir + "/work");
    }
};

BenchHost& benchHost() {
    static BenchHost host;
    return host;
}

struct Run {
    double wall = 0;  // seconds
    double peakMiB = 0;
};

// Runs a program to its end with its output thrown away.
Run run(const std::string& path, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return {std::chrono::duration<double>(end - start).count(), double(usage.ru_maxrss) / 1024};
}

void installAgainstMsiextract(benchmark::State& state, const std::string& name, const std::string& productCode) {
    BenchHost& host = benchHost();
    if (!fs::exists(host.package(name))) name == "flat" ? host.makeFlatPackage() : host.makeDocumentPackage();
    const std::string msiexec = host.dir + "/drives/C/Windows/System32/msiexec.exe";
    const std::string target = host.dir + "/drives/C/Run";
    const std::string record = host.dir + "/drives/C/Windows/Installer/" + productCode + ".ipi";
    const std::string out = host.dir + "/extract";
    double installWall = 0, extractWall = 0, installPeak = 0, extractPeak = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto install = [&] {
            return run(msiexec, {"msiexec.exe", "/i", "C:\\pkgs\\" + name + ".msi", "TARGETDIR=C:\\Run", "/qn"});
        };
        auto extract = [&] { return run("/usr/bin/msiextract", {"msiextract", "-C", out, host.package(name)}); };
        Run a, b;
        if (n % 2 == 0) {
            a = install(), b = extract();
        } else {
            b = extract(), a = install();
        }
        state.SetIterationTime(a.wall);
        installWall += a.wall, extractWall += b.wall;
        installPeak = std::max(installPeak, a.peakMiB), extractPeak = std::max(extractPeak, b.peakMiB);
        ++n;
        // A fresh install each time: the files, the product's record and the extraction go.
        fs::remove_all(target);
        fs::remove(record);
        fs::remove_all(out);
    }
    state.counters["msiextract_ms"] = 1000 * extractWall / double(n);
    state.counters["wall_ratio"] = installWall / extractWall;
    state.counters["peak_MiB"] = installPeak;
    state.counters["msiextract_peak_MiB"] = extractPeak;
    state.counters["peak_ratio"] = installPeak / extractPeak;
}

void BM_FlatPackage(benchmark::State& state) {
    installAgainstMsiextract(state, "flat", "{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F7}");
}

void BM_DocumentTreePackage(benchmark::State& state) {
    installAgainstMsiextract(state, "docs", vantu::test::kDocumentTreeProductCode);
}

}  // namespace

BENCHMARK(BM_FlatPackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3);
BENCHMARK(BM_DocumentTreePackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK_MAIN();

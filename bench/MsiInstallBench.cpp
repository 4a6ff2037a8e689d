// Installing a package with the stand-in msiexec.exe against msiextract of the same .msi, each as a whole process
// (what a user pays, start-up included), the two in turn within every iteration so that a drift of the machine's
// speed touches both. Packages made at run time: 2,000 generated files in 20 folders and a tree shaped like a
// product's documentation (4,900 files of 128 B to 240 KB in 700 nested folders, about 160 MB, with names that
// differ only in case, listed with wixl-heat), both built with wixl; and large trees of small files (5,000, 21,000
// and 50,000 files of 128 B to 4 KB in 110 folders), written as installer tables with msibuild and a cabinet made
// with libgcab, since wixl takes over a minute for 21,000 files. Counters, each the median of the iterations with
// its range (_min, _max): the install's wall time per run (the benchmark's time), msiextract's, the wall-time
// ratio, the peak memory of each process (its ru_maxrss, through GNU time) and its ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libgcab.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/Timing.h"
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
        dir = vantu::bench::RunFolder::get().next("host-");
        vantu::host::HostBuilder::create(dir, {});
        setenv("VANTU_HOST", dir.c_str(), 1);
        fs::create_directories(dir + "/drives/C/pkgs");
        fs::create_directories(dir + "/drives/C/Windows/System32");
        fs::copy_file(VANTU_STANDIN, dir + "/drives/C/Windows/System32/msiexec.exe");
    }
    ~BenchHost() { vantu::bench::RunFolder::remove(dir); }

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

    // files small files (128 B to 4 KB, mostly text) in 100 folders, ten below each of ten below the install
    // folder; one component per file and keys of wixl's length, as a real tree's package has them.
    void makeLargePackage(const std::string& name, int files, const std::string& productCode) const {
        const fs::path work = dir + "/work-" + name;
        fs::create_directories(work);
        std::mt19937_64 rng{uint64_t(files)};
        auto hexId = [&](const char* prefix) {
            char b[40];
            std::snprintf(b, sizeof b, "%s%016llX%016llX", prefix, static_cast<unsigned long long>(rng()),
                          static_cast<unsigned long long>(rng()));
            return std::string(b);
        };
        auto guid = [&] {
            const std::string h = hexId("");
            return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
                   h.substr(20, 12) + "}";
        };
        static const char* const kWords[] = {"api",   "guide",   "camera",  "stream", "event", "reference", "index",
                                             "setup", "server",  "client",  "alarm",  "video", "record",    "storage",
                                             "user",  "network", "release", "admin",  "howto", "overview"};
        static const char* const kExtensions[] = {".html", ".css", ".js", ".png", ".txt", ".xml"};
        std::string text;
        while (text.size() < (1u << 16))
            text += "<p>" + std::string(kWords[rng() % 20]) + " " + kWords[rng() % 20] + "</p>\n";

        std::ofstream property(work / "Property.idt"), directory(work / "Directory.idt"),
            component(work / "Component.idt"), file(work / "File.idt"), feature(work / "Feature.idt"),
            featureComponents(work / "FeatureComponents.idt"), media(work / "Media.idt");
        property << "Property\tValue\ns72\tl0\nProperty\tProperty\nProductCode\t" << productCode
                 << "\nProductName\tLarge " << files << "\nProductVersion\t1.0.0\nProductLanguage\t1033\n"
                 << "Manufacturer\tVANTU\nUpgradeCode\t" << guid() << "\nALLUSERS\t1\n";
        directory << "Directory\tDirectory_Parent\tDefaultDir\ns72\tS72\tl255\nDirectory\tDirectory\n"
                  << "TARGETDIR\t\tSourceDir\nINSTALLDIR\tTARGETDIR\tLarge\n";
        std::vector<std::string> leaves;
        for (int g = 0; g < 10; ++g) {
            const std::string group = hexId("dir");
            directory << group << "\tINSTALLDIR\t" << kWords[g] << g << "\n";
            for (int l = 0; l < 10; ++l) {
                leaves.push_back(hexId("dir"));
                directory << leaves.back() << "\t" << group << "\t" << kWords[(g + l) % 20] << "-" << l << "\n";
            }
        }
        component << "Component\tComponentId\tDirectory_\tAttributes\tCondition\tKeyPath\n"
                     "s72\tS38\ts72\ti2\tS255\tS72\nComponent\tComponent\n";
        file << "File\tComponent_\tFileName\tFileSize\tVersion\tLanguage\tAttributes\tSequence\n"
                "s72\ts72\tl255\ti4\tS72\tS20\tI2\ti4\nFile\tFile\n";
        feature << "Feature\tFeature_Parent\tTitle\tDescription\tDisplay\tLevel\tDirectory_\tAttributes\n"
                   "s38\tS38\tL64\tL255\tI2\ti2\tS72\ti2\nFeature\tFeature\nAll\t\t\t\t2\t1\t\t0\n";
        featureComponents << "Feature_\tComponent_\ns38\ts72\nFeatureComponents\tFeature_\tComponent_\n";
        media << "DiskId\tLastSequence\tDiskPrompt\tCabinet\tVolumeLabel\tSource\ni2\ti4\tL64\tS255\tS32\tS72\n"
                 "Media\tDiskId\n1\t"
              << files << "\t\t#large.cab\t\t\n";

        GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
        GError* err = nullptr;
        std::string firstKey, firstComponent;
        for (int i = 0; i < files; ++i) {
            const std::string key = hexId("fil"), comp = hexId("cmp");
            const std::string leaf = leaves[rng() % leaves.size()];
            const std::string longName =
                std::string(kWords[rng() % 20]) + "-" + kWords[rng() % 20] + std::to_string(i) + kExtensions[rng() % 6];
            const size_t size = size_t(std::exp(std::log(128.0) + std::log(32.0) * double(rng() % 10000) / 1e4));
            std::string content(size, '\0');
            const size_t from = rng() % (text.size() / 2);
            for (size_t k = 0; k < size; ++k) content[k] = text[(from + k) % text.size()];
            if (i == 0) firstKey = key, firstComponent = comp;
            component << comp << "\t" << guid() << "\t" << leaf << "\t0\t\t" << key << "\n";
            file << key << "\t" << comp << "\t" << longName << "\t" << size << "\t\t\t512\t" << i + 1 << "\n";
            featureComponents << "All\t" << comp << "\n";
            GBytes* bytes = g_bytes_new(content.data(), content.size());
            GCabFile* entry = gcab_file_new_with_bytes(key.c_str(), bytes);
            if (!gcab_folder_add_file(folder, entry, FALSE, nullptr, &err)) std::abort();
            g_object_unref(entry);
            g_bytes_unref(bytes);
        }
        // A few registry values naming the install folder and a file, as a product's package has.
        std::ofstream(work / "Registry.idt")
            << "Registry\tRoot\tKey\tName\tValue\tComponent_\ns72\ti2\tl255\tL255\tL0\ts72\nRegistry\tRegistry\n"
            << "regDir\t2\tSOFTWARE\\VANTU\\Large\tInstallDir\t[INSTALLDIR]\t" << firstComponent << "\n"
            << "regFile\t2\tSOFTWARE\\VANTU\\Large\tFirstFile\t[#" << firstKey << "]\t" << firstComponent << "\n"
            << "regCount\t2\tSOFTWARE\\VANTU\\Large\tFiles\t#" << files << "\t" << firstComponent << "\n";
        for (auto* s : {&property, &directory, &component, &file, &feature, &featureComponents, &media}) s->close();
        GCabCabinet* cabinet = gcab_cabinet_new();
        GFile* cabFile = g_file_new_for_path((work / "large.cab").c_str());
        GFileOutputStream* out = g_file_replace(cabFile, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &err);
        if (!out || !gcab_cabinet_add_folder(cabinet, folder, &err) ||
            !gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(out), nullptr, nullptr, nullptr, &err) ||
            !g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, &err))
            std::abort();
        g_object_unref(out);
        g_object_unref(cabFile);
        g_object_unref(cabinet);
        g_object_unref(folder);
        // msibuild takes the summary information last.
        const std::string cmd =
            "cd " + work.string() + " && msibuild " + package(name) +
            " -i Property.idt Directory.idt Component.idt File.idt Feature.idt "
            "FeatureComponents.idt Media.idt Registry.idt -a large.cab large.cab -s Large VANTU 'Intel;1033' " +
            guid();
        if (std::system(cmd.c_str()) != 0) std::abort();
        fs::remove_all(work);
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

// Runs a program to its end with its output thrown away. Its peak memory is what GNU time reads from wait4 for it:
// a process spawned from the benchmark directly would report at least the benchmark's own peak, which its exec
// records as the new program's.
Run run(const std::string& path, std::vector<std::string> args) {
    const std::string peakFile = benchHost().dir + "/peak";
    args.erase(args.begin());
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile, path});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    double peakKiB = 0;
    std::ifstream(peakFile) >> peakKiB;
    if (peakKiB <= 0) std::abort();
    return {std::chrono::duration<double>(end - start).count(), peakKiB / 1024};
}

void installAgainstMsiextract(benchmark::State& state, const std::string& name, const std::string& productCode,
                              const std::function<void()>& make) {
    BenchHost& host = benchHost();
    if (!fs::exists(host.package(name))) make();
    const std::string msiexec = host.dir + "/drives/C/Windows/System32/msiexec.exe";
    const std::string target = host.dir + "/drives/C/Run";
    const std::string record = host.dir + "/drives/C/Windows/Installer/" + productCode + ".ipi";
    const std::string out = host.dir + "/extract";
    std::vector<double> installMs, extractMs, wallRatio, installPeak, extractPeak, peakRatio;
    for (auto _ : state) {
        auto install = [&] {
            return run(msiexec, {"msiexec.exe", "/i", "C:\\pkgs\\" + name + ".msi", "TARGETDIR=C:\\Run", "/qn"});
        };
        auto extract = [&] { return run("/usr/bin/msiextract", {"msiextract", "-C", out, host.package(name)}); };
        Run a, b;
        if (installMs.size() % 2 == 0) {
            a = install(), b = extract();
        } else {
            b = extract(), a = install();
        }
        state.SetIterationTime(a.wall);
        installMs.push_back(1000 * a.wall), extractMs.push_back(1000 * b.wall), wallRatio.push_back(a.wall / b.wall);
        installPeak.push_back(a.peakMiB), extractPeak.push_back(b.peakMiB), peakRatio.push_back(a.peakMiB / b.peakMiB);
        // A fresh install each time: the files, the product's record and the extraction go.
        fs::remove_all(target);
        fs::remove(record);
        fs::remove_all(out);
    }
    vantu::bench::reportMedian(state, "install_ms", installMs);
    vantu::bench::reportMedian(state, "msiextract_ms", extractMs);
    vantu::bench::reportMedian(state, "wall_ratio", wallRatio);
    vantu::bench::reportMedian(state, "peak_MiB", installPeak);
    vantu::bench::reportMedian(state, "msiextract_peak_MiB", extractPeak);
    vantu::bench::reportMedian(state, "peak_ratio", peakRatio);
}

void BM_FlatPackage(benchmark::State& state) {
    installAgainstMsiextract(state, "flat", "{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F7}",
                             [] { benchHost().makeFlatPackage(); });
}

void BM_DocumentTreePackage(benchmark::State& state) {
    installAgainstMsiextract(state, "docs", vantu::test::kDocumentTreeProductCode,
                             [] { benchHost().makeDocumentPackage(); });
}

// A large tree of small files; the argument is the number of files.
void BM_LargePackage(benchmark::State& state) {
    const int files = int(state.range(0));
    const std::string name = "large" + std::to_string(files);
    char code[40];
    std::snprintf(code, sizeof code, "{6E1F2A3B-4C5D-4E6F-8091-%012d}", files);
    installAgainstMsiextract(state, name, code, [&] { benchHost().makeLargePackage(name, files, code); });
}

}  // namespace

BENCHMARK(BM_FlatPackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3);
BENCHMARK(BM_DocumentTreePackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK(BM_LargePackage)
    ->Arg(5000)
    ->Arg(21000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_MAIN();

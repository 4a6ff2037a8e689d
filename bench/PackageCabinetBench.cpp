// Extracting every file of the demo's oBRI.msi (MSZIP, nine files of about 1.4 MB) in this process: MsiPackage's
// extraction, each file written to a descriptor opened beforehand, against the cabinet library writing the same
// cabinet's files to paths itself (what msiextract does), after the same package open. The two run in turn in every
// iteration, the package's first. Counters: each side's wall time and their ratio, medians of the iterations with
// their range, and package_first_ms: the first extraction of the process (libraries loaded, memory not yet grown),
// as in an install, where it is the only one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/Timing.h"
#include "platform/msi/MsiLibrary.h"
#include "platform/msi/MsiPackage.h"

namespace {

namespace fs = std::filesystem;
using vantu::msi::MsiLibrary;
using vantu::msi::MsiPackage;

const std::string kPackage = std::string(VANTU_BINARY_DIR) + "/resources/packages/oBRI.msi";

bool extractWithPackage(const std::string& out) {
    std::string error;
    const auto package = MsiPackage::open(kPackage, error);
    if (!package) return false;
    std::vector<std::string> keys;
    package->eachFile([&](const MsiPackage::File& f) {
        keys.push_back(f.key);
        return true;
    });
    return package->extractFiles(
        keys, [&](size_t i) { return ::open((out + "/" + keys[i]).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644); },
        [](size_t) {}, error);
}

// The plain way: the package's cabinet stream handed to the cabinet library, which writes each file to a path.
bool extractWithLibrary(const std::string& out) {
    std::string error;
    const MsiLibrary* lib = MsiLibrary::get(error);
    if (!lib) return false;
    GError* err = nullptr;
    LibmsiDatabase* db = lib->libmsi_database_new(kPackage.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &err);
    if (!db) return false;
    bool ok = false;
    LibmsiQuery* query = lib->libmsi_query_new(db, "SELECT `Cabinet` FROM `Media`", &err);
    std::string cabinet;
    if (query && lib->libmsi_query_execute(query, nullptr, &err)) {
        if (LibmsiRecord* rec = lib->libmsi_query_fetch(query, &err)) {
            gchar* s = lib->libmsi_record_get_string(rec, 1);
            cabinet = s ? s : "";
            lib->g_free(s);
            lib->g_object_unref(rec);
        }
        lib->libmsi_query_close(query, nullptr);
    }
    if (query) lib->g_object_unref(query);
    lib->g_clear_error(&err);
    LibmsiRecord* name = lib->libmsi_record_new(1);
    lib->libmsi_record_set_string(name, 1, cabinet.c_str() + 1);
    query = lib->libmsi_query_new(db, "SELECT `Data` FROM `_Streams` WHERE `Name` = ?", &err);
    if (query && lib->libmsi_query_execute(query, name, &err)) {
        if (LibmsiRecord* rec = lib->libmsi_query_fetch(query, &err)) {
            GInputStream* in = lib->libmsi_record_get_stream(rec, 1);
            GCabCabinet* cab = lib->gcab_cabinet_new();
            GFile* folder = lib->g_file_new_for_path(out.c_str());
            ok = in && lib->gcab_cabinet_load(cab, in, nullptr, &err) &&
                 lib->gcab_cabinet_extract(cab, folder, nullptr, nullptr, nullptr, nullptr, &err);
            lib->g_object_unref(folder);
            lib->g_object_unref(cab);
            if (in) lib->g_object_unref(in);
            lib->g_object_unref(rec);
        }
        lib->libmsi_query_close(query, nullptr);
    }
    if (query) lib->g_object_unref(query);
    lib->g_object_unref(name);
    lib->g_object_unref(db);
    lib->g_clear_error(&err);
    return ok;
}

void BM_PackageCabinetAgainstLibrary(benchmark::State& state) {
    const std::string dir = vantu::bench::RunFolder::get().next("cabinets-");
    std::vector<double> package, library, ratio;
    bool packageFirst = true;
    int round = 0;
    for (auto _ : state) {
        const std::string a = dir + "/p" + std::to_string(round), b = dir + "/l" + std::to_string(round);
        ++round;
        fs::create_directories(a);
        fs::create_directories(b);
        vantu::bench::Span p, l;
        vantu::bench::inTurn(
            packageFirst,
            [&] {
                p = vantu::bench::timed(vantu::bench::processSeconds, [&] {
                    if (!extractWithPackage(a)) state.SkipWithError("MsiPackage failed");
                });
            },
            [&] {
                l = vantu::bench::timed(vantu::bench::processSeconds, [&] {
                    if (!extractWithLibrary(b)) state.SkipWithError("the cabinet library failed");
                });
            });
        state.SetIterationTime(p.wall);
        package.push_back(p.wall * 1e3);
        library.push_back(l.wall * 1e3);
        ratio.push_back(p.wall / l.wall);
        fs::remove_all(a);
        fs::remove_all(b);
    }
    vantu::bench::RunFolder::remove(dir);
    if (!package.empty()) state.counters["package_first_ms"] = package.front();
    vantu::bench::reportMedian(state, "package_ms", package);
    vantu::bench::reportMedian(state, "library_ms", library);
    vantu::bench::reportMedian(state, "wall_ratio", ratio);
}

}  // namespace

BENCHMARK(BM_PackageCabinetAgainstLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();

// A headless fresh install of the demo product (the install worker on the client road, after the flow's
// extraction of the additional programs) against the same work done directly: both extractions, msiexec of
// oBRI.msi and the same program starts. Each iteration runs on a fresh demo host at time scale 0.001.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "installer/shared/PackageUtil.h"
#include "installer/worker/InstallWorker.h"
#include "installer/worker/PackageArchive.h"
#include "platform/builder/HostBuilder.h"
#include "platform/host/Clock.h"
#include "platform/proc/HostProcesses.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ShellApi.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kTarget = u"C:\\oBRI";
constexpr const char16_t* kStaging = u"C:\\oBRI\\Install\\3.3.6(OBR3363)";

class DemoHost {
public:
    DemoHost() {
        char pattern[] = "/tmp/vantu-installbench-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        vantu::host::HostOptions options;
        options.buildDir = VANTU_BINARY_DIR;
        options.programs = true;
        options.demo = true;
        vantu::host::HostBuilder::create(dir_, options);
        ::setenv("VANTU_HOST", dir_.c_str(), 1);
        ::setenv("VANTU_TIME_SCALE", "0.001", 1);
        vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
        SHCreateDirectoryExW(nullptr, kStaging, nullptr);
    }
    ~DemoHost() {
        vantu::proc::HostProcesses processes(dir_);
        for (const auto& r : processes.running()) processes.terminate(r, 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

bool run(std::u16string command, const char16_t* folder) {
    return Zorv::runProcess(command.data(), folder, SW_HIDE, 0, INFINITE) == 0;
}

void BM_InstallWorkerFreshInstall(benchmark::State& state) {
    vantu::host::ScopedTimeScale scale(0.001);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<DemoHost>();
        state.ResumeTiming();
        if (!Zorv::extractPackage(u"C:\\Setup\\bin", kStaging, u"EpsaryPrograms")) state.SkipWithError("extract");
        Zorv::InstallWorker worker(u"", kTarget, 4096, 0x10000, kStaging,
                                   Zorv::ProductIdentity(0, Zorv::ProductIdentity::kClientEdition));
        if (!worker.installStart()) state.SkipWithError("install failed");
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

// The same extractions, package and program starts without the worker.
void BM_DirectBaseline(benchmark::State& state) {
    vantu::host::ScopedTimeScale scale(0.001);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<DemoHost>();
        state.ResumeTiming();
        bool ok = Zorv::extractPackage(u"C:\\Setup\\bin", kStaging, u"EpsaryPrograms") &&
                  Zorv::extractPackage(u"C:\\Setup\\bin", kStaging, u"oBRI");
        SHCreateDirectoryExW(nullptr, u"C:\\oKAL_temp_bench", nullptr);
        ok = ok && run(u"\"C:\\oBRI\\Install\\3.3.6(OBR3363)\\oBRI\\vcredist_x86\\vcredist_x86.exe\" /q:a "
                       u"/T:C:\\oKAL_temp_bench /c:\"msiexec /i vcredist.msi /qn\"",
                       u"C:\\oBRI\\Install\\3.3.6(OBR3363)\\oBRI\\vcredist_x86");
        ok = ok && run(u"msiexec /i \"C:\\oBRI\\Install\\3.3.6(OBR3363)\\oBRI\\oBRI.msi\" /qn TARGETDIR=\"C:\\oBRI\" "
                       u"ARPSYSTEMCOMPONENT=1",
                       nullptr);
        ok = ok && run(u"\"C:\\oBRI\\Client\\mDNSResponder.exe\" -install", kTarget);
        for (const char16_t* program :
             {u"Client\\Y4ConfTool", u"Client\\D4Uzidiv", u"Server\\KorvaneService", u"Server\\DurnelService"}) {
            const std::u16string path = std::u16string(kTarget) + u"\\" + program + u".exe";
            ok = ok && run(u"netsh firewall add allowedprogram \"" + path + u"\" x ENABLE", kTarget);
        }
        SHCreateDirectoryExW(nullptr, u"C:\\oBRI\\Client\\profile", nullptr);
        ok = ok && run(u"CACLS \"C:\\oBRI\\Client\\profile\" /T /E /G Users:C", kTarget);
        if (!ok) state.SkipWithError("a step failed");
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_InstallWorkerFreshInstall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DirectBaseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();

// A fresh install of the demo product, on fresh demo hosts:
// - BM_InstallAgainstDirectExtraction: the real Install.exe, a process of its own with its wizard answered by a
//   script at time scale 0.01, against extracting the same bytes directly: both .vpk by a plain zlib loop, the
//   product's .msi by msiextract (the redistributable's .msi is installed by its own program, among the programs). Both
//   run in turn in every iteration (alternating which goes first); the time is Install's, the wall and CPU ratios are
//   counters (CPU: this process and the children it reaped). With the extraction, the programs the install starts are
//   started plainly on a host of their own, in its order and folders (programs_ms); with_programs_*_ratio sets Install
//   against the two together: its work, done plainly.
// - BM_InstallWorkerFreshInstall against BM_DirectBaseline: the install worker in this process (after the flow's
//   extraction of the additional programs) against the same extractions, msiexec of oBRI.msi and program starts.
// Every host lives in one temporary folder of the run, which goes at its end, after a failure and on SIGINT, SIGTERM,
// SIGHUP or an abort too; a host goes once its processes ended. A run's folder is named by its process, so that the
// next run removes what a killed one left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/PlainVpkLoop.h"
#include "bench/RunFolder.h"
#include "bench/Timing.h"
#include "installer/shared/PackageUtil.h"
#include "installer/worker/InstallWorker.h"
#include "installer/worker/PackageArchive.h"
#include "platform/builder/HostBuilder.h"
#include "platform/host/Clock.h"
#include "platform/proc/HostProcesses.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ShellApi.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kTarget = u"C:\\oBRI";
constexpr const char16_t* kStaging = u"C:\\oBRI\\Install\\3.3.6(OBR3363)";

// Ends what a host still runs (the started client): a program that writes into its host while it is removed would
// leave part of it behind.
void endHostProcesses(const std::string& dir);
void reapChildren(bool wait);

using vantu::bench::RunFolder;

// The run's folder; at its end the programs its hosts still run are ended and reaped first. Programs that the
// started programs leave running become this process's children when their parents end, so that they are reaped
// (and their time counted) before their host goes, and ended with the run on a signal.
RunFolder& runFolder() {
    static const bool prepared = [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        RunFolder::get().beforeRemoval([](const fs::path& dir) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir, ec))
                if (entry.path().filename().string().starts_with("host-")) endHostProcesses(entry.path().string());
            reapChildren(true);
        });
        return true;
    }();
    (void)prepared;
    return RunFolder::get();
}

void endHostProcesses(const std::string& dir) {
    vantu::proc::HostProcesses processes(dir);
    for (const auto& r : processes.running()) processes.terminate(r, 1);
}

// Reaps every child that has ended; with wait, waits up to the time-out for all of them.
void reapChildren(bool wait) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid > 0) continue;
        if (pid < 0 || !wait || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class DemoHost {
public:
    explicit DemoHost(bool inProcess) : dir_(runFolder().next("host-")) {
        vantu::host::HostOptions options;
        options.buildDir = VANTU_BINARY_DIR;
        options.programs = true;
        options.demo = true;
        try {
            vantu::host::HostBuilder::create(dir_, options);
        } catch (...) {
            RunFolder::remove(dir_);
            throw;
        }
        if (inProcess) {
            ::setenv("VANTU_HOST", dir_.c_str(), 1);
            ::setenv("VANTU_TIME_SCALE", "0.001", 1);
            vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
            SHCreateDirectoryExW(nullptr, kStaging, nullptr);
        }
    }
    ~DemoHost() {
        endHostProcesses(dir_);
        reapChildren(true);
        RunFolder::remove(dir_);
    }
    DemoHost(const DemoHost&) = delete;
    DemoHost& operator=(const DemoHost&) = delete;

    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Starts the program with posix_spawn (nothing of this process is copied) in the folder (none: this one), its
// standard streams on /dev/null, with this process's environment and the extra entries; its id, -1 when it did not
// start.
pid_t spawnIn(const std::vector<std::string>& argv, const std::string& folder,
              const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& extra : extraEnvironment) env.push_back(extra);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits for the child's end; its exit status, -1 when it did not exit by itself.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program in the folder with the extra environment; its exit status, -1 when it did not start.
int runProcess(const std::vector<std::string>& argv, const std::string& folder,
               const std::vector<std::string>& extraEnvironment) {
    const pid_t pid = spawnIn(argv, folder, extraEnvironment);
    return pid < 0 ? -1 : waitFor(pid);
}

// The answers of a fresh install: the language, then Next on every page to the end.
const char kAnswers[] =
    "dialog Setup Language Selector\nenter\n"
    "dialog oBRI\nexpect 1008 Welcome to the oBRI Setup Wizard\nclick 1\n"
    "dialog oBRI\nexpect 1008 Select Installation Folder\nclick 1\n"
    "dialog oBRI\nexpect 1008 Confirm Installation\nclick 1\n"
    "dialog oBRI\nexpect 1008 Installing oBRI\n"
    "dialog oBRI\nexpect 1008 Installation Complete\nclick 1\n";

bool runInstall(const DemoHost& host) {
    const std::string answers = host.dir() + "/answers.txt";
    std::ofstream(answers) << kAnswers;
    const std::string setup = host.dir() + "/drives/C/Setup";
    return runProcess({setup + "/Install.exe"}, setup,
                      {"VANTU_HOST=" + host.dir(), "VANTU_UI=script:" + answers, "VANTU_TIME_SCALE=0.01"}) == 0;
}

// The bytes the install unpacks itself, extracted directly into a folder of its own.
bool extractDirectly(const std::string& out) {
    const std::string bin = std::string(VANTU_BINARY_DIR) + "/hostfiles/Setup/bin";
    const std::string staging = out + "/staging";
    bool ok = vantu::bench::plainLoop(bin + "/EpsaryPrograms.vpk", staging) &&
              vantu::bench::plainLoop(bin + "/oBRI.vpk", staging);
    // The redistributable's package is installed by its own program among the plain runs, as the install has it.
    return ok && runProcess({"/usr/bin/msiextract", "-C", out + "/target", staging + "/oBRI.msi"}, "", {}) == 0;
}

// The programs the install starts, in its order, each in the folder it is started in: on a fresh demo host where
// they were put beforehand as the packages put them, started plainly (posix_spawn, wait) with nothing around them.
// The client is waited for until it is idle, as the install waits for it; the service it starts keeps running.
struct PlainRun {
    std::string image;  // Windows path
    std::vector<std::string> arguments;
    std::string folder;  // Windows path
    bool untilIdle = false;
};

const std::string kClient = "C:\\oBRI\\Client";
const std::string kServer = "C:\\oBRI\\Server";
const std::string kDotNet = "C:\\oBRI\\Install\\3.3.6(OBR3363)\\EpsaryPrograms\\dotnetfx";
const std::string kRedist = "C:\\oBRI\\Install\\3.3.6(OBR3363)\\oBRI\\vcredist_x86";
const std::string kRedistTemp = "C:\\oKAL_temp_plain";
const std::string kSystem = "C:\\Windows\\System32";

std::vector<PlainRun> plainRuns() {
    std::vector<PlainRun> runs = {
        {kDotNet + "\\dotnetfx.exe", {"/q:a", "/c:install /l /qn"}, kDotNet},
        {kRedist + "\\vcredist_x86.exe", {"/q:a", "/T:" + kRedistTemp, "/c:msiexec /i vcredist.msi /qn"}, kRedist},
        {kClient + "\\mDNSResponder.exe", {"-install"}, kClient},
    };
    for (const auto& [folder, program] : {std::pair{kClient, "Y4ConfTool"}, std::pair{kClient, "D4Uzidiv"},
                                          std::pair{kServer, "KorvaneService"}, std::pair{kServer, "DurnelService"}})
        runs.push_back({kSystem + "\\netsh.exe",
                        {"firewall", "add", "allowedprogram", folder + "\\" + program + ".exe", program, "ENABLE"},
                        folder});
    for (const std::string& folder : {kClient, kServer})
        runs.push_back(
            {kSystem + "\\CACLS.exe", {folder + "\\profile", "/T", "/E", "/G", "Users:C"}, folder + "\\profile"});
    runs.push_back({kClient + "\\D4Uzidiv.exe", {}, kClient, true});
    return runs;
}

std::string onHost(const DemoHost& host, const std::string& windowsPath) {
    std::string path = host.dir() + "/drives/C" + windowsPath.substr(2);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Puts the programs and the redistributable's package where the extraction and the packages put them.
bool placePrograms(const DemoHost& host) {
    const std::string packages = std::string(VANTU_BINARY_DIR) + "/resources/packages";
    std::error_code ec;
    bool ok = true;
    for (const std::string& folder : {kDotNet, kRedist, kRedistTemp, kClient + "\\profile", kServer + "\\profile"}) {
        fs::create_directories(onHost(host, folder), ec);
        ok = ok && !ec;
    }
    for (const std::string& program : {kDotNet + "\\dotnetfx.exe", kRedist + "\\vcredist_x86.exe",
                                       kClient + "\\mDNSResponder.exe", kClient + "\\D4Uzidiv.exe"}) {
        fs::copy_file(packages + "/stage/standin.exe", onHost(host, program), fs::copy_options::overwrite_existing, ec);
        ok = ok && !ec;
    }
    fs::copy_file(packages + "/vcredist.msi", onHost(host, kRedist + "\\vcredist.msi"),
                  fs::copy_options::overwrite_existing, ec);
    return ok && !ec;
}

// Starts one run plainly and waits for its end (or, for the client, until it is idle); the started client's id
// goes to started.
bool runPlainly(const DemoHost& host, const PlainRun& run, pid_t& started) {
    std::vector<std::string> argv = {onHost(host, run.image)};
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    const pid_t pid = spawnIn(argv, onHost(host, run.folder),
                              {"VANTU_HOST=" + host.dir(), "VANTU_TIME_SCALE=0.01", "VANTU_IMAGE=" + run.image});
    if (pid < 0) return false;
    if (!run.untilIdle) return waitFor(pid) == 0;
    started = pid;
    const vantu::proc::HostProcesses processes(host.dir());
    const uint64_t start = vantu::proc::HostProcesses::startTimeOf(pid);
    // Woken by the records folder's changes (the idle mark) and by the client's end, as the install's wait is.
    const int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(changes, (host.dir() + "/processes").c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    const int end = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool idle = false;
    while (!(idle = processes.isIdle(pid, start))) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            started = 0;  // ended and reaped: its id may be another process's by now
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        pollfd fds[2] = {{changes, POLLIN, 0}, {end, POLLIN, 0}};
        if (::poll(fds, 2, 100) > 0 && (fds[0].revents & POLLIN)) {
            char events[4096];
            while (::read(changes, events, sizeof events) > 0) {
            }
        }
    }
    if (changes >= 0) ::close(changes);
    if (end >= 0) ::close(end);
    return idle;
}

// A fresh host, or null (the benchmark then failed) when it cannot be made.
std::unique_ptr<DemoHost> makeHost(benchmark::State& state, bool inProcess) {
    try {
        return std::make_unique<DemoHost>(inProcess);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

using vantu::bench::Span;

Span timed(auto run) { return vantu::bench::timed(vantu::bench::processAndChildrenSeconds, run); }

void BM_InstallAgainstDirectExtraction(benchmark::State& state) {
    runFolder();
    Span install, direct, programs;
    std::vector<double> installCpu, plainCpu, withProgramsCpuRatio, withProgramsWallRatio;
    bool installFirst = true;
    for (auto _ : state) {
        Span i, d, p;
        auto runA = [&] {
            std::unique_ptr<DemoHost> host = makeHost(state, false);
            if (!host) return;
            i = timed([&] {
                if (!runInstall(*host)) state.SkipWithError("Install failed");
            });
        };
        auto runB = [&] {
            const std::string out = runFolder().next("direct-");
            d = timed([&] {
                if (!extractDirectly(out)) state.SkipWithError("the direct extraction failed");
            });
            RunFolder::remove(out);
            std::unique_ptr<DemoHost> host = makeHost(state, false);
            if (!host) return;
            if (!placePrograms(*host)) state.SkipWithError("the programs could not be put in place");
            pid_t client = 0;
            p = timed([&] {
                for (const PlainRun& run : plainRuns())
                    if (!state.error_occurred() && !runPlainly(*host, run, client))
                        state.SkipWithError("a program started plainly failed");
            });
            if (client > 0) ::kill(client, SIGKILL), ::waitpid(client, nullptr, 0);
        };
        vantu::bench::inTurn(installFirst, runA, runB);
        if (state.error_occurred()) break;
        install.wall += i.wall, install.cpu += i.cpu, direct.wall += d.wall, direct.cpu += d.cpu;
        programs.wall += p.wall, programs.cpu += p.cpu;
        installCpu.push_back(1000 * i.cpu), plainCpu.push_back(1000 * (d.cpu + p.cpu));
        withProgramsCpuRatio.push_back(i.cpu / (d.cpu + p.cpu));
        withProgramsWallRatio.push_back(i.wall / (d.wall + p.wall));
        state.SetIterationTime(i.wall);
    }
    const double n = double(state.iterations());
    state.counters["wall_ratio"] = install.wall / direct.wall;
    state.counters["cpu_ratio"] = install.cpu / direct.cpu;
    state.counters["direct_ms"] = 1000 * direct.wall / n;
    state.counters["install_cpu_ms"] = 1000 * install.cpu / n;
    state.counters["direct_cpu_ms"] = 1000 * direct.cpu / n;
    state.counters["programs_ms"] = 1000 * programs.wall / n;
    state.counters["with_programs_wall_ratio"] = install.wall / (direct.wall + programs.wall);
    state.counters["with_programs_cpu_ratio"] = install.cpu / (direct.cpu + programs.cpu);
    // Each iteration's figures as medians with their ranges: the install, its work done plainly, and their ratios.
    vantu::bench::reportMedian(state, "median_install_cpu_ms", installCpu);
    vantu::bench::reportMedian(state, "median_plain_cpu_ms", plainCpu);
    vantu::bench::reportMedian(state, "median_with_programs_cpu_ratio", withProgramsCpuRatio);
    vantu::bench::reportMedian(state, "median_with_programs_wall_ratio", withProgramsWallRatio);
}

bool run(std::u16string command, const char16_t* folder) {
    return Zorv::runProcess(command.data(), folder, SW_HIDE, 0, INFINITE) == 0;
}

void BM_InstallWorkerFreshInstall(benchmark::State& state) {
    vantu::host::ScopedTimeScale scale(0.001);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DemoHost> host = makeHost(state, true);
        state.ResumeTiming();
        if (!host) break;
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
        std::unique_ptr<DemoHost> host = makeHost(state, true);
        state.ResumeTiming();
        if (!host) break;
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

BENCHMARK(BM_InstallAgainstDirectExtraction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_InstallWorkerFreshInstall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DirectBaseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();

// One program start through a host against starting the same file plainly (posix_spawn, then a wait), both sides in
// turn in every iteration. The program is a copy of /bin/true padded to 1.4 MB, the size of the programs an install
// starts, and listed as one of the host's.
// - BM_HostStartAgainstPlain/0: each host start is a process's first start of the file: copied, sealed and hashed.
// - BM_HostStartAgainstPlain/1: a later start of the same bytes: the file compared with the sealed copy kept.
// The time reported is the host start's; host_ms and plain_ms are medians with their range, ratio their quotient.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/Timing.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/NativePrograms.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t kProgramBytes = 1400 * 1024;

void BM_HostStartAgainstPlain(benchmark::State& state) {
    const bool reused = state.range(0) != 0;
    const fs::path root = vantu::bench::RunFolder::get().next("host-");
    fs::create_directories(root / "drives" / "C");
    std::ofstream(root / "settings.ini") << "";
    const fs::path program = root / "drives" / "C" / "program.exe";
    fs::copy_file("/bin/true", program);
    {
        // Bytes past its segments are never loaded: the program stays /bin/true.
        std::ofstream out(program, std::ios::binary | std::ios::app);
        out << std::string(kProgramBytes - fs::file_size(program), '\0');
    }
    const vantu::proc::HostProcesses procs(root);
    if (!vantu::proc::NativePrograms(root).add(program)) {
        state.SkipWithError("the program could not be listed");
        return;
    }
    const auto hostStart = [&] {
        if (!reused) vantu::proc::NativePrograms::forgetRemembered();
        int pid = 0;
        uint64_t start = 0;
        if (procs.spawn({program, "C:\\program.exe", {"program"}, {}, {}, false, {}}, pid, &start) != 0) {
            state.SkipWithError("the host start failed");
            return;
        }
        ::waitpid(pid, nullptr, 0);
        procs.forget(pid, start);
    };
    const auto plainStart = [&] {
        std::string arg0 = "program";
        char* argv[] = {arg0.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("the plain start failed");
            return;
        }
        ::waitpid(pid, nullptr, 0);
    };
    // The sealed copy a later start compares with.
    if (reused) hostStart();
    std::vector<double> host, plain, ratio;
    bool hostFirst = true;
    for (auto _ : state) {
        vantu::bench::Span h, p;
        const auto cpu = [] { return 0.0; };
        vantu::bench::inTurn(
            hostFirst, [&] { h = vantu::bench::timed(cpu, hostStart); },
            [&] { p = vantu::bench::timed(cpu, plainStart); });
        state.SetIterationTime(h.wall);
        host.push_back(h.wall * 1e3);
        plain.push_back(p.wall * 1e3);
        ratio.push_back(h.wall / p.wall);
    }
    vantu::bench::reportMedian(state, "host_ms", host);
    vantu::bench::reportMedian(state, "plain_ms", plain);
    vantu::bench::reportMedian(state, "ratio", ratio);
    vantu::proc::NativePrograms::forgetRemembered();
}
BENCHMARK(BM_HostStartAgainstPlain)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

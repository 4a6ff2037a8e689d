#include "tests/support/StandInHost.h"

#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "tests/support/WaitUntil.h"

namespace vantu::test {

StandInHost::StandInHost(std::string windows) {
    vantu::host::HostOptions options;
    options.windows = std::move(windows);
    options.programs = true;
    host_ = std::make_unique<TestHost>(options);
}

StandInHost::~StandInHost() { endAll(); }

void StandInHost::putProgram(std::u16string_view windowsPath) const {
    // The marker text is the whole file content.
    host_->writeFile(windowsPath, "VANTU-STANDIN\n");
}

void StandInHost::steer(std::string_view program, std::string_view key, std::string_view value) const {
    // steer("sc.exe", "exit_code", "5") sets sc.exe.exit_code = 5 in section programs.
    host_->setSetting("programs", std::string(program) + "." + std::string(key), value);
}

// Read fresh from the host folder on each call, so entries added since the last call show up.
std::vector<vantu::proc::JournalEntry> StandInHost::journal() const {
    return vantu::proc::ProcessJournal(host_->dir()).entries();
}

std::vector<std::string> StandInHost::commandLines() const {
    std::vector<std::string> out;
    for (const auto& e : journal()) out.push_back(e.commandLine);
    return out;
}

void StandInHost::endAll() const {
    vantu::proc::HostProcesses procs(host_->dir());
    waitUntil(
        [&] {
            // Each pass ends every running host program with exit code 1; passes repeat for up to
            // one second, and programs still running after that are left as they are.
            auto running = procs.running();
            for (const auto& r : running) procs.terminate(r, 1);
            // Reap what this process started; the rest belongs to others.
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            // True only when the pass found nothing running, so one extra pass after the last
            // termination confirms all have ended.
            return running.empty();
        },
        std::chrono::seconds(1));
}

}  // namespace vantu::test

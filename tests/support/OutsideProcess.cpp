/*
 * Starts `sleep 30` through PATH with the test's own environment, outside any host, and records
 * its start time. The destructor kills and reaps it, and a pid of 0 marks a failed spawn so there
 * is nothing to end.
 */
#include "tests/support/OutsideProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/proc/HostProcesses.h"

namespace vantu::test {

OutsideProcess::OutsideProcess() {
    // posix_spawnp takes non-const argument strings, so they live in writable arrays.
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    if (::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) {
        pid_ = 0;
        return;
    }
    // The start time may still read 0 just after spawning, so it is retried up to 1000 times
    // without sleeping; started() stays false if it never comes.
    for (int i = 0; i < 1000 && startTime_ == 0; ++i) startTime_ = vantu::proc::HostProcesses::startTimeOf(pid_);
}

OutsideProcess::~OutsideProcess() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace vantu::test

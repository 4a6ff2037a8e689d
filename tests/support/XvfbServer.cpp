/*
 * Starts Xvfb in a forked child with -displayfd. The parent reads the display number the server
 * writes to a pipe, and an empty display_ plus a reason in why_ marks failure. The shared instance
 * from get() lives until program exit. The destructor ends a started server with SIGTERM, while
 * kill uses SIGKILL and clears pid_ so the destructor skips it.
 */
#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vantu::test {

XvfbServer& XvfbServer::get() {
    // A function-local static is created on the first get() and destroyed at program exit.
    static XvfbServer x("1024x768x24");
    return x;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // waitpid reaps the child so no zombie remains.
        waitpid(pid_, nullptr, 0);
    }
}

void XvfbServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Clearing pid_ keeps the destructor from signalling a reaped process.
    pid_ = -1;
}

XvfbServer::XvfbServer(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        why_ = "no pipe";
        return;
    }
    pid_ = fork();
    // Only the child sees 0 here; it never returns from this block.
    if (pid_ == 0) {
        // The server ends with this test program, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        // Xvfb's messages on stderr are discarded.
        if (null >= 0) dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        // Xvfb writes the chosen display number and a newline to that descriptor.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // If exec fails, the child exits and its write end closes, so the parent reads end of file
        // and sees no number.
        _exit(127);
    }
    // The parent closes its write end so that a child exit shows up as end of file.
    close(fds[1]);
    if (pid_ < 0) {
        why_ = "fork failed";
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in 200 ms slices, 20 s in all, reading one character at a time.
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        // A newline ends the number, e.g. "1\n" gives display ":1". End of file or a read error
        // stops reading early.
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        why_ = "Xvfb is not installed or did not report a display";
        return;
    }
    display_ = ":" + number;
}

}  // namespace vantu::test

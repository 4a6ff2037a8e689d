/*
 * Runs a test function in a forked copy of the test process and talks to it over two pipes: one
 * carries parent-to-child lines, the other child-to-parent. The constructor forks; the child runs
 * the body and exits with its return value, while the parent keeps the other pipe ends in
 * channel_. Messages are newline-ended lines; receive reads one byte at a time, keeping a partial
 * line in pending_ across calls. wait, kill and the destructor share reaped_, so the child is
 * reaped once.
 */
#include "tests/support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace vantu::test {

// write may take fewer bytes than asked, so it loops; an error or closed pipe ends the send
// without a report.
void ChildChannel::send(std::string_view message) {
    std::string line(message);
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(out_, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::optional<std::string> ChildChannel::receive(int timeoutMs) {
    // A line's start read before a time-out stays for the next call; a time-out of 0 only looks.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{in_, POLLIN, 0};
        // The remaining time is clamped at 0, so once the deadline passes poll only looks and does
        // not block.
        int rc = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (rc <= 0) {
            // A poll error or early wake-up retries until the deadline has really passed.
            if (left.count() <= 0) return std::nullopt;
            continue;
        }
        char c;
        // One byte per read, so nothing after the newline leaves the pipe; the next line stays
        // there for the next call.
        ssize_t n = ::read(in_, &c, 1);
        // A read of 0 means the other side closed; a partial line stays in pending_.
        if (n <= 0) return std::nullopt;
        if (c == '\n') return std::exchange(pending_, std::string());
        pending_ += c;
    }
}

ChildProcess::ChildProcess(const std::function<int(ChildChannel&)>& body) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(down[1]);
        ::close(up[0]);
        ChildChannel channel(down[0], up[1]);
        int code = 99;
        try {
            code = body(channel);
        } catch (...) {
            // A thrown exception becomes exit code 98, apart from values the body returns itself.
            code = 98;
        }
        ::_exit(code);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
    // In the parent the channel reads what the child writes and writes what the child reads.
    channel_ = ChildChannel(fromChild_, toChild_);
}

// A child still running is killed and reaped before its pipes close.
ChildProcess::~ChildProcess() {
    if (!reaped_) {
        kill();
    }
    ::close(toChild_);
    ::close(fromChild_);
}

std::optional<int> ChildProcess::wait(int timeoutMs) {
    if (reaped_) return std::nullopt;
    int status = 0;
    // waitpid with WNOHANG is polled every 2 ms; it matches only once the child has ended.
    if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(timeoutMs),
                   std::chrono::milliseconds(2))) {
        kill();
        return std::nullopt;
    }
    reaped_ = true;
    // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// waitpid blocks until the killed child is reaped, so it leaves no zombie; a second call returns
// at once.
void ChildProcess::kill() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
}

}  // namespace vantu::test

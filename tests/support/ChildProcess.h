#pragma once

// A second process for tests that need one (named mutexes, registry shared between processes): the test
// process forks, the child runs a function in the same host and ends with its result. Parent and child talk
// through short text messages; every wait has a time-out, and a child still running at destruction is killed.
// A forked child shares the open handles of the test process (same open files), so make what the two processes
// must not share (named mutexes) only after the fork.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantu::test {

class ChildChannel {
public:
    ChildChannel(int in, int out) : in_(in), out_(out) {}
    void send(std::string_view message);
    // Nothing when the time-out (real milliseconds) passes or the other side closed.
    std::optional<std::string> receive(int timeoutMs);

private:
    int in_;
    int out_;
    std::string pending_;
};

class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(ChildChannel&)>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(std::string_view message) { channel_.send(message); }
    std::optional<std::string> receive(int timeoutMs = 10000) { return channel_.receive(timeoutMs); }
    // The child's exit code; nothing (and the child killed) when it does not end within the time-out.
    std::optional<int> wait(int timeoutMs = 10000);
    // Ends the child at once (SIGKILL), as a crash would.
    void kill();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    ChildChannel channel_{-1, -1};
    bool reaped_ = false;
};

}  // namespace vantu::test

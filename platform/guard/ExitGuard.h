#pragma once
// A watcher process that runs an action when this process ends without saying it is done: after a crash, a
// signal, an abort or a forced exit as well as after a normal end that skipped the action. The watcher is this
// program again, started with kFlag and an action name; the program's main hands such a start to runGuard.

#include <functional>
#include <map>
#include <string>

namespace vantu::guard {

class ExitGuard {
public:
    static constexpr const char* kFlag = "--vantu-exit-guard";

    ExitGuard() = default;
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
    // Closing the channel leaves an armed guard to act, as an ending process would.
    ~ExitGuard();

    // Starts the watcher for `action`; false when it cannot be started.
    bool start(const std::string& action);
    // From now on the watcher runs its action with `data` (one line) unless disarm comes first.
    bool arm(const std::string& data);
    void disarm();
    bool started() const { return fd_ >= 0; }

private:
    bool send(const std::string& line);
    int fd_ = -1;
    int pid_ = -1;
};

// In main, before anything else: when argv names a guard action, waits for the watched process to end, runs the
// action if it was left armed, and returns true (main then returns 0).
bool runGuard(int argc, char** argv, const std::map<std::string, std::function<void(const std::string&)>>& actions);

}  // namespace vantu::guard

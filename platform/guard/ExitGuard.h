#pragma once
// A watcher process that runs an action when this process ends without saying it is done: after a crash, a
// signal, an abort or a forced exit as well as after a normal end that skipped the action. The watcher is this
// program again, started with kFlag and an action name; the program's main hands such a start to runGuard. A program
// may instead make its watcher ahead, in main before any thread starts (prepare): a copy of the process as it is
// then, which the first start takes and which runs the action itself, sparing the new program's whole start.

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

using GuardActions = std::map<std::string, std::function<void(const std::string&)>>;

// In main, before anything else: when argv names a guard action, waits for the watched process to end, runs the
// action if it was left armed, and returns true (main then returns 0).
bool runGuard(int argc, char** argv, const GuardActions& actions);

// In main, after runGuard and before any thread starts: makes the watcher that this process's first ExitGuard::start
// takes (it names its action then). Its command line reads as a started watcher's ("<program> --vantu-exit-guard").
// Nothing is made, and a start starts the program anew, where another thread already runs or the copy fails.
void prepareGuard(int argc, char** argv, const GuardActions& actions);

}  // namespace vantu::guard

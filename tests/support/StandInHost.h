#pragma once

// A per-test host with the stand-in programs in System32 (sc, net, netsh, CACLS, msiexec), helpers to put suite
// programs anywhere in it, to steer them and to read the process journal. Every program still running at the
// end of the test is ended (only the host's own).

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Clock.h"
#include "platform/proc/ProcessJournal.h"
#include "tests/support/TestHost.h"

namespace vantu::test {

class StandInHost {
public:
    explicit StandInHost(std::string windows = "6.1");
    ~StandInHost();

    TestHost& host() { return *host_; }
    const TestHost& host() const { return *host_; }
    // A suite program at a Windows path (run by the stand-in under that file name).
    void putProgram(std::u16string_view windowsPath) const;
    // [programs] <file name>.<key> = value (exit_code, hang, ignore_stop).
    void steer(std::string_view program, std::string_view key, std::string_view value) const;
    std::vector<vantu::proc::JournalEntry> journal() const;
    // The command lines of the journal, in order.
    std::vector<std::string> commandLines() const;
    // Ends every program of the host that still runs.
    void endAll() const;

private:
    std::unique_ptr<TestHost> host_;
    vantu::host::ScopedTimeScale scale_{0.01};
};

}  // namespace vantu::test

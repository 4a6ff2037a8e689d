#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantu::proc {

// One started program as the journal shows it (texts are UTF-8; paths and command lines in Windows form).
struct JournalEntry {
    int pid = 0;
    int parentPid = 0;
    std::string image;        // the Windows path of the program file
    std::string commandLine;  // exactly as given to the start call
    std::string folder;       // current folder given to the start call ("" = the starter's)
    int showWindow = -1;      // the STARTF_USESHOWWINDOW value, -1 when none was given
    std::string how;          // "CreateProcess", "CreateProcessAsUser", "ShellExecute", "Service"
    std::string integrity;    // "high", "medium"
    std::string priority;     // "normal", "high", "above normal", "realtime", …
    std::string wait;         // "none", "end <ms>", "idle <ms>" (the last wait the starter made on it)
    std::optional<uint32_t> exitCode;
};

// The host's process journal (<host>/log/journal.log): an append-only record of every start, wait,
// priority change and exit, merged per process by entries().
class ProcessJournal {
public:
    explicit ProcessJournal(const std::filesystem::path& hostRoot);

    void recordStart(const JournalEntry& entry) const;
    void recordWait(int pid, const std::string& kind, uint32_t timeoutMs) const;
    void recordPriority(int pid, const std::string& priority) const;
    void recordExit(int pid, uint32_t exitCode) const;

    // Every start in order, with what was later recorded for it.
    std::vector<JournalEntry> entries() const;

    static std::filesystem::path fileOf(const std::filesystem::path& hostRoot);

private:
    bool inHost() const;
    std::filesystem::path root_;
};

}  // namespace vantu::proc

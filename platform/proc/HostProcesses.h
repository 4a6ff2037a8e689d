#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/HostFiles.h"

namespace vantu::proc {

// A program of this host that was started through the platform layer.
struct ProcessRecord {
    int pid = 0;
    uint64_t startTime = 0;  // the kernel's start time of the process, so a reused pid is never taken for it
    int parentPid = 0;
    std::string image;  // Windows path of the program file (UTF-8)
};

// What a start needs at the OS boundary (host paths, UTF-8).
struct SpawnRequest {
    std::filesystem::path file;                            // the host file of the program
    std::string image;                                     // its Windows path, recorded and handed to the child
    std::vector<std::string> argv;                         // argv[0] is replaced by the host file
    std::filesystem::path folder;                          // empty: the starter's current folder
    std::vector<std::pair<std::string, std::string>> env;  // set in the child over the inherited environment
    bool dropToInvokingUser = false;                       // medium integrity: run as SUDO_UID when root
    std::filesystem::path standin;                         // the stand-in program for marked files
};

// The running programs of one host, under <host>/processes: a record file per started process. Finding and
// ending programs only ever looks at these records, so nothing outside the host is seen or signalled. A started
// program reads nothing and writes its console output to <host>/log/console.log.
//
// Program files: an ELF binary or a "#!" script runs when it is one of the host's own programs (see
// NativePrograms), from a sealed copy of its bytes, never from the file on the drive; a file that starts with
// "VANTU-STANDIN" runs the stand-in program (the request's, else VANTU_STANDIN) under the file's own name; anything
// else is not a program (ERROR_BAD_EXE_FORMAT).
//
// Every started process carries the host's mark in its environment (VANTU_HOST_ID, the host folder's device and
// inode). A record or service row naming a process without that mark is treated as gone: never seen, never
// signalled.
class HostProcesses {
public:
    explicit HostProcesses(std::filesystem::path hostRoot);

    // Starts the program; returns 0 and the pid (and the kernel's start time of the process), or a Win32 error code
    // (2, 3, 5, 193, 267, 8).
    uint32_t spawn(const SpawnRequest& request, int& pid, uint64_t* startTime = nullptr) const;

    // The live processes of this host (stale records are removed on the way).
    std::vector<ProcessRecord> running() const;
    std::optional<ProcessRecord> find(int pid) const;
    bool isAlive(const ProcessRecord& record) const;

    // Records the exit code the process ends with (read back by exitCodeOf), then kills it. Only a live record of
    // this host is ever signalled.
    bool terminate(const ProcessRecord& record, uint32_t exitCode) const;

    // Exit code a process recorded for itself or was terminated with.
    std::optional<uint32_t> exitCodeOf(int pid, uint64_t startTime) const;
    void recordExitCode(int pid, uint64_t startTime, uint32_t exitCode) const;

    // Idle-for-input marks (see WaitForInputIdle).
    void markIdle(int pid, uint64_t startTime) const;
    bool isIdle(int pid, uint64_t startTime) const;

    void forget(int pid, uint64_t startTime) const;

    const std::filesystem::path& root() const { return root_; }

    // True when the process was started by this host (or by one of its programs): it carries the host's mark.
    bool belongsToHost(int pid) const;
    // The environment entry that marks the processes of a host ("VANTU_HOST_ID=<device>:<inode>").
    static std::string markOf(const std::filesystem::path& root);

    // The kernel's start time of a process, 0 when it does not exist; state 'Z' counts as ended.
    static uint64_t startTimeOf(int pid, bool* ended = nullptr);

private:
    class Spawn;
    std::filesystem::path root_;
    static std::string recordName(int pid, uint64_t startTime);
    vantu::host::HostDir records(bool create) const;
};

}  // namespace vantu::proc

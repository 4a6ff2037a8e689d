#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantu::proc {

// One start as the Win32 calls describe it (Windows forms, UTF-16).
struct StartRequest {
    std::u16string applicationName;  // empty: taken from the command line's first token
    std::u16string commandLine;
    std::u16string currentDirectory;
    bool hasCurrentDirectory = false;
    int showWindow = -1;
    std::string integrity = "high";
    std::string priority = "normal";
    std::string how = "CreateProcess";
    std::string service;         // set when the service control manager starts the program
    std::u16string journalLine;  // what the journal shows when it differs from the command line (shell starts)
};

struct StartResult {
    std::filesystem::path root;
    int pid = 0;
    uint64_t startTime = 0;
    std::u16string image;  // Windows path of the program that runs
};

// Resolves the program the way CreateProcessW does (first-token candidates, ".exe" appended, search order: the
// starter's folder, the current folder, System32, the Windows folder), starts it through the host and records the
// start in the journal. Returns 0 or a Win32 error code.
uint32_t startProgram(const StartRequest& request, StartResult& result);

// Finds a program file the same way (no first-token splitting): 0 and its Windows path, or a Win32 error code.
uint32_t resolveProgram(const std::u16string& name, std::u16string& windowsPath);

// The host's Windows and System32 folders ("C:\Windows", "C:\Windows\System32").
std::u16string windowsDirectory();
std::u16string systemDirectory();

}  // namespace vantu::proc

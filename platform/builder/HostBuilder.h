#pragma once

// Makes a new simulated Windows host in a folder: drives, settings with the Windows version record, the
// registry hives with the keys Windows itself keeps, the system and user folders, and optionally the programs
// under test with the files other parts of the build put into the build tree's "hostfiles" folder:
//   <build>/hostfiles/System32/...  -> X:\Windows\System32 (stand-in system programs)
//   <build>/hostfiles/Setup/...     -> the setup folder, e.g. bin\*.vpk (demo packages)
// Install.exe goes into the setup folder (X:\Setup by default) and Uninstall.exe into its "bin" sub-folder, taken
// from <build>/hostfiles/Programs (the build's copies without debug information) where the build made them.
// The SHA-256 of every native program copied in, and of the stand-in the build's packages carry
// (<build>/resources/packages/stage), goes into <host>/native.tsv: the only native programs the host starts.

#include <string>
#include <utility>
#include <vector>

namespace vantu::host {

struct HostOptions {
    std::string windows = "6.1";  // 5.1, 6.0, 6.1, 6.2, 6.3
    bool server = false;          // product type server instead of workstation
    char mainDrive = 'C';
    std::vector<std::pair<char, std::string>> extraDrives;  // letter and type (fixed, cdrom, removable...)
    std::string user = "User";
    std::string buildDir;   // where the programs and hostfiles are found; empty: none copied
    bool programs = false;  // copy Install.exe, Uninstall.exe and hostfiles/System32
    bool demo = false;      // also copy hostfiles/Setup (demo packages)
    std::string setupFolder = "Setup";
};

class HostBuilder {
public:
    // Creates the host in `dir` (made when missing). Throws HostError on failure.
    static void create(const std::string& dir, const HostOptions& options);
};

}  // namespace vantu::host

#include "platform/host/ProgramFile.h"

#include <unistd.h>

#include <cstdlib>

namespace vantu::host {

std::string programFile() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    // Only a program run from an in-memory copy takes the starter's word: any other names its own file.
    if (exe.starts_with("/memfd:")) {
        const char* named = std::getenv(kProgramFileVariable);
        return named && *named ? std::string(named) : std::string();
    }
    return exe;
}

}  // namespace vantu::host

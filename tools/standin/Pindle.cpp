// The product's cleaner as the host runs it: "Pindle.exe <OEM code> <edition>". It cleans nothing; it records the
// two numbers it was given in the host's trace so tests can see what the uninstaller asked for, and keeps running
// after that when the host says so ([programs] Pindle.exe.hang = 1); it ends with Pindle.exe.exit_code.

#include "tools/standin/Pindle.h"

#include <unistd.h>

#include "platform/host/HostSettings.h"
#include "platform/host/Utf.h"
#include "platform/win/DebugApi.h"

namespace vantu::standin {

namespace {

bool isNumber(const std::string& s) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

int pindleMain(const std::vector<std::string>& args) {
    if (args.size() != 3 || !isNumber(args[1]) || !isNumber(args[2])) {
        OutputDebugStringW(u"Pindle: usage: Pindle.exe <OEM code> <edition>\n");
        return 87;
    }
    const std::string line = "Pindle: cleaning for OEM code " + args[1] + ", edition " + args[2] + "\n";
    OutputDebugStringW(vantu::host::fromUtf8(line).c_str());
    auto settings = vantu::host::HostSettings::current();
    if (!settings) return 0;
    if (settings->getInt("programs", "Pindle.exe.hang", 0) != 0) {
        for (;;) ::pause();
    }
    return static_cast<int>(settings->getInt("programs", "Pindle.exe.exit_code", 0));
}

}  // namespace vantu::standin

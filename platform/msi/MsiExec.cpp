/*
 * Implements an msiexec command. It scans the arguments for an install or remove verb and its
 * target, an optional log file and property settings, then turns the internal interface off and
 * hands the work to the Msi* calls. A removal target that is not a product code is read as a
 * package to find its product code. An install target that is a product code is configured to its
 * default state rather than installed from a package. Usage errors print a message and return
 * 1639.
 */
#include "platform/msi/MsiExec.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/Utf.h"
#include "platform/msi/Msi.h"
#include "platform/msi/MsiEngine.h"

namespace vantu::msi {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A property setting as msiexec passes it on: the value quoted when it holds a space or a quote.
std::string requote(const std::string& arg) {
    // Callers pass only arguments holding '='. For example, NAME=a b becomes NAME="a b", and
    // N=say"hi becomes N="say""hi".
    const size_t eq = arg.find('=');
    const std::string value = arg.substr(eq + 1);
    if (value.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = arg.substr(0, eq + 1) + '"';
    for (char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

int usage(const char* why) {
    std::fprintf(stderr, "msiexec: %s\n", why);
    return static_cast<int>(kInvalidCommandLine);
}

}  // namespace

int msiexecMain(int argc, char** argv) {
    enum class Verb { None, Install, Remove } verb = Verb::None;
    std::string target, logFile, properties;
    DWORD logMode = 0;
    // Options start with '/' or '-' and match without regard to case. Any other non-empty argument
    // must be a NAME=value setting.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty()) continue;
        if (arg[0] != '/' && arg[0] != '-') {
            if (arg.find('=') == std::string::npos) return usage(("unexpected argument: " + arg).c_str());
            if (!properties.empty()) properties += ' ';
            properties += requote(arg);
            continue;
        }
        const std::string opt = lower(arg.substr(1));
        // attached is the length of the option's name. Text beyond it is a target glued to the
        // option, so /I{ABC...} gives {ABC...} in its original case. Otherwise the next argument
        // is taken.
        auto operand = [&](size_t attached) -> bool {
            if (arg.size() > attached + 1) {
                target = arg.substr(attached + 1);
                return true;
            }
            if (i + 1 >= argc) return false;
            target = argv[++i];
            return true;
        };
        // A later /i or /x replaces an earlier verb and its target.
        if (opt == "package" || opt == "i" || (opt[0] == 'i' && opt.size() > 1 && opt[1] == '{')) {
            verb = Verb::Install;
            if (!operand(opt == "package" ? 7 : 1)) return usage("/i needs a package");
        } else if (opt == "uninstall" || opt == "x" || (opt[0] == 'x' && opt.size() > 1 && opt[1] == '{')) {
            verb = Verb::Remove;
            if (!operand(opt == "uninstall" ? 9 : 1)) return usage("/x needs a package or product code");
        } else if (opt[0] == 'l' || opt == "log") {
            // /l[modes] file: 'v' (or '*v') asks for the verbose log.
            logMode = INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING | INSTALLLOGMODE_INFO;
            if (opt.find('v') != std::string::npos && opt != "log") logMode |= INSTALLLOGMODE_VERBOSE;
            // The log file is always the next argument, never attached to the option.
            if (i + 1 >= argc) return usage("/l needs a file");
            logFile = argv[++i];
        } else if (opt[0] == 'q' || opt == "quiet" || opt == "passive" || opt == "norestart" || opt == "forcerestart" ||
                   opt == "promptrestart") {
            // No user interface is ever shown; restarts are not simulated.
        } else {
            return usage(("unknown option: " + arg).c_str());
        }
    }
    if (verb == Verb::None || target.empty()) return usage("nothing to do");

    // Interface level NONE applies to every later installation in this process.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    // Attributes 0 set neither append nor flush-each-line.
    if (!logFile.empty()) MsiEnableLogW(logMode, host::fromUtf8(logFile).c_str(), 0);
    const std::u16string wideTarget = host::fromUtf8(target);
    const bool isCode = MsiEngine::isProductCode(target);
    if (verb == Verb::Remove) {
        std::u16string code = wideTarget;
        if (!isCode) {
            // A package file: the product it installs.
            const auto hostAccess = makeHost();
            // An engine with no callback and default log settings only reads the package's
            // ProductCode; an unreadable package returns 1619.
            const std::string fromPackage = MsiEngine(*hostAccess, nullptr, {}, "msiexec.exe").productCodeOf(target);
            if (fromPackage.empty()) return static_cast<int>(kPackageOpenFailed);
            code = host::fromUtf8(fromPackage);
        }
        return static_cast<int>(MsiConfigureProductW(code.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT));
    }
    if (isCode)
        return static_cast<int>(MsiConfigureProductW(wideTarget.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_DEFAULT));
    // Settings were joined with spaces and requoted, so the engine's parser can split them again.
    return static_cast<int>(MsiInstallProductW(wideTarget.c_str(), host::fromUtf8(properties).c_str()));
}

}  // namespace vantu::msi

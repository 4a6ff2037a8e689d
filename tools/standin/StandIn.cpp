// The host's stand-in for outside programs, one binary installed under many names: the system programs sc.exe,
// net.exe, netsh.exe, CACLS.exe and msiexec.exe act on the host's stores; every other name behaves as one of the
// suite's programs, steered by the host's settings ([programs] <file name>.exit_code / .hang / .ignore_stop).

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#ifndef VANTU_STANDIN_STATIC
#include "platform/msi/MsiExec.h"
#endif
#include "platform/proc/CommandLine.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/RuleStores.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ServiceApi.h"
#include "tools/standin/Pindle.h"
#include "tools/standin/SuitePrograms.h"

namespace {

using vantu::host::fromUtf8;
using vantu::host::toUtf8;
using Args = std::vector<std::string>;

#ifdef VANTU_STANDIN_STATIC
// Compiled only into the static build, where main returns it for every msiexec.exe call.
constexpr int kInstallServiceFailure = 1601;  // ERROR_INSTALL_SERVICE_FAILURE
#endif

// Folds ASCII A to Z only; every other byte, including those of UTF-8 sequences, stays as it is,
// so "Sc.EXE" becomes "sc.exe".
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Case-blind ASCII comparison used for the verbs of net and netsh, so "START" and "Start" both
// match "start".
bool same(const std::string& a, const char* b) { return lower(a) == lower(b); }

// stdout is flushed first so everything the sc, net, netsh and cacls paths printed is written out
// whatever ExitProcess does with the C library's buffers.
[[noreturn]] void finish(int code) {
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(code));
}

// Marks the process input-idle first, so anything waiting for that sees it ready; then it never
// returns, and the process ends only when something outside ends it, since pause returns after
// each handled signal and the loop waits again.
[[noreturn]] void runForever() {
    vantu::proc::markInputIdle();
    for (;;) ::pause();
}

// Reads "[programs] <program>.<what>", e.g. program "dotnetfx.exe" and what "hang" give the key
// "dotnetfx.exe.hang"; with no host settings at all the fallback is returned.
int64_t setting(const std::string& program, const char* what, int64_t fallback) {
    auto s = vantu::host::HostSettings::current();
    return s ? s->getInt("programs", program + "." + what, fallback) : fallback;
}

// Known codes get the system's wording; any other code gets a plain form, e.g. 87 gives "Error
// 87.".
std::string messageOf(DWORD e) {
    switch (e) {
        case ERROR_SERVICE_DOES_NOT_EXIST:
            return "The specified service does not exist as an installed service.";
        case ERROR_SERVICE_EXISTS:
            return "The specified service already exists.";
        case ERROR_SERVICE_MARKED_FOR_DELETE:
            return "The specified service has been marked for deletion.";
        case ERROR_SERVICE_NOT_ACTIVE:
            return "The service has not been started.";
        case ERROR_SERVICE_ALREADY_RUNNING:
            return "An instance of the service is already running.";
        case ERROR_SERVICE_DISABLED:
            return "The service cannot be started because it is disabled.";
        case ERROR_SERVICE_REQUEST_TIMEOUT:
            return "The service did not respond to the start or control request.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        default:
            return "Error " + std::to_string(e) + ".";
    }
}

// ---- sc.exe ----

struct ScOptions {
    // Values of sc's "key= value" options; start and type are kept lower-cased, and an empty
    // string means the option was not given.
    std::string binPath, start, displayName, type;
};

// Each option is two arguments, a key ending in '=' and then its value, e.g. "binPath=" "C:\a.exe"
// "start=" "auto"; an argument not ending in '=' or a key with no value after it fails the parse,
// while unknown keys are skipped together with their value.
bool parseScOptions(const Args& a, size_t from, ScOptions& o) {
    for (size_t i = from; i < a.size(); ++i) {
        std::string key = lower(a[i]);
        if (key.empty() || key.back() != '=' || i + 1 >= a.size()) return false;
        const std::string& v = a[++i];
        if (key == "binpath=")
            o.binPath = v;
        else if (key == "start=")
            o.start = lower(v);
        else if (key == "displayname=")
            o.displayName = v;
        else if (key == "type=")
            o.type = lower(v);
    }
    return true;
}

// "delayed-auto" is kept as plain auto start; any unknown word gives SERVICE_NO_CHANGE, which the
// config command treats as an invalid parameter.
DWORD startTypeOf(const std::string& s) {
    if (s == "boot") return SERVICE_BOOT_START;
    if (s == "system") return SERVICE_SYSTEM_START;
    if (s == "auto" || s == "delayed-auto") return SERVICE_AUTO_START;
    if (s == "demand") return SERVICE_DEMAND_START;
    if (s == "disabled") return SERVICE_DISABLED;
    return SERVICE_NO_CHANGE;
}

// The Win32 error itself becomes the exit code, so a missing service ends with
// ERROR_SERVICE_DOES_NOT_EXIST (1060) as sc.exe's caller would see it.
int scFailed(const char* call, DWORD e) {
    std::printf("[SC] %s FAILED %u:\n\n%s\n\n", call, e, messageOf(e).c_str());
    return static_cast<int>(e);
}

void printStatus(const std::string& name, const SERVICE_STATUS_PROCESS& s) {
    // Indexed by dwCurrentState from 1 to 4; a state above 4 prints no name.
    static const char* states[] = {"", "STOPPED", "START_PENDING", "STOP_PENDING", "RUNNING"};
    std::printf(
        "\nSERVICE_NAME: %s\n        TYPE               : %x\n        STATE              : %u  %s\n"
        "        WIN32_EXIT_CODE    : %u\n        PID                : %u\n",
        name.c_str(), s.dwServiceType, s.dwCurrentState, s.dwCurrentState <= 4 ? states[s.dwCurrentState] : "",
        s.dwWin32ExitCode, s.dwProcessId);
}

// Needs at least the program name, a command and a service name; with fewer it prints the
// description and returns 1639 without touching the service store.
int scMain(const Args& a) {
    if (a.size() < 3) {
        std::printf(
            "DESCRIPTION:\n        SC is a command line program used for communicating with the\n"
            "        Service Control Manager and services.\n");
        return 1639;
    }
    std::string cmd = lower(a[1]);
    std::u16string name = fromUtf8(a[2]);
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm) return scFailed("OpenSCManager", GetLastError());
    // Stays 0 on success and otherwise holds the error code of the single failure, which is also
    // the exit code.
    int rc = 0;
    if (cmd == "create") {
        ScOptions o;
        // create refuses a call without binPath= before asking the service store.
        if (!parseScOptions(a, 3, o) || o.binPath.empty()) {
            rc = scFailed("CreateService", ERROR_INVALID_PARAMETER);
        } else {
            // Without start= the service is demand-start, and without displayname= the display
            // name is the service name as typed.
            DWORD st = o.start.empty() ? SERVICE_DEMAND_START : startTypeOf(o.start);
            std::u16string bin = fromUtf8(o.binPath), disp = fromUtf8(o.displayName.empty() ? a[2] : o.displayName);
            SC_HANDLE s =
                CreateServiceW(scm, name.c_str(), disp.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, st,
                               SERVICE_ERROR_NORMAL, bin.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!s) {
                rc = scFailed("CreateService", GetLastError());
            } else {
                std::printf("[SC] CreateService SUCCESS\n");
                CloseServiceHandle(s);
            }
        }
    } else {
        // Every command other than create opens the existing service first, so an unknown command
        // on a missing service reports the OpenService failure rather than the bad command.
        SC_HANDLE s = OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS);
        if (!s) {
            rc = scFailed("OpenService", GetLastError());
        } else {
            SERVICE_STATUS_PROCESS sp{};
            DWORD needed = 0;
            if (cmd == "config") {
                ScOptions o;
                DWORD st = SERVICE_NO_CHANGE;
                // A start= that names no known type is rejected; an empty binPath or display name
                // is passed as null so that part of the configuration stays unchanged.
                if (!parseScOptions(a, 3, o) ||
                    (!o.start.empty() && (st = startTypeOf(o.start)) == SERVICE_NO_CHANGE)) {
                    rc = scFailed("ChangeServiceConfig", ERROR_INVALID_PARAMETER);
                } else {
                    std::u16string bin = fromUtf8(o.binPath), disp = fromUtf8(o.displayName);
                    if (!ChangeServiceConfigW(s, SERVICE_NO_CHANGE, st, SERVICE_NO_CHANGE,
                                              o.binPath.empty() ? nullptr : bin.c_str(), nullptr, nullptr, nullptr,
                                              nullptr, nullptr, o.displayName.empty() ? nullptr : disp.c_str()))
                        rc = scFailed("ChangeServiceConfig", GetLastError());
                    else
                        std::printf("[SC] ChangeServiceConfig SUCCESS\n");
                }
            } else if (cmd == "start") {
                // The status is read even when the start fails, but printed only on success; on
                // failure the exit code is the start error.
                if (!StartServiceW(s, 0, nullptr)) rc = scFailed("StartService", GetLastError());
                QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed);
                if (rc == 0) printStatus(a[2], sp);
            } else if (cmd == "stop") {
                SERVICE_STATUS ss{};
                // Same pattern as start: a failed stop keeps its error code and prints no status.
                if (!ControlService(s, SERVICE_CONTROL_STOP, &ss)) rc = scFailed("ControlService", GetLastError());
                QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed);
                if (rc == 0) printStatus(a[2], sp);
            } else if (cmd == "delete") {
                if (!DeleteService(s))
                    rc = scFailed("DeleteService", GetLastError());
                else
                    std::printf("[SC] DeleteService SUCCESS\n");
            } else if (cmd == "query" || cmd == "queryex") {
                if (!QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed))
                    rc = scFailed("QueryService", GetLastError());
                else
                    printStatus(a[2], sp);
            } else {
                // An unknown command is reported under its own name as the failed call, with
                // ERROR_INVALID_PARAMETER.
                rc = scFailed(a[1].c_str(), ERROR_INVALID_PARAMETER);
            }
            CloseServiceHandle(s);
        }
    }
    CloseServiceHandle(scm);
    return rc;
}

// ---- net.exe ----

int netMain(const Args& a) {
    // Accepts only "net start <service>" or "net stop <service>" with the verb in any case;
    // anything else prints the syntax and returns 1.
    if (a.size() < 3 || !(same(a[1], "start") || same(a[1], "stop"))) {
        std::printf("The syntax of this command is:\n\nNET [ START | STOP ] service\n");
        return 1;
    }
    std::u16string key = vantu::proc::serviceKeyName(fromUtf8(a[2]));
    // An empty key from serviceKeyName is taken as an unknown name and gets NET's invalid-name
    // message with exit code 2.
    if (key.empty()) {
        std::printf("The service name is invalid.\n\nMore help is available by typing NET HELPMSG 2185.\n\n");
        return 2;
    }
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    // The service is opened only when the service manager was, so both failures share the "System
    // error" path below.
    SC_HANDLE s = scm ? OpenServiceW(scm, key.c_str(), SERVICE_ALL_ACCESS) : nullptr;
    int rc = 0;
    std::string shown = a[2];
    if (!s) {
        rc = 2;
        std::printf("System error %u has occurred.\n\n%s\n\n", GetLastError(), messageOf(GetLastError()).c_str());
    } else if (same(a[1], "start")) {
        if (StartServiceW(s, 0, nullptr)) {
            std::printf("The %s service was started successfully.\n\n", shown.c_str());
        } else {
            DWORD e = GetLastError();
            // An already running service gets NET's own message; every failed start returns 2.
            if (e == ERROR_SERVICE_ALREADY_RUNNING)
                std::printf("The requested service has already been started.\n\n");
            else
                std::printf("System error %u has occurred.\n\n%s\n\n", e, messageOf(e).c_str());
            rc = 2;
        }
    } else {
        SERVICE_STATUS ss{};
        if (ControlService(s, SERVICE_CONTROL_STOP, &ss)) {
            std::printf("The %s service is stopping.\nThe %s service was stopped successfully.\n\n", shown.c_str(),
                        shown.c_str());
        } else {
            DWORD e = GetLastError();
            // A stop of a service that is not running gets NET's own wording; every failed stop
            // returns 2.
            if (e == ERROR_SERVICE_NOT_ACTIVE)
                std::printf("The %s service is not started.\n\n", shown.c_str());
            else
                std::printf("System error %u has occurred.\n\n%s\n\n", e, messageOf(e).c_str());
            rc = 2;
        }
    }
    if (s) CloseServiceHandle(s);
    if (scm) CloseServiceHandle(scm);
    return rc;
}

// ---- netsh.exe ----

std::string fullWindowsPath(const std::string& path) {
    std::u16string full;
    // When the path cannot be made full through PathMap it is kept as given, so the firewall store
    // is keyed by the full Windows path whenever one can be formed.
    if (vantu::host::PathMap::fullPath(fromUtf8(path), full) != 0) return path;
    return toUtf8(full);
}

int netshMain(const Args& a) {
    // Only "firewall add|delete allowedprogram" is handled; anything else echoes the words after
    // the program name as an unknown command.
    if (a.size() < 4 || !same(a[1], "firewall") || !same(a[3], "allowedprogram") ||
        !(same(a[2], "add") || same(a[2], "delete"))) {
        std::printf("The following command was not found: ");
        for (size_t i = 1; i < a.size(); ++i) std::printf("%s%s", i > 1 ? " " : "", a[i].c_str());
        std::printf(".\n");
        return 1;
    }
    // Positional or named: program, name, mode (scope and profile are accepted and not kept).
    std::vector<std::string> positional;
    std::string program, name, mode = "ENABLE";
    for (size_t i = 4; i < a.size(); ++i) {
        std::string l = lower(a[i]);
        auto eq = l.find('=');
        // The key is matched lower-cased but the value is cut from the original argument, so
        // program paths and names keep their case; an argument with no '=' has an empty key and
        // becomes positional, as does one with an unknown key.
        std::string k = eq == std::string::npos ? "" : l.substr(0, eq);
        std::string v = eq == std::string::npos ? a[i] : a[i].substr(eq + 1);
        if (k == "program")
            program = v;
        else if (k == "name")
            name = v;
        else if (k == "mode")
            mode = v;
        else if (k == "scope" || k == "profile" || k == "addresses")
            continue;
        else
            positional.push_back(a[i]);
    }
    size_t p = 0;
    // Positionals fill whatever was not named, in order: program, then for add the name and the
    // mode. E.g. "add allowedprogram C:\a.exe App disable" gives program C:\a.exe, name App, mode
    // DISABLE; delete takes only the program.
    if (program.empty() && p < positional.size()) program = positional[p++];
    bool adding = same(a[2], "add");
    if (adding && name.empty() && p < positional.size()) name = positional[p++];
    if (adding && p < positional.size()) mode = positional[p++];
    // Any mode other than enable or disable becomes empty, which makes an add fail the syntax
    // check below.
    mode = lower(mode) == "disable" ? "DISABLE" : lower(mode) == "enable" ? "ENABLE" : "";
    auto root = vantu::host::Host::root();
    if (!root || program.empty() || (adding && (name.empty() || mode.empty()))) {
        std::printf("The syntax supplied for this command is not valid. Check help for the correct syntax.\n");
        return 1;
    }
    vantu::proc::FirewallStore store(*root);
    // delete matches by the full path alone; both outcomes print netsh's text and the exit code is
    // 0 only when the store reports success.
    bool ok = adding ? store.add({fullWindowsPath(program), name, mode}) : store.remove(fullWindowsPath(program));
    std::printf(ok ? "Ok.\n\n" : "The specified program was not found.\n\n");
    return ok ? 0 : 1;
}

// ---- CACLS.exe ----

int caclsMain(const Args& a) {
    auto root = vantu::host::Host::root();
    if (a.size() < 2 || !root) {
        std::printf("Displays or modifies access control lists (ACLs) of files\n");
        return 1;
    }
    std::u16string full;
    std::string hostPath;
    // The file must map into the host and exist there; full is its full Windows path, which keys
    // the ACL entries.
    if (vantu::host::PathMap::toHost(fromUtf8(a[1]), hostPath, &full) != 0 || ::access(hostPath.c_str(), F_OK) != 0) {
        std::printf("The system cannot find the file specified.\n");
        return 2;
    }
    bool tree = false, edit = false;
    struct Change {
        char op;
        std::string trustee, access;
    };
    std::vector<Change> changes;
    // Holds the last of /G, /P, /R or /D, whose operands follow until another switch; /T, /E, /C,
    // /L and /M clear it, so a bare argument after them is invalid.
    char op = 0;
    for (size_t i = 2; i < a.size(); ++i) {
        std::string l = lower(a[i]);
        if (l == "/t")
            tree = true, op = 0;
        else if (l == "/e")
            edit = true, op = 0;
        else if (l == "/c" || l == "/l" || l == "/m")
            op = 0;
        else if (l == "/g" || l == "/p" || l == "/r" || l == "/d")
            op = l[1];
        else if (op == 'g' || op == 'p') {
            // The last colon splits trustee from access, e.g. "Users:f" gives trustee "Users" and
            // access "F"; an operand with no colon has empty access and is rejected with 87.
            auto colon = a[i].rfind(':');
            std::string access = colon == std::string::npos ? "" : lower(a[i].substr(colon + 1));
            if (access.size() != 1 || std::string("rwcfn").find(access) == std::string::npos) {
                std::printf("Invalid arguments.\n");
                return 87;
            }
            for (char& c : access) c = static_cast<char>(c - 'a' + 'A');
            changes.push_back({op, a[i].substr(0, colon), access});
        } else if (op == 'r' || op == 'd') {
            // /R only names a trustee to revoke; /D is recorded as a grant with access N.
            changes.push_back({op, a[i], op == 'd' ? "N" : ""});
        } else {
            std::printf("Invalid arguments.\n");
            return 87;
        }
    }
    vantu::proc::AclStore store(*root);
    bool first = true;
    // Changes are applied in argument order; revokes do not use up the first grant, so the first
    // /G, /P or /D still replaces the list when /E is absent.
    for (const auto& c : changes) {
        if (c.op == 'r') {
            store.revoke(toUtf8(full), c.trustee);
        } else {
            // Without /E the first grant replaces the whole list.
            store.grant({toUtf8(full), c.trustee, c.access, tree}, !edit && first);
            first = false;
        }
    }
    // Printed for files and folders alike once the changes are stored; the exit code is then
    // always 0.
    std::printf("processed dir: %s\n", toUtf8(full).c_str());
    return 0;
}

// ---- the suite's programs ----

void endOthers(const std::string& root, const std::string& program) {
    // Ends, with exit code 0, every other running host process whose image file name equals
    // program exactly; the comparison is case-sensitive and this process is skipped.
    vantu::proc::HostProcesses procs(root);
    for (const auto& r : procs.running()) {
        if (r.pid == ::getpid()) continue;
        if (toUtf8(vantu::proc::fileNameOf(fromUtf8(r.image))) == program) procs.terminate(r, 0);
    }
}

void writeDotNetPolicy() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v2.0", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) == 0) {
        // sizeof of the array counts the terminating null, so the stored REG_SZ includes it; a
        // failure to create the key is silently ignored.
        const char16_t value[] = u"50727-50727";
        RegSetValueExW(key, u"50727", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
        RegCloseKey(key);
    }
}

int bonjour(const std::string& root, const std::string& program, const std::string& action) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm) return 1;
    const char16_t* service = u"Bonjour Service";
    if (action == "-install") {
        std::u16string bin =
            vantu::proc::quoteArgument(fromUtf8(std::getenv("VANTU_IMAGE") ? std::getenv("VANTU_IMAGE") : ""));
        SC_HANDLE s =
            CreateServiceW(scm, service, service, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                           SERVICE_ERROR_NORMAL, bin.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        // When creation fails, e.g. because the service already exists, the existing service is
        // opened and started instead; the start result is not checked.
        if (!s) s = OpenServiceW(scm, service, SERVICE_ALL_ACCESS);
        if (s) {
            StartServiceW(s, 0, nullptr);
            CloseServiceHandle(s);
        }
    } else if (SC_HANDLE s = OpenServiceW(scm, service, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS ss{};
        if (!setting(program, "ignore_stop", 0)) {
            ControlService(s, SERVICE_CONTROL_STOP, &ss);
            DeleteService(s);
        }
        CloseServiceHandle(s);
    }
    CloseServiceHandle(scm);
    // -remove also ends other running copies of the responder, under the same ignore_stop
    // condition.
    if (action == "-remove" && !setting(program, "ignore_stop", 0)) endOthers(root, program);
    return 0;
}

// Steps run in a fixed order: the configured delay and window owner come before any decision, and
// a hang setting, a non-empty VANTU_SERVICE or a call with no argument beyond the program name
// keeps the process waiting forever before any verb is read.
int programMain(const std::string& program, const Args& a) {
    auto root = vantu::host::Host::root();
    vantu::standin::delayBeforeActing(program);
    vantu::standin::runWindowOwnerIfSet(program);
    int code = static_cast<int>(setting(program, "exit_code", 0));
    const char* service = std::getenv("VANTU_SERVICE");
    if (setting(program, "hang", 0) || (service && *service) || a.size() < 2) runForever();
    // A suite program's own handler wins; its code is returned and the exit_code setting is not
    // used on that path.
    if (int suiteCode = 0; vantu::standin::runSuiteProgram(program, a, suiteCode)) return suiteCode;
    std::string verb = lower(a[1]);
    // Three spellings of the stop verb end the other copies of this program unless ignore_stop is
    // set; the configured exit code is still returned.
    if (root && (verb == "stop" || verb == "/stop" || verb == "-stop")) {
        if (!setting(program, "ignore_stop", 0)) endOthers(*root, program);
    } else if (root && lower(program) == "mdnsresponder.exe" && (verb == "-install" || verb == "-remove")) {
        bonjour(*root, program, verb);
    } else if (lower(program) == "dotnetfx.exe" && code == 0) {
        writeDotNetPolicy();
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Args a(argv, argv + argc);
    // The role comes from the file name the binary was started under; its case is kept for
    // programMain and the settings keys.
    std::string program = a.empty() ? "" : toUtf8(vantu::proc::fileNameOf(fromUtf8(a[0])));
    std::string base = lower(program);
    // A trailing ".exe" is dropped in any case, e.g. "C:\Windows\System32\SC.EXE" gives "sc"; a
    // name of four characters or fewer is left whole.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
    int rc;
    if (base == "sc") {
        rc = scMain(a);
    } else if (base == "net") {
        rc = netMain(a);
    } else if (base == "netsh") {
        rc = netshMain(a);
    } else if (base == "cacls") {
        rc = caclsMain(a);
    } else if (base == "msiexec") {
#ifndef VANTU_STANDIN_STATIC
        rc = vantu::msi::msiexecMain(argc, argv);
#else
        // The static build cannot open the Windows Installer libraries: only the dynamic one is msiexec.exe.
        std::fprintf(stderr, "msiexec: this copy of the stand-in has no Windows Installer\n");
        rc = kInstallServiceFailure;
#endif
    } else if (base == "pindle") {
        rc = vantu::standin::pindleMain(a);
    } else if (base == "standin") {
        // Started under its own name it stands in for nothing and only prints how it is meant to
        // be installed.
        std::printf("usage: install this program under the name of the program it stands in for\n");
        rc = 1;
    } else {
        rc = programMain(program, a);
    }
    // Every role ends through finish, so printed output is flushed and the role's code becomes the
    // process exit code.
    finish(rc);
}

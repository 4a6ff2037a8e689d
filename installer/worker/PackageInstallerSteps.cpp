// The installation steps of PackageInstaller: stopping the previous installation, the runtime, the packages of
// each program type, the Bonjour responder, firewall exceptions, the service and the registry record.
#include <string>
#include <vector>

#include "installer/shared/PackageUtil.h"
#include "installer/shared/ProgramType.h"
#include "installer/worker/PackageInstaller.h"
#include "platform/base/WinError.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellApi.h"
#include "platform/win/SyncApi.h"
#include "platform/win/WinUser.h"

namespace Zorv {
namespace {

using Text = std::u16string;

// HKLM key holding the installation record: stopRunningPrograms reads its "Path" to find a
// previous installation, and recordInstallation writes "Path" and ORs the program type into
// "ProgramTypes".
constexpr const WCHAR* kVantuKey = u"SOFTWARE\\VANTU";
// Compatibility-layer values here are named by full program path; stopRunningPrograms deletes the
// one for the previous client's D4Uzidiv.exe.
constexpr const WCHAR* kLayersKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
constexpr const WCHAR* kResponder = u"mDNSResponder.exe";
constexpr const WCHAR* kBonjourService = u"Bonjour Service";
// Window title that stopRunningPrograms looks for at its end; when such a window exists, it is
// sent kClientCheckerMessage.
constexpr const WCHAR* kClientChecker = u"aZMR2UClientChecker";
constexpr UINT kClientCheckerMessage = WM_USER + 207;
// waitFor passes kWaitInterval and a per-program count to waitOrTerminateProcess.
constexpr DWORD kWaitInterval = 500;
// removeBonjourResponder polls for the responder process at most kResponderChecks times and sleeps
// kResponderCheckSleep after each miss, so it waits at most about 10 × 5000 ms = 50 s before
// removing the service directly.
constexpr int kResponderChecks = 10;
constexpr DWORD kResponderCheckSleep = 5000;

// Package bits of the server program types, in the order their packages are installed.
constexpr ComponentMask kServerInstallOrder[] = {0x2,   0x4,   0x10,  0x8,    0x20,   0x40,   0x80,
                                                 0x100, 0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x20000};
// Bits that bring the service manager package along.
constexpr ComponentMask kServiceManagerBits =
    0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x20000;
// The server programs a server road waits for, in order.
constexpr const WCHAR* kServerPrograms[] = {
    u"KorvaneService",        u"TessikService",         u"DurnelService",          u"OrvathService",
    u"KelsapService",         u"NuvarreService",        u"HelgrinService",         u"KorvaneFailoverService",
    u"TessikFailoverService", u"DurnelFailoverService", u"TessikRedundantService", u"DorvikFailoverService",
    u"DorvikService"};

// Server programs live in "<target>\Server" and client programs in "<target>\Client"; for example,
// "C:\V" gives "C:\V\Server" and "C:\V\Client".
Text serverOf(const Text& folder) { return folder + u"\\Server"; }
Text clientOf(const Text& folder) { return folder + u"\\Client"; }

// True only for an existing non-directory: a missing path yields INVALID_FILE_ATTRIBUTES, and a
// folder of that name fails the second test.
bool fileExists(const Text& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Runs a command line in a folder and waits for its end; false when it could not be started.
bool run(const Text& commandLine, const Text& folder, int showWindow) {
    // runProcess takes a writable command line, so the text is copied into a zero-terminated
    // buffer instead of passing c_str().
    std::vector<WCHAR> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    // An empty folder is passed as null. Only a zero result from runProcess counts as success, and
    // INFINITE waits until the process ends.
    return runProcess(buffer.data(), folder.empty() ? nullptr : folder.c_str(), showWindow, 0, INFINITE) == 0;
}

// "<folder>\<program>" quoted, so a blank in the folder cannot make another program run.
Text program(const Text& folder, const Text& file) { return u"\"" + folder + u"\\" + file + u"\""; }

// The result of run is dropped, so a stop or install command that cannot start does not end the
// installation.
void runShown(const Text& folder, const Text& file, const Text& arguments, const Text& currentFolder) {
    run(program(folder, file) + u" " + arguments, currentFolder, SW_SHOW);
}

void runHidden(const Text& folder, const Text& file, const Text& arguments, const Text& currentFolder) {
    run(program(folder, file) + u" " + arguments, currentFolder, SW_HIDE);
}

// Appends ".exe" to the name; for example, waitFor(u"Tiwane", 360) looks for "Tiwane.exe" with a
// count of 360.
void waitFor(const Text& name, DWORD count) { waitOrTerminateProcess((name + u".exe").c_str(), kWaitInterval, count); }

// Runs sc.exe hidden from the root of the current drive and waits for it.
void runSc(const Text& parameters) {
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // SEE_MASK_NOCLOSEPROCESS makes ShellExecuteExW return the process handle, which the wait
    // below needs.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = u"open";
    sei.lpFile = u"sc.exe";
    sei.lpParameters = parameters.c_str();
    sei.lpDirectory = u"\\";
    sei.nShow = SW_HIDE;
    // When sc.exe cannot be launched or no handle comes back, the function returns without
    // waiting; otherwise the handle is closed after the process ends.
    if (!ShellExecuteExW(&sei) || !sei.hProcess) return;
    WaitForSingleObject(sei.hProcess, INFINITE);
    CloseHandle(sei.hProcess);
}

// Writes to the debugger output only.
void trace(const Text& line) { OutputDebugStringW(line.c_str()); }

}  // namespace

// errorReported_ is set before the listener is told, so installPackage can tell a reported failure
// from a stop request when it computes stopped_.
void PackageInstaller::reportError(int kind, const char16_t* text, int code) {
    errorReported_ = true;
    if (listener_) listener_->onInstallError(kind, text, code);
}

// Returns false only when the state query fails, and installed is then left unchanged; any state
// other than kStateNone counts as installed.
bool PackageInstaller::isInstalled(const char16_t* package, bool& installed) {
    int32_t state = kStateNone;
    if (!getInstallState(package, state)) return false;
    installed = state != kStateNone;
    return true;
}

// Runs the steps in a fixed order: stop the previous programs, install the runtime, install the
// packages of the program type, then write the record. A stop request is checked between steps.
// Each failure is reported once through the listener, and the msi helper and listener live only
// for this call.
bool PackageInstaller::installPackage(const WCHAR* stagingFolder, const WCHAR* targetFolder, int32_t programType,
                                      ComponentMask mask, PackageInstallerListener* listener) {
    trace(u"[BEGIN] PackageInstaller::installPackage");
    listener_ = listener;
    // Null or empty folders fail before any state is reset or any helper is created; the listener
    // is cleared so no later callback reaches it.
    if (!stagingFolder || !*stagingFolder || !targetFolder || !*targetFolder) {
        reportError(kErrorUnknownState, nullptr, 0);
        listener_ = nullptr;
        return false;
    }
    msi_ = std::make_unique<PackageInstallerMsi>(listener);
    const Text staging(stagingFolder), target(targetFolder);
    // Resets the flags of a previous call, because later calls read them.
    committed_ = errorReported_ = stopped_ = restartRequired_ = false;

    bool ok = false;
    // A failed stop is reported only when no stop was requested. A stop request between steps ends
    // the chain without an error, and the record is written only after every package step
    // succeeds.
    if (!stopRunningPrograms(programType)) {
        if (!stopNow()) reportError(kErrorStopPrograms, nullptr, 0);
    } else if (stopNow()) {
    } else if (!installRuntimeForPackage(staging, mask)) {
        reportError(kErrorRuntime, nullptr, 0);
    } else if (!stopNow() && installForProgramType(staging, target, programType, mask) && !stopNow()) {
        ok = recordInstallation(target, programType);
    }
    // stopped_ is true only for a failure with no reported error while a stop is requested. For
    // example, a cancel after the runtime step gives ok false, errorReported_ false and
    // stopRequested true, so stopped_ becomes true.
    stopped_ = !ok && !errorReported_ && stopRequested();
    if (ok) trace(u"[END] PackageInstaller::installPackage");
    // After the argument check, every path reaches these two lines, so the helper and listener
    // never outlive the call.
    msi_.reset();
    listener_ = nullptr;
    return ok;
}

bool PackageInstaller::installForProgramType(const Text& staging, const Text& target, int32_t p, ComponentMask m) {
    const Text srv = serverOf(target), cli = clientOf(target);
    // Checks for a stop request before each package, and sets committed_ just before a package
    // install begins.
    auto package = [&](const char16_t* name) {
        if (stopNow()) return false;
        committed_ = true;
        return installWindowsInstallerPackage(staging, target, name);
    };
    auto responder = [&] {
        if (installBonjourResponder(target)) return true;
        // A missing or unstartable responder is reported as an access error naming
        // mDNSResponder.exe, with code 1.
        reportError(kErrorAccess, kResponder, 1);
        return false;
    };
    auto service = [&] {
        // Any non-zero Windows error from registering the service is reported with empty text and
        // that code.
        const DWORD error = registerWindowsService(target);
        if (error != 0) reportError(kErrorService, u"", static_cast<int>(error));
        return error == 0;
    };
    auto writePath = [&](const WCHAR* key, const char16_t* what) {
        // Writes the target folder as "Path" under the given HKLM key; what names the value in the
        // error report.
        if (writeRegistryString(HKEY_LOCAL_MACHINE, key, u"Path", target.c_str()) == 0) return true;
        reportError(kErrorAccess, what, 1);
        return false;
    };

    switch (p) {
        case kProgramTypeVantu:
            // For Vantu, only the package, the responder and the service decide the result; the
            // five firewall results are ignored.
            if (!package(u"Vantu") || !responder()) return false;
            allowProgramThroughFirewall(cli, u"Y4ConfTool");
            allowProgramThroughFirewall(cli, u"D4Uzidiv");
            allowProgramThroughFirewall(srv, u"KorvaneService");
            allowProgramThroughFirewall(srv, u"TessikService");
            allowProgramThroughFirewall(srv, u"DurnelService");
            return !stopNow() && service();
        case kProgramTypeBrevinService:
            // A Brevin service program type without the kBrevinService bit succeeds without
            // installing anything.
            if (!(m & kBrevinService)) return true;
            return package(u"BrevinService") && allowProgramThroughFirewall(srv, u"Y4UpgradeServerService");
        case kProgramTypeDorvikAgent:
            // The agent installs the shared JorundPrograms base first; the DorvikAgent package is
            // added only when its bit is in the mask.
            if (!package(u"JorundPrograms") || !allowProgramThroughFirewall(cli, u"Y4ConfTool") || !responder() ||
                !allowProgramThroughFirewall(cli, u"Y4UpgradeClient"))
                return false;
            if ((m & kDorvikAgent) &&
                (!package(u"DorvikAgent") || !allowProgramThroughFirewall(cli, u"DorvikAgentService")))
                return false;
            return allowProgramThroughFirewall(cli, u"D4Uzidiv") &&
                   allowProgramThroughFirewall(cli, u"DorvikAgentManager");
        case kProgramTypeClient:
            // The client follows the Vantu sequence but registers no service, and records its
            // folder under SOFTWARE\oBRI instead.
            if (!package(u"oBRI") || !responder()) return false;
            allowProgramThroughFirewall(cli, u"Y4ConfTool");
            allowProgramThroughFirewall(cli, u"D4Uzidiv");
            allowProgramThroughFirewall(srv, u"KorvaneService");
            allowProgramThroughFirewall(srv, u"DurnelService");
            return !stopNow() && writePath(u"SOFTWARE\\oBRI", u"Registry:oBRI:Path");
        default:
            break;
    }

    // Every other program type is a server type and starts with the same JorundPrograms base as
    // the agent.
    if (!package(u"JorundPrograms") || !allowProgramThroughFirewall(cli, u"Y4ConfTool") || !responder() ||
        !allowProgramThroughFirewall(cli, u"Y4UpgradeClient"))
        return false;
    // kServiceManagerBits holds every bit of kServerInstallOrder except 0x8, so a mask with only
    // 0x8 installs its package without Zephran.
    if ((m & kServiceManagerBits) && !package(u"Zephran")) return false;
    // Installs in table order. Each package name comes from componentNames, and each program is
    // opened in the firewall as "<target>\Server\<name>.exe", except kVantuClient, which opens
    // D4Uzidiv in the client folder.
    for (ComponentMask bit : kServerInstallOrder) {
        if (!(m & bit)) continue;
        const char16_t* name = componentNames[componentRowOfBit(bit)];
        if (!package(name)) return false;
        const bool allowed = bit == kVantuClient ? allowProgramThroughFirewall(cli, u"D4Uzidiv")
                                                 : allowProgramThroughFirewall(srv, name);
        if (!allowed) return false;
    }
    if (stopNow()) return false;
    bool managerInstalled = false;
    // Zephran may already be present from an earlier run, so its install state, not the mask,
    // decides whether the service is registered; a failed query is reported as an unknown state.
    if (!isInstalled(u"Zephran", managerInstalled)) {
        reportError(kErrorUnknownState, nullptr, 0);
        return false;
    }
    if (managerInstalled && !service()) return false;
    return !stopNow() && writePath(u"SOFTWARE\\oKAL", u"Registry:oKAL:Path");
}

bool PackageInstaller::recordInstallation(const Text& target, int32_t p) {
    if (writeRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, u"Path", target.c_str()) != 0) {
        reportError(kErrorAccess, u"Registry:VANTU:Path", 1);
        return false;
    }
    // The unattended type leaves ProgramTypes unchanged. kProgramTypeRecordedAsTwo is stored as 2,
    // and any other type is stored as its own value, ORed with a stored value when one can be
    // read. For example, a stored 4 and a new 1 give 5.
    if (p != kProgramTypeUnattended) {
        DWORD value = p == kProgramTypeRecordedAsTwo ? 2 : static_cast<DWORD>(p);
        DWORD present = 0;
        if (readRegistryDword(HKEY_LOCAL_MACHINE, kVantuKey, u"ProgramTypes", &present) == 0) value |= present;
        if (writeRegistryDword(HKEY_LOCAL_MACHINE, kVantuKey, u"ProgramTypes", value) != 0) {
            reportError(kErrorAccess, u"Registry:VANTU:ProgramTypes", 1);
            return false;
        }
    }
    const Text srv = serverOf(target), cli = clientOf(target);
    // The results of these service commands are ignored; they run only after the registry record
    // is written.
    if (p == kProgramTypeBrevinService) {
        runHidden(srv, u"Y4UpgradeServerService.exe", u"install", srv);
        runHidden(srv, u"Y4UpgradeServerService.exe", u"start", srv);
    } else if (p == kProgramTypeDorvikAgent) {
        runHidden(cli, u"DorvikAgentService.exe", u"install", cli);
    }
    // Its result is ignored, so the call still succeeds after the record is written.
    grantFullAccessToEveryone(target.c_str());
    return true;
}

// Returns true at once when no previous Path is recorded. It returns false only when an
// install-state query fails or the responder cannot be removed; stop commands that fail to start
// are ignored.
bool PackageInstaller::stopRunningPrograms(int32_t p) {
    if (listener_) listener_->onStoppingPreviousPrograms();
    WCHAR* value = nullptr;
    // readRegistryString allocates the text, which is freed with delete[] once it has been copied.
    if (readRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, u"Path", &value) != 0) return true;
    const Text previous(value);
    delete[] value;
    // From here on the previous installation is taken apart: the new one must replace it.
    committed_ = true;
    const Text srv = serverOf(previous), cli = clientOf(previous);

    bool installed = false;
    // Stops Tiwane in the previous client folder only when JorundPrograms is installed; it fails
    // only when the query fails.
    auto jorundTiwane = [&] {
        bool jorund = false;
        if (!isInstalled(u"JorundPrograms", jorund)) return false;
        if (jorund) runShown(cli, u"Tiwane.exe", u"stop", cli);
        return true;
    };
    switch (p) {
        case kProgramTypeVantu:
            if (!isInstalled(u"Vantu", installed)) return false;
            if (!installed) return true;
            runShown(srv, u"Zephran.exe", u"stop", srv);
            runShown(cli, u"Y4ConfTool.exe", u"stop", cli);
            runShown(cli, u"Tiwane.exe", u"stop", u"");
            runShown(cli, u"D4Uzidiv.exe", u"/stop", u"");
            // Client programs are waited for with a count of 360 and server programs with a count
            // of 5.
            for (const WCHAR* name : {u"D4Uzidiv", u"Tiwane", u"Y4ProblemReporter", u"Y4SecretKey"}) waitFor(name, 360);
            // The service is stopped before its programs are waited for and deleted only after
            // that, so the stop has a chance to end them.
            stopService(u"Y4Service");
            for (const WCHAR* name : {u"KorvaneService", u"TessikService", u"DurnelService"}) waitFor(name, 5);
            deleteService(u"Y4Service");
            return removeBonjourResponder(cli);
        case kProgramTypeBrevinService:
            if (!isInstalled(u"BrevinService", installed)) return false;
            if (installed) {
                runShown(srv, u"Y4UpgradeManager.exe", u"stop", srv);
                runHidden(srv, u"Y4UpgradeServerService.exe", u"stop", srv);
                runHidden(srv, u"Y4UpgradeServerService.exe", u"uninstall", srv);
                stopService(u"Y4UpdateServer");
                waitFor(u"Y4UpgradeServerService", 5);
                deleteService(u"Y4UpdateServer");
            }
            return jorundTiwane();
        case kProgramTypeDorvikAgent:
            if (!isInstalled(u"DorvikAgent", installed)) return false;
            if (installed) {
                runHidden(cli, u"DorvikAgentService.exe", u"stop", cli);
                runShown(cli, u"D4Uzidiv.exe", u"/stop", u"");
                runHidden(cli, u"DorvikAgentService.exe", u"uninstall", u"");
                stopService(u"DorvikAgentService");
                waitFor(u"DorvikAgentService", 5);
                waitFor(u"DorvikAgentManager", 5);
                deleteService(u"DorvikAgentService");
            }
            return jorundTiwane();
        case kProgramTypeClient:
            if (!isInstalled(u"oBRI", installed)) return false;
            if (!installed) return true;
            runShown(cli, u"Tiwane.exe", u"stop", cli);
            runShown(cli, u"D4Uzidiv.exe", u"/stop", u"");
            waitFor(u"Y4ProblemReporter", 360);
            waitFor(u"D4Uzidiv", 360);
            return removeBonjourResponder(cli);
        default:
            break;
    }

    // For server types, each installed component of the previous installation is stopped in turn;
    // any failed query ends the step with false.
    if (!isInstalled(u"JorundPrograms", installed)) return false;
    if (installed) {
        runShown(cli, u"Y4ConfTool.exe", u"stop", cli);
        if (!removeBonjourResponder(cli)) return false;
        runShown(cli, u"Tiwane.exe", u"stop", u"");
    }
    if (!isInstalled(u"BrevinService", installed)) return false;
    if (installed) runShown(cli, u"Tiwane.exe", u"stop", u"");
    if (!isInstalled(u"VantuClient", installed)) return false;
    if (installed) {
        HKEY key = nullptr;
        // When the key cannot be opened for writing, the value is left in place and the stop
        // continues.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLayersKey, 0, KEY_SET_VALUE, &key) == 0) {
            RegDeleteValueW(key, (cli + u"\\D4Uzidiv.exe").c_str());
            RegCloseKey(key);
        }
        runShown(cli, u"D4Uzidiv.exe", u"/stop", u"");
        for (const WCHAR* name : {u"D4Uzidiv", u"Tiwane", u"Y4ProblemReporter", u"Y4SecretKey"}) waitFor(name, 360);
    }
    if (!isInstalled(u"Zephran", installed)) return false;
    if (installed) {
        runShown(srv, u"Zephran.exe", u"stop", srv);
        stopService(u"Y4Service");
        // Waits for each of the 13 server programs in kServerPrograms.
        for (const WCHAR* name : kServerPrograms) waitFor(name, 5);
        deleteService(u"Y4Service");
    }
    // SendMessageW does not return until the checker window has handled the message.
    if (HWND checker = FindWindowW(nullptr, kClientChecker)) SendMessageW(checker, kClientCheckerMessage, 0, 0);
    return true;
}

// Succeeds at once when no responder is running. It fails when a responder runs but the client
// folder has no copy of it, or when "-remove" cannot be started. If the process outlives the
// polling, the Bonjour service is removed directly.
bool PackageInstaller::removeBonjourResponder(const Text& clientFolder) {
    if (!findProcessByName(kResponder)) return true;
    if (!fileExists(clientFolder + u"\\" + kResponder)) return false;
    if (!run(program(clientFolder, kResponder) + u" -remove", clientFolder, SW_HIDE)) return false;
    for (int check = 0; check < kResponderChecks; ++check) {
        if (!findProcessByName(kResponder)) return true;
        Sleep(kResponderCheckSleep);
    }
    return removeBonjourService();
}

// The service is named without quotes, and sc is waited for: a delete still under way could otherwise remove the
// service that the product's responder installs next.
bool PackageInstaller::removeBonjourService() {
    // sc stop and sc delete run only when stopService returns non-zero; the result is true either
    // way.
    if (stopService(kBonjourService) != 0) {
        runSc(u"stop \"" + Text(kBonjourService) + u"\"");
        runSc(u"delete \"" + Text(kBonjourService) + u"\"");
    }
    return true;
}

bool PackageInstaller::installBonjourResponder(const Text& target) {
    const Text client = clientOf(target);
    if (!fileExists(client + u"\\" + kResponder)) return false;
    // Fails when the client folder has no responder; the install command runs with the target
    // folder, not the client folder, as its current folder.
    return run(program(client, kResponder) + u" -install", target, SW_HIDE);
}

bool PackageInstaller::installRuntimeForPackage(const Text& staging, ComponentMask mask) {
    if (listener_) listener_->onInstallingPrerequisites();
    // Only a mask equal to kVantu or to kOBRI picks that package's runtime; any other mask,
    // combinations included, uses JorundPrograms, for example
    // "<staging>\JorundPrograms\vcredist_x86".
    const char16_t* package = mask == kVantu ? u"Vantu" : mask == kOBRI ? u"oBRI" : u"JorundPrograms";
    const Text folder = staging + u"\\" + package + u"\\vcredist_x86";
    return installRuntimeRedistributable(folder.c_str(), u"vcredist_x86.exe", SW_HIDE);
}

bool PackageInstaller::installWindowsInstallerPackage(const Text& staging, const Text& target, const char16_t* name) {
    if (listener_) listener_->onInstallingPackage(name);
    // Creates the helper when this is called outside installPackage, which otherwise provides it.
    if (!msi_) msi_ = std::make_unique<PackageInstallerMsi>(listener_);
    const UINT result = msi_->install(staging.c_str(), target.c_str(), name, true);
    if (result == 0) return true;
    // The package is in; only a restart is outstanding, which the completion page tells.
    if (result == ERROR_SUCCESS_REBOOT_REQUIRED || result == ERROR_SUCCESS_REBOOT_INITIATED) {
        restartRequired_ = true;
        // The codes are traced as 3010 and 1641; a later package may still succeed, and
        // restartRequired_ stays set.
        trace(u"[MSI] restart required = " + Text(name) + u" " +
              (result == ERROR_SUCCESS_REBOOT_REQUIRED ? u"3010" : u"1641"));
        return true;
    }
    // Any other non-zero result is reported with the package name and is fatal to the caller.
    reportError(kErrorPackage, name, static_cast<int>(result));
    return false;
}

bool PackageInstaller::allowProgramThroughFirewall(const Text& folder, const char16_t* name) {
    const Text path = folder + u"\\" + name + u".exe";
    // The program path is "<folder>\<name>.exe"; on failure the last Windows error is reported
    // with the program name.
    if (addFirewallException(path.c_str(), name, folder.c_str(), true)) return true;
    reportError(kErrorAccess, name, static_cast<int>(GetLastError()));
    return false;
}

DWORD PackageInstaller::registerWindowsService(const Text& target) {
    if (listener_) listener_->onInstallingServices();
    const Text path = serverOf(target) + u"\\Y4WindowService.exe";
    // A missing Y4WindowService.exe returns ERROR_FILE_NOT_FOUND without touching the service
    // manager; otherwise the result comes from createAutoStartService.
    if (!fileExists(path)) return ERROR_FILE_NOT_FOUND;
    return createAutoStartService(u"Y4Service", path.c_str());
}

}  // namespace Zorv

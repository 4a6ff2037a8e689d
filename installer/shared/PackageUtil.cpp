/*
 * Wraps the Win32 calls the installer needs: starting child programs and waiting for them, finding
 * and ending programs by executable name, registry reads and writes, service handling, and shell
 * steps such as netsh, CACLS, copy and delete. The AlwaysInstallElevated helpers share one
 * InstallerPolicyState: read or enable fill it, save keeps it in the registry, readSaved rebuilds
 * it, and restore uses it to undo only what enable changed. Runtime packages unpack into freshly
 * made, randomly named folders on the Windows drive, which removeLeftRuntimeFolders also sweeps.
 */
#include "installer/shared/PackageUtil.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "MoRUGeneric/console_logger.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ServiceApi.h"
#include "platform/win/ShellApi.h"
#include "platform/win/SyncApi.h"
#include "platform/win/SysInfoApi.h"

namespace Zorv {
namespace {

using Text = std::u16string;

// waitOrTerminateProcess ends at most this many copies of one program.
constexpr int kMaxCopiesEnded = 64;
// The Windows Installer policy key, used in both HKCU and HKLM; the saved-state value sits in the
// same key beside the policy value.
constexpr const WCHAR* kInstallerPolicyKey = u"Software\\Policies\\Microsoft\\Windows\\Installer";
constexpr const WCHAR* kAlwaysInstallElevated = u"AlwaysInstallElevated";
constexpr const WCHAR* kSavedAlwaysInstallElevated = u"AlwaysInstallElevatedBeforeSetup";

Text text(const WCHAR* s) { return s ? Text(s) : Text(); }

// A command in a fixed-size, modifiable buffer; false (nothing started) when it does not fit.
bool toBuffer(const Text& command, std::vector<WCHAR>& buffer, size_t capacity) {
    // The capacity counts the terminating zero: a 511-character command fits 512, a 512-character
    // one does not.
    if (command.size() + 1 > capacity) return false;
    // CreateProcessW may write into its command line, so the command needs a modifiable copy;
    // zero-filling also supplies the terminator.
    buffer.assign(capacity, 0);
    std::copy(command.begin(), command.end(), buffer.begin());
    return true;
}

// A program path that holds a blank is quoted, so the part before the blank cannot start another program.
Text quotedIfBlank(const Text& path) {
    // Example: C:\Program Files\a.exe becomes "C:\Program Files\a.exe" in quotes; a path with no
    // blank, or one already quoted at both ends, comes back unchanged.
    if (path.find(u' ') == Text::npos || (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')) return path;
    return u"\"" + path + u"\"";
}

// On success both handles are open and the caller closes both; on failure the manager is already
// closed and null, and error holds the failing call's code.
SC_HANDLE openService(const WCHAR* name, SC_HANDLE& manager, DWORD& error) {
    manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        error = GetLastError();
        return nullptr;
    }
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_ALL_ACCESS);
    if (!service) {
        error = GetLastError();
        CloseServiceHandle(manager);
        manager = nullptr;
    }
    return service;
}

// Runs straight after CreateProcess, so GetLastError still holds its failure. Wait mode 0 waits
// for exit, 1 for input idle, anything else not at all; once started, the handles are closed and 0
// is returned whatever the wait gave.
DWORD startAndWait(BOOL started, PROCESS_INFORMATION& pi, int waitMode, DWORD timeoutMs) {
    if (!started) return GetLastError();
    if (waitMode == 0)
        WaitForSingleObject(pi.hProcess, timeoutMs);
    else if (waitMode == 1)
        WaitForInputIdle(pi.hProcess, timeoutMs);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return 0;
}

STARTUPINFOW startupInfo(int showWindow) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showWindow);
    return si;
}

}  // namespace

// The program is the first token of commandLine, which must be writable. The result is 0 once the
// process started; the child's exit code is not looked at.
DWORD runProcess(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, int waitMode, DWORD timeoutMs) {
    STARTUPINFOW si = startupInfo(showWindow);
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                             currentFolder, &si, &pi);
    return startAndWait(ok, pi, waitMode, timeoutMs);
}

// Waits with no time limit. When GetExitCodeProcess fails, STILL_ACTIVE is reported; the exit code
// goes only through exitCode, which may be null.
DWORD runProcessForExitCode(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, DWORD* exitCode) {
    STARTUPINFOW si = startupInfo(showWindow);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, currentFolder,
                        &si, &pi))
        return GetLastError();
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(pi.hProcess, &code)) code = STILL_ACTIVE;
    if (exitCode) *exitCode = code;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return 0;
}

// Runs the command under a copy of this process's token whose integrity label is lowered to medium
// (S-1-16-8192), so the child does not get this process's higher integrity level.
DWORD runProcessAtMediumIntegrity(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, int waitMode) {
    HANDLE token = nullptr;
    HANDLE primary = nullptr;
    // A failure to open or duplicate the token, convert the SID or set the label also ends with 0,
    // so 0 alone does not show that the program ran.
    if (!OpenProcessToken(GetCurrentProcess(), MAXIMUM_ALLOWED, &token)) return 0;
    DWORD result = 0;
    if (DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary)) {
        PSID sid = nullptr;
        if (ConvertStringSidToSidW(u"S-1-16-8192", &sid)) {
            TOKEN_MANDATORY_LABEL label{};
            label.Label.Attributes = SE_GROUP_INTEGRITY;
            label.Label.Sid = sid;
            if (SetTokenInformation(primary, TokenIntegrityLevel, &label, GetLengthSid(sid) + 8)) {
                STARTUPINFOW si = startupInfo(showWindow);
                PROCESS_INFORMATION pi{};
                BOOL ok = CreateProcessAsUserW(primary, nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                                               currentFolder, &si, &pi);
                result = startAndWait(ok, pi, waitMode, INFINITE);
            }
            LocalFree(sid);
        }
        CloseHandle(primary);
    }
    CloseHandle(token);
    return result;
}

// Compares the whole executable name exactly, case included, and stops at the first match. A
// failed snapshot counts as not running.
bool findProcessByName(const WCHAR* exeName, DWORD* processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE || !snapshot) return false;
    const Text wanted = text(exeName);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (Text(entry.szExeFile) == wanted) {
            if (processId) *processId = entry.th32ProcessID;
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    return found;
}

// Ends only the first copy found; 0 when none runs. Gives 0 when it exited within timeoutMs,
// WAIT_TIMEOUT when it did not, otherwise the Windows error.
DWORD terminateProcessByName(const WCHAR* exeName, DWORD timeoutMs) {
    DWORD pid = 0;
    if (!findProcessByName(exeName, &pid)) return 0;
    HANDLE process = OpenProcess(MAXIMUM_ALLOWED, FALSE, pid);
    if (!process) return GetLastError();
    DWORD result = 0;
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process, &exitCode) || !TerminateProcess(process, exitCode)) {
        result = GetLastError();
    } else {
        DWORD wait = WaitForSingleObject(process, timeoutMs);
        result = wait == WAIT_OBJECT_0 ? 0 : wait == WAIT_TIMEOUT ? WAIT_TIMEOUT : GetLastError();
    }
    CloseHandle(process);
    return result;
}

// Waits first, then ends: the program gets count checks intervalMs apart. Example: 500 ms and
// count 10 allow about 5 seconds; count 0 ends it at once. True when no copy is left.
bool waitOrTerminateProcess(const WCHAR* exeName, DWORD intervalMs, DWORD count) {
    for (DWORD round = 0; findProcessByName(exeName); ++round) {
        if (round >= count) {
            // Every copy goes, not only the first found: the caller replaces the program's files next.
            for (int copy = 0; copy < kMaxCopiesEnded && findProcessByName(exeName); ++copy)
                if (terminateProcessByName(exeName, intervalMs) != 0) return false;
            // Up to 64 copies are ended, each waited on up to intervalMs; a copy still running
            // after that gives false.
            return !findProcessByName(exeName);
        }
        Sleep(intervalMs);
    }
    return true;
}

DWORD getWindowsVersion(DWORD* major, DWORD* minor) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return GetLastError();
    if (major) *major = info.dwMajorVersion;
    if (minor) *minor = info.dwMinorVersion;
    return 0;
}

// Example: C:\Setup\setup.exe leaves C:\Setup in the buffer; a name with no backslash stays whole.
DWORD getModuleFolder(WCHAR* buffer, DWORD capacity) {
    if (!buffer || capacity == 0) return ERROR_INVALID_PARAMETER;
    DWORD length = GetModuleFileNameW(nullptr, buffer, capacity);
    if (length == 0) return GetLastError();
    // A cut-off name is no folder to work in.
    if (length >= capacity) {
        buffer[0] = 0;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (DWORD i = length; i > 0; --i) {
        if (buffer[i - 1] == u'\\') {
            buffer[i - 1] = 0;
            break;
        }
    }
    return 0;
}

// Creates the key when missing. The byte count includes the terminator: "abc" is written as 8
// bytes. A null value writes the empty text.
DWORD writeRegistryString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, const WCHAR* value) {
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (error != 0) return static_cast<DWORD>(error);
    Text v = text(value);
    error = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                           static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return static_cast<DWORD>(error);
}

DWORD writeRegistryDword(HKEY root, const WCHAR* subKey, const WCHAR* valueName, DWORD value) {
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (error != 0) return static_cast<DWORD>(error);
    error = RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return static_cast<DWORD>(error);
}

// *value is written only on success and keeps its old content otherwise; a stored value longer
// than 4 bytes makes the query fail with ERROR_MORE_DATA.
DWORD readRegistryDword(HKEY root, const WCHAR* subKey, const WCHAR* valueName, DWORD* value) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(root, subKey, 0, KEY_READ, &key);
    if (error != 0) return static_cast<DWORD>(error);
    DWORD read = 0;
    DWORD size = sizeof read;
    error = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(&read), &size);
    RegCloseKey(key);
    if (error == 0 && value) *value = read;
    return static_cast<DWORD>(error);
}

// On success *value points to a new[] buffer the caller frees with delete[]; on any failure it
// stays null. The value's type is not checked.
DWORD readRegistryString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, WCHAR** value) {
    if (!value) return ERROR_INVALID_PARAMETER;
    *value = nullptr;
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(root, subKey, 0, KEY_READ, &key);
    if (error != 0) return static_cast<DWORD>(error);
    DWORD size = 0;
    error = RegQueryValueExW(key, valueName, nullptr, nullptr, nullptr, &size);
    if (error == 0) {
        // As many characters as the value has bytes, zero-filled: the text ends even when the value does not.
        WCHAR* buffer = new WCHAR[size + 1]();
        DWORD bytes = size;
        error = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &bytes);
        if (error == 0)
            *value = buffer;
        else
            delete[] buffer;
    }
    RegCloseKey(key);
    return static_cast<DWORD>(error);
}

// The display name is the service name and the account is null, so the service runs as LocalSystem
// and starts with Windows. An existing name gives ERROR_SERVICE_EXISTS.
DWORD createAutoStartService(const WCHAR* serviceName, const WCHAR* executablePath) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return GetLastError();
    Text binary = quotedIfBlank(text(executablePath));
    SC_HANDLE service = CreateServiceW(
        manager, serviceName, serviceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
        SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    DWORD result = service ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

// Returns 0 at once for a service already stopped; otherwise it sends the stop control and polls,
// with no overall limit, until SERVICE_STOPPED.
DWORD stopService(const WCHAR* serviceName) {
    SC_HANDLE manager = nullptr;
    DWORD result = 0;
    SC_HANDLE service = openService(serviceName, manager, result);
    if (!service) return result;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    auto query = [&] {
        return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                                    &needed);
    };
    if (!query()) {
        result = GetLastError();
    } else if (status.dwCurrentState != SERVICE_STOPPED) {
        SERVICE_STATUS control{};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &control)) {
            result = GetLastError();
        } else {
            for (;;) {
                // A tenth of the wait hint, held to 1-10 s: a 30000 ms hint gives 3000 ms, a zero
                // hint 1000 ms.
                Sleep(std::clamp<DWORD>(status.dwWaitHint / 10, 1000, 10000));
                if (!query()) {
                    result = ERROR_ACCESS_DENIED;
                    break;
                }
                if (status.dwCurrentState == SERVICE_STOPPED) break;
            }
        }
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

DWORD deleteService(const WCHAR* serviceName) {
    SC_HANDLE manager = nullptr;
    DWORD result = 0;
    SC_HANDLE service = openService(serviceName, manager, result);
    if (!service) return result;
    // DeleteService only marks the service; Windows removes it once it has stopped and every
    // handle to it is closed.
    if (!DeleteService(service)) result = GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

// Only a failure to start either command counts; exit codes are not read, so a failed net stop
// still goes on to sc config. /y answers the prompt to stop dependent services.
DWORD disableService(const WCHAR* serviceName) {
    std::vector<WCHAR> command;
    if (!toBuffer(u"net stop " + text(serviceName) + u" /y", command, 512)) return ERROR_INSUFFICIENT_BUFFER;
    if (DWORD error = runProcess(command.data(), nullptr, SW_SHOW, 0, INFINITE)) return error;
    if (!toBuffer(u"sc config " + text(serviceName) + u" start= disabled", command, 512))
        return ERROR_INSUFFICIENT_BUFFER;
    return runProcess(command.data(), nullptr, SW_SHOW, 0, INFINITE);
}

// True means netsh started; its outcome is not checked, and with wait false the exception may not
// exist yet on return.
bool addFirewallException(const WCHAR* programPath, const WCHAR* name, const WCHAR* workingFolder, bool wait) {
    Text parameters = u"firewall add allowedprogram \"" + text(programPath) + u"\" \"" + text(name) + u"\" ENABLE";
    if (parameters.size() + 1 > 1024) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = u"open";
    sei.lpFile = u"netsh.exe";
    sei.lpParameters = parameters.c_str();
    sei.lpDirectory = workingFolder;
    sei.nShow = SW_HIDE;
    if (ShellExecuteExW(&sei) == FALSE) {
        DWORD error = GetLastError();  // the caller reports it
        // The report may change the last error, so the saved value is put back before returning.
        Zorv::moru::assertion_report(3, "PackageUtil", 528, "ShellExecuteEx(&sei) != FALSE");
        SetLastError(error);
        return false;
    }
    if (sei.hProcess) {
        SetPriorityClass(sei.hProcess, HIGH_PRIORITY_CLASS);
        if (wait) WaitForSingleObject(sei.hProcess, INFINITE);
        CloseHandle(sei.hProcess);
    }
    return true;
}

// Everyone with full control of the whole install folder would let any user replace programs that run elevated
// later (the services, the client started by the installer). Ordinary users get change rights on the product's
// data folders only: the client's profile folder (made when missing) and the server's when present.
bool grantFullAccessToEveryone(const WCHAR* folder) {
    Text root = text(folder);
    bool ok = true;
    for (const WCHAR* sub : {u"\\Client\\profile", u"\\Server\\profile"}) {
        Text data = root + sub;
        bool isClient = sub[1] == u'C';
        if (!isClient) {
            // Only an existing server data folder is opened up; nothing is made on a client-only target.
            DWORD attributes = GetFileAttributesW(data.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        } else {
            int made = SHCreateDirectoryExW(nullptr, data.c_str(), nullptr);
            if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
                ok = false;
                continue;
            }
        }
        // CACLS: /T covers the whole tree, /E edits the list instead of replacing it, /G Users:C
        // grants change rights.
        Text parameters = u"\"" + data + u"\" /T /E /G Users:C";
        if (parameters.size() + 1 > 1024) {
            ok = false;
            continue;
        }
        // A value above 32 means CACLS started; it is not waited for, so the rights may not be set
        // yet on return. Once false, ok stays false, but later folders are still tried.
        HINSTANCE r = ShellExecuteW(nullptr, u"open", u"CACLS.exe", parameters.c_str(), data.c_str(), SW_HIDE);
        ok = ok && reinterpret_cast<intptr_t>(r) > 32;
    }
    return ok;
}

// SHFileOperationW takes lists ending in two zeros, hence the appended zeros; its code is
// returned, 0 on success, with prompts and error boxes off.
int copyFolder(const WCHAR* sourcePath, const WCHAR* destinationFolder) {
    Text from = text(sourcePath), to = text(destinationFolder);
    if (from.size() > 259 || to.size() > 259) return ERROR_FILENAME_EXCED_RANGE;
    from.append(2, u'\0');
    to.append(2, u'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    return SHFileOperationW(&op);
}

// Returns false before Windows major version 6 or with a null state. Each hive's read result is
// kept; a failed read leaves the value untouched.
bool readAlwaysInstallElevated(InstallerPolicyState* state) {
    DWORD major = 0;
    if (!state || getWindowsVersion(&major, nullptr) != 0 || major < 6) return false;
    state->userReadResult =
        readRegistryDword(HKEY_CURRENT_USER, kInstallerPolicyKey, kAlwaysInstallElevated, &state->userValue);
    state->machineReadResult =
        readRegistryDword(HKEY_LOCAL_MACHINE, kInstallerPolicyKey, kAlwaysInstallElevated, &state->machineValue);
    return true;
}

// Writes 1 only to hives not already reading 1. The last write's error wins, so an HKLM result
// hides an HKCU one. Example: HKCU reads 1, HKLM has no value; only HKLM is written.
DWORD enableAlwaysInstallElevated(InstallerPolicyState* state) {
    if (!readAlwaysInstallElevated(state)) return 0;
    DWORD result = 0;
    if (state->userReadResult != 0 || state->userValue != 1)
        result = writeRegistryDword(HKEY_CURRENT_USER, kInstallerPolicyKey, kAlwaysInstallElevated, 1);
    if (state->machineReadResult != 0 || state->machineValue != 1)
        result = writeRegistryDword(HKEY_LOCAL_MACHINE, kInstallerPolicyKey, kAlwaysInstallElevated, 1);
    return result;
}

// Writes 0 to exactly the hives enable wrote 1 to, judged from the same state; a value that was
// missing becomes 0, not deleted.
DWORD restoreAlwaysInstallElevated(const InstallerPolicyState* state) {
    DWORD major = 0;
    if (!state || getWindowsVersion(&major, nullptr) != 0 || major < 6) return 0;
    DWORD result = 0;
    if (state->userReadResult != 0 || state->userValue != 1)
        result = writeRegistryDword(HKEY_CURRENT_USER, kInstallerPolicyKey, kAlwaysInstallElevated, 0);
    if (state->machineReadResult != 0 || state->machineValue != 1)
        result = writeRegistryDword(HKEY_LOCAL_MACHINE, kInstallerPolicyKey, kAlwaysInstallElevated, 0);
    return result;
}

namespace {

// A hive's saved state: its read result and value, 8 bytes.
bool writeSavedState(HKEY root, uint32_t readResult, uint32_t value) {
    // Read result then value, as two 32-bit words: 8 bytes of REG_BINARY.
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, kInstallerPolicyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0) return false;
    const uint32_t data[2] = {readResult, value};
    const LONG result =
        RegSetValueExW(key, kSavedAlwaysInstallElevated, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data), 8);
    RegCloseKey(key);
    return result == 0;
}

bool readSavedState(HKEY root, uint32_t& readResult, uint32_t& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kInstallerPolicyKey, 0, KEY_READ, &key) != 0) return false;
    uint32_t data[2] = {};
    DWORD size = sizeof data, type = 0;
    const LONG result =
        RegQueryValueExW(key, kSavedAlwaysInstallElevated, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // Anything but an 8-byte binary value is refused, leaving the caller's fields as they were.
    if (result != 0 || type != REG_BINARY || size != sizeof data) return false;
    readResult = data[0];
    value = data[1];
    return true;
}

}  // namespace

bool saveAlwaysInstallElevatedState(const InstallerPolicyState* state) {
    if (!state) return false;
    const bool user = writeSavedState(HKEY_CURRENT_USER, state->userReadResult, state->userValue);
    const bool machine = writeSavedState(HKEY_LOCAL_MACHINE, state->machineReadResult, state->machineValue);
    return user && machine;
}

bool readSavedAlwaysInstallElevatedState(InstallerPolicyState* state) {
    if (!state) return false;
    // Read 0 and value 1: a state the restore leaves alone.
    *state = InstallerPolicyState{0, 1, 0, 1};
    // A hive without a saved value keeps the default, which restore skips; true when at least one
    // hive had one.
    const bool user = readSavedState(HKEY_CURRENT_USER, state->userReadResult, state->userValue);
    const bool machine = readSavedState(HKEY_LOCAL_MACHINE, state->machineReadResult, state->machineValue);
    return user || machine;
}

// Deletes the saved copy in both hives, ignoring failures; the policy value itself is not touched.
void clearSavedAlwaysInstallElevatedState() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, kInstallerPolicyKey, 0, KEY_SET_VALUE, &key) != 0) continue;
        RegDeleteValueW(key, kSavedAlwaysInstallElevated);
        RegCloseKey(key);
    }
}

// An existing .NET 2.0 policy key counts as installed and returns true at once. Otherwise the
// package runs quietly and is waited on; true means it started, its exit code is not read.
bool installDotNet20(const WCHAR* installerFolder, const WCHAR* installerFile) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v2.0", 0, KEY_QUERY_VALUE,
                      &key) == 0) {
        RegCloseKey(key);
        return true;
    }
    std::vector<WCHAR> command;
    Text program = text(installerFolder) + u"\\" + text(installerFile);
    if (!toBuffer(u"\"" + program + u"\" /q:a /c:\"install /l /qn\"", command, 260)) return false;
    return runProcess(command.data(), installerFolder, SW_SHOW, 0, INFINITE) == 0;
}

namespace {

constexpr char16_t kRuntimeFolderPrefix[] = u"oKAL_temp_xdpr_";
constexpr size_t kRuntimeFolderSuffix = 16;

// The root of the Windows folder's drive ("C:\\"), where the runtime installer unpacks; empty when unknown.
Text windowsDriveRoot() {
    // Both a failure and a near-full length are refused. Example: C:\Windows gives C:\.
    WCHAR windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH - 1);
    if (length == 0 || length >= MAX_PATH - 1) return Text();
    Text drive(windows);
    size_t slash = drive.find(u'\\');
    if (slash != Text::npos) drive.resize(slash + 1);
    return drive;
}

bool removeFolderTree(const Text& folder) {
    Text from = folder + Text(2, u'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationW(&op) == 0;
}

// A name this installer gives the runtime installer's folder: the prefix and 16 lower-case hex digits.
bool isRuntimeFolderName(const Text& name) {
    // Example: the 15-character prefix plus 16 digits makes 31 characters; upper-case digits or
    // other lengths are rejected.
    const Text prefix(kRuntimeFolderPrefix);
    if (name.size() != prefix.size() + kRuntimeFolderSuffix || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

}  // namespace

// Collects matching folders in the drive root first and deletes them only after the search handle
// is closed; deletion failures are ignored.
void removeLeftRuntimeFolders() {
    const Text drive = windowsDriveRoot();
    if (drive.empty()) return;
    const Text pattern = drive + kRuntimeFolderPrefix + u"*";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<Text> left;
    do {
        const Text name(found.cFileName);
        // Only real folders of the names this installer makes; a link of such a name is never followed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && isRuntimeFolderName(name))
            left.push_back(drive + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const Text& folder : left) removeFolderTree(folder);
}

// False when no drive or fresh folder is found or the command exceeds 1024 characters; true means
// the package started and was waited on, not that it succeeded.
bool installRuntimeRedistributable(const WCHAR* packageFolder, const WCHAR* packageFile, int showWindow) {
    const Text drive = windowsDriveRoot();
    if (drive.empty()) return false;

    // The package runs elevated and unpacks into this folder: a fresh folder of a name nobody can foresee, never
    // one that already exists (someone else could have put files or links into it).
    std::random_device random;
    Text temp;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 16) return false;
        static const char16_t digits[] = u"0123456789abcdef";
        Text suffix;
        for (size_t i = 0; i < kRuntimeFolderSuffix; ++i) suffix += digits[random() & 15];
        temp = drive + kRuntimeFolderPrefix + suffix;
        int made = SHCreateDirectoryExW(nullptr, temp.c_str(), nullptr);
        if (made == ERROR_SUCCESS) break;
        // An existing name is retried with new digits, up to 16 attempts; any other error gives
        // up.
        if (made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return false;
    }

    std::vector<WCHAR> command;
    Text line = u"\"" + text(packageFolder) + u"\\" + text(packageFile) + u"\" /q:a /T:" + temp +
                u" /c:\"msiexec /i vcredist.msi /qn\"";
    bool started = false;
    if (toBuffer(line, command, 1024)) {
        STARTUPINFOW si = startupInfo(showWindow);
        PROCESS_INFORMATION pi{};
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, packageFolder, &si,
                                 &pi) != FALSE;
        // Waits for the package to end, so its folder is not removed while in use; the folder goes
        // whether or not it started.
        if (started) startAndWait(TRUE, pi, 0, INFINITE);
    }
    removeFolderTree(temp);
    return started;
}

}  // namespace Zorv

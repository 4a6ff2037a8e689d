#pragma once

// The installer's helpers that touch the operating system: processes, system information, registry values,
// services, firewall exceptions, folder rights, folder copies, the Windows Installer elevation policy and the two
// prerequisite installers. Stateless; unless a helper returns a flag, it returns a Win32 error code (0 success).

#include <cstdint>

#include "platform/base/WinTypes.h"

namespace Zorv {

// The elevation policy as it was before enableAlwaysInstallElevated; zero-filled before use.
struct InstallerPolicyState {
    uint32_t userReadResult;
    uint32_t userValue;
    uint32_t machineReadResult;
    uint32_t machineValue;
};

// Processes. Wait mode 0: until the process ends; 1: until it is idle for input (both at most timeoutMs).
DWORD runProcess(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, int waitMode, DWORD timeoutMs);
// As runProcess, waiting for the end without time-out; the child's exit code goes to exitCode.
DWORD runProcessForExitCode(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, DWORD* exitCode);
DWORD runProcessAtMediumIntegrity(WCHAR* commandLine, const WCHAR* currentFolder, int showWindow, int waitMode);
bool findProcessByName(const WCHAR* exeName, DWORD* processId = nullptr);
DWORD terminateProcessByName(const WCHAR* exeName, DWORD timeoutMs);
// Waits count intervals for the program to end, then ends every running copy of it; true when none is left.
bool waitOrTerminateProcess(const WCHAR* exeName, DWORD intervalMs, DWORD count);

// System information.
DWORD getWindowsVersion(DWORD* major, DWORD* minor);
DWORD getModuleFolder(WCHAR* buffer, DWORD capacity);

// Registry: one value under root\subKey each.
DWORD writeRegistryString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, const WCHAR* text);
DWORD writeRegistryDword(HKEY root, const WCHAR* subKey, const WCHAR* valueName, DWORD value);
DWORD readRegistryDword(HKEY root, const WCHAR* subKey, const WCHAR* valueName, DWORD* value);
// The caller frees *text with delete[].
DWORD readRegistryString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, WCHAR** text);

// Services.
DWORD createAutoStartService(const WCHAR* serviceName, const WCHAR* executablePath);
DWORD stopService(const WCHAR* serviceName);
DWORD deleteService(const WCHAR* serviceName);
DWORD disableService(const WCHAR* serviceName);

// Shell, firewall and folders.
bool addFirewallException(const WCHAR* programPath, const WCHAR* name, const WCHAR* workingFolder, bool wait);
// Despite its name, grants change rights ("Users:C", with the subfolders) to ordinary users on the product's data
// folders only: <folder>\Client\profile, made when missing, and <folder>\Server\profile when it exists. The
// install folder itself keeps its rights, so users cannot replace programs that run elevated.
bool grantFullAccessToEveryone(const WCHAR* folder);
int copyFolder(const WCHAR* sourcePath, const WCHAR* destinationFolder);

// Windows Installer elevation policy (Windows 6 and later only).
// Reads both hives' values into state without writing; false before Windows 6.
bool readAlwaysInstallElevated(InstallerPolicyState* state);
DWORD enableAlwaysInstallElevated(InstallerPolicyState* state);
DWORD restoreAlwaysInstallElevated(const InstallerPolicyState* state);
// The state read before the switch, kept beside the policy in each hive until the switch is undone, where the next
// start finds it when a run and its watcher both ended without undoing it.
bool saveAlwaysInstallElevatedState(const InstallerPolicyState* state);
// A state a run left behind: true when one was found. A hive without one is left as it is by the restore.
bool readSavedAlwaysInstallElevatedState(InstallerPolicyState* state);
void clearSavedAlwaysInstallElevatedState();

// Prerequisite installers.
bool installDotNet20(const WCHAR* installerFolder, const WCHAR* installerFile);
bool installRuntimeRedistributable(const WCHAR* packageFolder, const WCHAR* packageFile, int showWindow);
// Removes the folders the runtime installer unpacked into for a run that ended before removing them; called only
// while no other installer runs.
void removeLeftRuntimeFolders();

}  // namespace Zorv

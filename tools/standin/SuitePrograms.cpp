#include "tools/standin/SuitePrograms.h"

#include <cstdlib>
#include <memory>

#include "platform/host/HostSettings.h"
#include "platform/host/Utf.h"
#include "platform/proc/CommandLine.h"
#include "platform/ui/wm/HostWindows.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ServiceApi.h"
#include "platform/win/SyncApi.h"
#include "platform/win/WinUser.h"

namespace vantu::standin {
namespace {

using vantu::host::fromUtf8;

// Lowers only ASCII A to Z and passes every other byte unchanged, so comparisons with the
// lowercase literals below ignore ASCII case.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The program's own Windows image path is taken from VANTU_IMAGE; when that variable is unset the
// result is empty.
std::u16string ownImage() {
    const char* image = std::getenv("VANTU_IMAGE");
    return fromUtf8(image ? image : "");
}

std::u16string folderOf(const std::u16string& path) {
    // Keeps everything before the last backslash, so C:\Suite\vcredist_x86.exe gives C:\Suite; a
    // path without a backslash gives an empty folder.
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// vcredist_x86.exe /q:a /T:<folder> /c:"<command>": puts vcredist.msi from beside itself into the folder, runs the
// command there and ends with its exit code.
int redistributable(const std::vector<std::string>& args) {
    std::u16string temp, command;
    // Options match without regard to case but keep their original text after the three-character
    // prefix. A later /T: or /C: replaces an earlier one, and any other argument, such as /q:a, is
    // ignored.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string l = lower(args[i]);
        if (l.rfind("/t:", 0) == 0) temp = fromUtf8(args[i].substr(3));
        if (l.rfind("/c:", 0) == 0) command = fromUtf8(args[i].substr(3));
    }
    if (temp.empty() || command.empty()) return 1;
    const std::u16string from = folderOf(ownImage()) + u"\\vcredist.msi";
    // FALSE lets the copy overwrite an existing vcredist.msi; a failed copy ends the program with
    // the Win32 error as its exit code.
    if (!CopyFileW(from.c_str(), (temp + u"\\vcredist.msi").c_str(), FALSE)) return static_cast<int>(GetLastError());
    // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy rather
    // than command itself.
    std::u16string line = command;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The child runs with temp as its current folder, so a command that names vcredist.msi without
    // a folder finds the copy.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, temp.c_str(), &si, &pi))
        return static_cast<int>(GetLastError());
    // Waits without a time limit, then passes the child's exit code on as this program's own.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(code);
}

// install, start, stop and uninstall of the program's own service.
int ownService(const char16_t* service, const std::string& verb) {
    // Every verb needs the manager handle, so a failure to open it returns its Win32 error before
    // any verb is tried.
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm) return static_cast<int>(GetLastError());
    DWORD error = 0;
    if (verb == "install") {
        // The image path is quoted so that the service manager takes a path with spaces as one
        // program path.
        const std::u16string binary = vantu::proc::quoteArgument(ownImage());
        SC_HANDLE s =
            CreateServiceW(scm, service, service, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                           SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (s)
            CloseServiceHandle(s);
        else
            error = GetLastError();
    } else if (SC_HANDLE s = OpenServiceW(scm, service, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status{};
        BOOL ok = TRUE;
        // Only the verbs that runSuiteProgram lets through reach this point; any other verb would
        // leave ok TRUE and return 0.
        if (verb == "start")
            ok = StartServiceW(s, 0, nullptr);
        else if (verb == "stop")
            ok = ControlService(s, SERVICE_CONTROL_STOP, &status);
        else if (verb == "uninstall")
            ok = DeleteService(s);
        if (!ok) error = GetLastError();
        CloseServiceHandle(s);
    } else {
        error = GetLastError();
    }
    // Returns 0 on success, otherwise the Win32 error of the call that failed.
    CloseServiceHandle(scm);
    return static_cast<int>(error);
}

}  // namespace

void delayBeforeActing(const std::string& program) {
    const auto settings = vantu::host::HostSettings::current();
    // With no host settings or no entry the delay is zero, and a zero or negative value does not
    // sleep.
    const int64_t ms = settings ? settings->getInt("programs", program + ".delay", 0) : 0;
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

void runWindowOwnerIfSet(const std::string& program) {
    const auto settings = vantu::host::HostSettings::current();
    const auto title = settings ? settings->get("programs", program + ".window") : std::nullopt;
    // An empty title counts as unset, so the function returns at once.
    if (!title || title->empty()) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VantuStandInWindow";
    // The window uses the default procedure; there is no message loop, and delivered messages are
    // read back through HostWindows instead.
    RegisterClassW(&wc);
    const std::u16string caption = fromUtf8(*title);
    HWND own = CreateWindowExW(0, wc.lpszClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    // Polls every 50 ms without end, so once a window is created the function never returns;
    // messages for other windows are skipped.
    for (;;) {
        for (const auto& m : vantu::ui::HostWindows::takeDelivered()) {
            if (m.hwnd != own) continue;
            const std::string line = "[" + *title + "] message " + std::to_string(m.message) + " " +
                                     std::to_string(m.wParam) + " " + std::to_string(m.lParam);
            OutputDebugStringW(fromUtf8(line).c_str());
        }
        Sleep(50);
    }
}

bool runSuiteProgram(const std::string& program, const std::vector<std::string>& args, int& exitCode) {
    const std::string name = lower(program);
    // The verb is args[1] lowered. args[0] is never read as an option, here or in redistributable.
    const std::string verb = args.size() > 1 ? lower(args[1]) : "";
    if (name == "vcredist_x86.exe") {
        exitCode = redistributable(args);
        return true;
    }
    if (name == "y4upgradeserverservice.exe" || name == "dorvikagentservice.exe") {
        // Any other verb reports the program as not handled.
        if (verb != "install" && verb != "start" && verb != "stop" && verb != "uninstall") return false;
        // The two file names differ in their first letter, which selects the service name.
        exitCode = ownService(name[0] == 'y' ? u"Y4UpdateServer" : u"DorvikAgentService", verb);
        return true;
    }
    return false;
}

}  // namespace vantu::standin

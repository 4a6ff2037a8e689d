/*
 * Keeps the process-wide installer settings (UI level, external UI handler with its filter and
 * context, log settings) in one static behind a mutex, and serves installer entry points on top of
 * MsiEngine. Each install or configure call builds its engine from a snapshot of those settings
 * taken under the lock, so later setter calls do not reach a running call. Installation and
 * removal also take a machine-wide named mutex without waiting.
 */
#include "platform/msi/Msi.h"

#include <mutex>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/Utf.h"
#include "platform/msi/MsiEngine.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/SyncApi.h"

namespace {

struct MsiProcessState {
    std::mutex lock;
    INSTALLUILEVEL uiLevel = INSTALLUILEVEL_DEFAULT;
    INSTALLUI_HANDLERW handler = nullptr;
    DWORD filter = 0;
    LPVOID context = nullptr;
    vantu::msi::MsiEngine::LogSettings log;
};

MsiProcessState& state() {
    static MsiProcessState s;
    return s;
}

std::string callerName() {
    WCHAR buf[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    // A count of MAX_PATH is treated as a truncated path and yields an empty name.
    return vantu::host::toUtf8(std::u16string_view(buf, n < MAX_PATH ? n : 0));
}

// An engine with the handler and the log settings in force when the call began.
vantu::msi::MsiEngine makeEngine(vantu::msi::MsiHost& host) {
    MsiProcessState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const INSTALLUI_HANDLERW handler = s.handler;
    const DWORD filter = s.filter;
    const LPVOID context = s.context;
    vantu::msi::MsiEngine::UiCallback ui;
    if (handler) {
        ui = [handler, filter, context](uint32_t type, const std::string& text) -> int {
            // The top byte of the type selects the filter bit: type 0x01000000 needs bit 1, mask
            // 2. A filtered-out message returns 0 without calling the handler.
            if (!(filter & (1u << (type >> 24)))) return 0;
            const std::u16string wide = vantu::host::fromUtf8(text);
            return handler(context, type, wide.c_str());
        };
    }
    return vantu::msi::MsiEngine(host, std::move(ui), s.log, callerName());
}

// The Windows Installer runs one installation or removal at a time on a machine: while one holds the execution
// mutex, another, in any process, fails with ERROR_INSTALL_ALREADY_RUNNING.
class ExecutionMutex {
public:
    ExecutionMutex() : handle_(CreateMutexW(nullptr, FALSE, u"Global\\_MSIExecute")) {
        // A zero timeout never waits. WAIT_ABANDONED still means ownership passed here after the
        // previous owner ended without releasing.
        const DWORD wait = handle_ != nullptr ? WaitForSingleObject(handle_, 0) : WAIT_FAILED;
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~ExecutionMutex() {
        if (held_) ReleaseMutex(handle_);
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    // Copies are deleted so the mutex is released and its handle closed only once.
    ExecutionMutex(const ExecutionMutex&) = delete;
    ExecutionMutex& operator=(const ExecutionMutex&) = delete;
    bool held() const { return held_; }

private:
    HANDLE handle_;
    bool held_ = false;
};

}  // namespace

INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, HWND* /*window*/) {
    MsiProcessState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const INSTALLUILEVEL previous = s.uiLevel;
    // INSTALLUILEVEL_NOCHANGE only reads the current level.
    if (level != INSTALLUILEVEL_NOCHANGE) s.uiLevel = level;
    return previous;
}

INSTALLUI_HANDLERW MsiSetExternalUIW(INSTALLUI_HANDLERW handler, DWORD messageFilter, LPVOID context) {
    MsiProcessState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const INSTALLUI_HANDLERW previous = s.handler;
    s.handler = handler;
    // Clearing the handler also clears its filter and context.
    s.filter = handler ? messageFilter : 0;
    s.context = handler ? context : nullptr;
    return previous;
}

UINT MsiEnableLogW(DWORD logMode, LPCWSTR logFile, DWORD logAttributes) {
    MsiProcessState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A null log file turns logging off; the attribute flags are stored either way.
    s.log.mode = logFile ? logMode : 0;
    s.log.path = logFile ? vantu::host::toUtf8(vantu::host::wideString(logFile)) : std::string();
    s.log.append = (logAttributes & INSTALLLOGATTRIBUTES_APPEND) != 0;
    s.log.flushEachLine = (logAttributes & INSTALLLOGATTRIBUTES_FLUSHEACHLINE) != 0;
    return ERROR_SUCCESS;
}

UINT MsiInstallProductW(LPCWSTR packagePath, LPCWSTR commandLine) {
    if (!packagePath) return ERROR_INVALID_PARAMETER;
    const ExecutionMutex execution;
    // The mutex is checked before the host is made, and it is held until install returns, released
    // when execution goes out of scope.
    if (!execution.held()) return ERROR_INSTALL_ALREADY_RUNNING;
    const auto host = vantu::msi::makeHost();
    return makeEngine(*host).install(vantu::host::toUtf8(vantu::host::wideString(packagePath)),
                                     vantu::host::toUtf8(vantu::host::wideString(commandLine)));
}

UINT MsiConfigureProductW(LPCWSTR productCode, int /*installLevel*/, INSTALLSTATE installState) {
    if (!productCode) return ERROR_INVALID_PARAMETER;
    const std::string code = vantu::host::toUtf8(vantu::host::wideString(productCode));
    if (!vantu::msi::MsiEngine::isProductCode(code)) return ERROR_INVALID_PARAMETER;
    const auto host = vantu::msi::makeHost();
    vantu::msi::MsiEngine engine = makeEngine(*host);
    // Only removal takes the execution mutex. The local and default states just report whether the
    // product is installed and change nothing, and the install level is ignored.
    switch (installState) {
        case INSTALLSTATE_ABSENT: {
            const ExecutionMutex execution;
            if (!execution.held()) return ERROR_INSTALL_ALREADY_RUNNING;
            return engine.remove(code);
        }
        case INSTALLSTATE_LOCAL:
        case INSTALLSTATE_DEFAULT:
            return engine.isInstalled(code) ? ERROR_SUCCESS : vantu::msi::kUnknownProduct;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

/*
 * Runs Windows Installer packages with the installer's own interface off and passes its progress
 * messages to an MsiExternalUIListener. The constructor registers externalUIHandler for progress
 * messages with this object as context, and the destructor unregisters it. install first removes
 * any product whose code readProductCode finds, then installs the staged package with a
 * per-package log, calling resetState before each Windows Installer call. handleProgress parses
 * each message into state_ and turns reset, action and step messages into listener calls.
 */
#include "installer/worker/PackageInstallerMsi.h"

#include <vector>

#include "platform/msi/Msi.h"
#include "platform/win/DebugApi.h"
#include "platform/win/Registry.h"

namespace Zorv {

namespace {

constexpr size_t kHideBuffer = 30;
constexpr size_t kPathBuffer = 260;
constexpr size_t kCommandBuffer = 1024;
constexpr DWORD kLogMode = INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING;

// Trace lines are cut to their 1024-character buffer.
void trace(std::u16string line) {
    if (line.size() >= kCommandBuffer) line.resize(kCommandBuffer - 1);
    OutputDebugStringW(line.c_str());
}

std::u16string decimal(long long value) {
    const std::string s = std::to_string(value);
    // Widening each char is exact because to_string yields only ASCII digits and a minus sign.
    return std::u16string(s.begin(), s.end());
}

// A decimal number up to the next space; false when there is none.
bool parseNumber(const WCHAR*& p, int& value) {
    bool negative = false;
    if (*p == u'-') negative = true, ++p;
    if (*p < u'0' || *p > u'9') return false;
    long long v = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Accumulation stops once v passes 2^31 - 1, but the remaining digits are still consumed
        // so p ends after the number: "9999999999" becomes 2147483647 and "-9999999999" becomes
        // -2147483647.
        if (v < 0x80000000LL) v = v * 10 + (*p - u'0');
        ++p;
    }
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

}  // namespace

PackageInstallerMsi::PackageInstallerMsi(MsiExternalUIListener* listener) : listener_(listener) {
    trace(u"[BEGIN]PackageInstallerMsi");
    resetState();
    // With the internal interface off and the handler filtered to progress messages, the installer
    // shows nothing itself and the handler sees only progress.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    MsiSetExternalUIW(&PackageInstallerMsi::externalUIHandler, INSTALLLOGMODE_PROGRESS, this);
}

PackageInstallerMsi::~PackageInstallerMsi() {
    trace(u"[END] ~PackageInstallerMsi");
    // Unregistering before the object goes keeps the installer from calling the handler with this
    // object as context afterwards.
    MsiSetExternalUIW(nullptr, 0, nullptr);
}

// Until a reset message sets total, it is 0, so step messages are not forwarded.
void PackageInstallerMsi::resetState() { state_ = State{{0, 0, 0, 0}, 0, 0, true, false, true}; }

bool PackageInstallerMsi::readProductCode(const WCHAR* packageName, std::u16string& productCode) {
    const std::u16string valueName = std::u16string(packageName ? packageName : u"") + u"VersionCode";
    if (valueName.size() >= kPathBuffer) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    // The first query only learns the size in bytes; the second reads into a buffer one WCHAR
    // larger, and is skipped when the first fails.
    bool found = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    std::vector<BYTE> data(size + sizeof(WCHAR));
    found = found && RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!found) return false;
    productCode.clear();
    // Bytes are joined as UTF-16LE pairs up to a NUL or the end; an odd trailing byte is dropped
    // by the i + 1 < size bound.
    for (DWORD i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0) break;
        productCode += c;
    }
    return true;
}

UINT PackageInstallerMsi::install(const WCHAR* stagingFolder, const WCHAR* targetFolder, const WCHAR* packageName,
                                  bool hide) {
    const std::u16string staging(stagingFolder), target(targetFolder), package(packageName);

    std::u16string productCode;
    // A removal failure is only traced; the installation goes on.
    if (readProductCode(packageName, productCode)) {
        resetState();
        const UINT removed = MsiConfigureProductW(productCode.c_str(), INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT);
        if (removed != 0) {
            trace(u"[MSI] Uninstall and package = " + package + u"\n");
            trace(u"[MSI] Uninstall Component = " + productCode);
            trace(u"[MSI] Uninstall error code = " + decimal(removed) + u"\n");
        }
    }

    const std::u16string hideText = hide ? u"ARPSYSTEMCOMPONENT=1 " : u"";
    const std::u16string logPath = target + u"\\Install\\" + package + u".log";
    const std::u16string packagePath = staging + u"\\" + package + u"\\" + package + u".msi";
    // For target C:\P, package Foo and hide set: TARGETDIR="C:\P" ARPSYSTEMCOMPONENT=1 UILevel=2
    // MsiLogging=v MsiLogFileLocation="C:\P\Install\Foo.log".
    const std::u16string commandLine = u"TARGETDIR=\"" + target + u"\" " + hideText +
                                       u"UILevel=2 MsiLogging=v MsiLogFileLocation=\"" + logPath + u"\"";
    // Texts that do not fit their buffers are refused rather than cut.
    if (hideText.size() >= kHideBuffer || logPath.size() >= kPathBuffer || packagePath.size() >= kPathBuffer ||
        commandLine.size() >= kCommandBuffer) {
        // The length error is returned like an installer result, before logging is enabled or
        // anything runs.
        trace(u"[MSI] package = " + packagePath + u"\n");
        trace(u"[MSI] error code = " + decimal(ERROR_FILENAME_EXCED_RANGE) + u"\n");
        return ERROR_FILENAME_EXCED_RANGE;
    }
    MsiEnableLogW(kLogMode, logPath.c_str(), 0);
    // Resetting again keeps direction and total left by the removal's progress out of this run.
    resetState();
    const UINT result = MsiInstallProductW(packagePath.c_str(), commandLine.c_str());
    // Any nonzero result, restart codes such as 3010 included, is traced and returned unchanged.
    if (result == 0) return 0;
    trace(u"[MSI] package = " + packagePath + u"\n");
    trace(u"[MSI] cmd = " + commandLine + u"\n");
    trace(u"[MSI] error code = " + decimal(result) + u"\n");
    return result;
}

INT PackageInstallerMsi::externalUIHandler(LPVOID context, UINT messageType, LPCWSTR message) {
    if (!message || !context) return 0;
    // The top byte of messageType is the message kind; returning 0 for null arguments or another
    // kind leaves the message unhandled.
    if ((messageType & 0xFF000000u) != INSTALLMESSAGE_PROGRESS) return 0;
    return static_cast<PackageInstallerMsi*>(context)->handleProgress(message);
}

INT PackageInstallerMsi::handleProgress(LPCWSTR message) {
    // "1: <kind> 2: <n> 3: <n> 4: <n>", fewer fields for some kinds; anything else is ignored.
    int fields[4] = {0, 0, 0, 0};
    int wanted = 4;
    const WCHAR* p = message;
    for (int i = 0; i < wanted; ++i) {
        // Fields must be separated by exactly one space; a malformed message returns 1 before
        // state_ changes, so the earlier state stays.
        if (i > 0 && *p++ != u' ') return 1;
        if (p[0] != u'1' + i || p[1] != u':' || p[2] != u' ') return 1;
        p += 3;
        if (i == 0) {
            if (*p < u'0' || *p > u'9') return 1;
            fields[0] = *p++ - u'0';
            // Kinds 2 and 3 carry two fields, kind 1 three, others four; unread fields stay 0 and
            // trailing text is ignored, so "1: 2 2: 1500 3: 0" reads only 2 and 1500.
            wanted = (fields[0] == 2 || fields[0] == 3) ? 2 : fields[0] == 1 ? 3 : 4;
        } else if (!parseNumber(p, fields[i])) {
            return 1;
        }
    }
    for (int i = 0; i < 4; ++i) state_.field[i] = fields[i];

    switch (fields[0]) {
        case 0: {
            state_.total = fields[1];
            // A third field of 0 means forward progress starting at 0; otherwise it runs back from
            // the total.
            state_.forward = fields[2] == 0;
            state_.start = state_.forward ? 0 : state_.total;
            if (listener_) {
                // Full values: a total beyond 16 bits would otherwise wrap to a small extent.
                listener_->onProgressReset(0, state_.total);
                // scriptInProgress is updated only after this call, so the extent follows the
                // previous reset's flag: "1: 0 2: 250000 3: 0 4: 1" after a reset without script
                // reports (0, 250000), then (0, 0), then sets the flag.
                listener_->onProgressReset(0, state_.scriptInProgress ? state_.total : state_.start);
            }
            state_.scriptInProgress = fields[3] == 1;
            break;
        }
        case 1:
            // A nonzero third field means each action moves progress by the second field's ticks,
            // negated when running backward.
            if (fields[2] != 0) {
                if (listener_) listener_->onActionStep(state_.forward ? fields[1] : -fields[1]);
                state_.actionData = true;
            } else {
                state_.actionData = false;
            }
            break;
        case 2:
            // Step messages are dropped before any reset or after one with a total of 0.
            if (state_.total != 0 && listener_) listener_->onProgressStep(state_.forward ? fields[1] : -fields[1]);
            break;
        // Kind 3 and other kinds only update field.
        default:
            break;
    }
    // 1 tells the installer the message was handled, malformed or not.
    return 1;
}

}  // namespace Zorv

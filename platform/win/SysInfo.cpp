/*
 * Answers system-information queries from the host. The version record and computer name come from
 * the [windows] section of the host settings, with fixed fallbacks. Tick counts come from the host
 * clock, and the three directory paths from the path map's main drive letter. The directory calls
 * share copyOut's buffer rules, while GetComputerNameW reports sizes through its pointer and fails
 * on a short buffer, setting the last error.
 */
#include <algorithm>

#include "platform/host/Clock.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/SysInfoApi.h"

namespace vantu::win {

UINT copyOut(const std::u16string& text, LPWSTR buffer, UINT size) {
    // A text fits only when size leaves a slot for the terminator. "C:\Windows" has 10 units, so
    // size 11 copies it and returns 10, while size 10 writes nothing and returns 11.
    if (buffer == nullptr || text.size() >= size) return static_cast<UINT>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return static_cast<UINT>(text.size());
}

namespace {

std::u16string windowsDirectory() {
    std::u16string dir = u"?:\\Windows";
    // Only the placeholder at index 0 changes, so a main drive of D gives "D:\Windows".
    dir[0] = static_cast<char16_t>(vantu::host::PathMap::mainDrive());
    return dir;
}

}  // namespace

}  // namespace vantu::win

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    // The size field picks the layout: 276 bytes takes the base fields, and 284 also takes the
    // service-pack, suite and product fields.
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto settings = vantu::host::HostSettings::current();
    auto number = [&](const char* key, int64_t fallback) {
        return static_cast<DWORD>(settings->getInt("windows", key, fallback));
    };
    info->dwMajorVersion = number("major", 6);
    info->dwMinorVersion = number("minor", 1);
    info->dwBuildNumber = number("build", 7601);
    info->dwPlatformId = number("platform_id", VER_PLATFORM_WIN32_NT);
    std::u16string sp = vantu::host::fromUtf8(settings->get("windows", "service_pack", "Service Pack 1"));
    // Capping at 127 units leaves the last of the 128 slots for the terminator that the fill
    // writes.
    sp.resize(std::min<size_t>(sp.size(), 127));
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), 0);
    sp.copy(info->szCSDVersion, sp.size());
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = static_cast<WORD>(number("sp_major", 1));
        ex->wServicePackMinor = static_cast<WORD>(number("sp_minor", 0));
        ex->wSuiteMask = static_cast<WORD>(number("suite_mask", VER_SUITE_SINGLEUSERTS));
        ex->wProductType = static_cast<BYTE>(number("product_type", VER_NT_WORKSTATION));
        ex->wReserved = 0;
    }
    return TRUE;
}

// Keeps the low 32 bits, so the value wraps to 0 after 2^32 milliseconds, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(vantu::host::Clock::tickCount()); }
ULONGLONG GetTickCount64() { return vantu::host::Clock::tickCount(); }

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return vantu::win::copyOut(vantu::win::windowsDirectory(), buffer, size);
}

UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return vantu::win::copyOut(vantu::win::windowsDirectory(), buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    return vantu::win::copyOut(vantu::win::windowsDirectory() + u"\\System32", buffer, size);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name =
        vantu::host::fromUtf8(vantu::host::HostSettings::current()->get("windows", "computer_name", "VANTU-PC"));
    // Unlike copyOut, a short or missing buffer is a failure: *size gets the length plus the
    // terminator, e.g. 9 for an 8-unit name.
    if (buffer == nullptr || name.size() >= *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

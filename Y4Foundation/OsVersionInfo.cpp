/*
 * Fills one OSVERSIONINFOEXW from GetVersionExW and answers whether it names Windows 8
 * workstation. If the call fails, the record stays zeroed apart from its size field, and
 * isWindows8 then returns false.
 */
#include "Y4Foundation/OsVersionInfo.h"

#include <cstring>

namespace Zorv {

const OsVersionInfo& OsVersionInfo::instance() {
    static const OsVersionInfo version;
    return version;
}

OsVersionInfo::OsVersionInfo() {
    std::memset(&info_, 0, sizeof info_);
    info_.dwOSVersionInfoSize = sizeof info_;
    // The extended struct is passed through the base-type pointer; its size field tells the API to
    // fill the extended fields as well.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info_))) {
        // After a failure the struct is cleared again, so no partly filled fields remain.
        std::memset(&info_, 0, sizeof info_);
        info_.dwOSVersionInfoSize = sizeof info_;
    }
}

bool OsVersionInfo::isWindows8() const {
    return info_.dwPlatformId == VER_PLATFORM_WIN32_NT && info_.wProductType == VER_NT_WORKSTATION &&
           info_.dwMajorVersion == 6 && info_.dwMinorVersion == 2;
}

}  // namespace Zorv

#pragma once

#include "platform/win/SysInfoApi.h"

namespace Zorv {

// The Windows version record of the host, read once on first use.
class OsVersionInfo {
public:
    static const OsVersionInfo& instance();

    // Reads the record now (the process-wide instance does so once).
    OsVersionInfo();

    const OSVERSIONINFOEXW& info() const { return info_; }
    // Windows 8 workstation: platform 2 (NT), product type 1 (workstation), version 6.2.
    bool isWindows8() const;

private:
    OSVERSIONINFOEXW info_;
};

}  // namespace Zorv

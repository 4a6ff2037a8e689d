/*
 * Fills TIME_ZONE_INFORMATION from the time-zone registry key, one value per field. Each reader
 * writes its field only on a successful query of the expected size. Values that are missing or
 * malformed therefore stay zero from the initial clear.
 */
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/Registry.h"
#include "platform/win/TimeZoneApi.h"

namespace {

// Only a 4-byte result is taken; a value of any other size leaves out unchanged.
void readDword(HKEY key, const WCHAR* name, LONG& out) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        size == sizeof value) {
        out = static_cast<LONG>(value);
    }
}

void readName(HKEY key, const WCHAR* name, WCHAR (&out)[32]) {
    WCHAR text[32] = {};
    DWORD size = sizeof text;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
        // Forcing the last slot to 0 keeps the name terminated, cutting a name that fills all 32
        // units to 31.
        text[31] = 0;
        std::memcpy(out, text, sizeof text);
    }
}

void readDate(HKEY key, const WCHAR* name, SYSTEMTIME& out) {
    SYSTEMTIME date{};
    DWORD size = sizeof date;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&date), &size) == ERROR_SUCCESS &&
        size == sizeof date) {
        out = date;
    }
}

}  // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    std::memset(info, 0, sizeof *info);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return TIME_ZONE_ID_UNKNOWN;
    }
    readDword(key, u"Bias", info->Bias);
    readName(key, u"StandardName", info->StandardName);
    readDword(key, u"StandardBias", info->StandardBias);
    readDate(key, u"StandardStart", info->StandardDate);
    readName(key, u"DaylightName", info->DaylightName);
    readDword(key, u"DaylightBias", info->DaylightBias);
    readDate(key, u"DaylightStart", info->DaylightDate);
    RegCloseKey(key);
    // A DaylightDate month of 0 marks a zone without a daylight rule.
    return info->DaylightDate.wMonth == 0 ? TIME_ZONE_ID_UNKNOWN : TIME_ZONE_ID_STANDARD;
}

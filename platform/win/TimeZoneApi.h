#pragma once

// The computer's time-zone settings. The host keeps them where Windows does: the registry key
// HKLM\SYSTEM\CurrentControlSet\Control\TimeZoneInformation with the values Bias, StandardName, StandardBias,
// StandardStart, DaylightName, DaylightBias and DaylightStart.

#include "platform/base/WinTypes.h"

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// Fills info from the host's settings (all zero when the host has none). TIME_ZONE_ID_UNKNOWN for a zone without
// daylight saving, else TIME_ZONE_ID_STANDARD; TIME_ZONE_ID_INVALID for a null argument.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);

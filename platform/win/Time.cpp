/*
 * Converts between FILETIME (100-nanosecond ticks split into two 32-bit halves), SYSTEMTIME
 * calendar fields and local time, using the host's realtime clock and the C library's time-zone
 * rules. The timespecOf and fileTimeOf helpers move between ticks and Unix timespecs. gmtime_r and
 * std::chrono do the calendar work in UTC, and local conversions shift ticks by tm_gmtoff. Invalid
 * input sets ERROR_INVALID_PARAMETER.
 */
#include <time.h>

#include <chrono>

#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/FileSupport.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;

bool toSystemTime(int64_t ticks, SYSTEMTIME& out) {
    // Negative ticks, such as those from a FILETIME whose high bit is set, have no calendar date
    // and fail here.
    if (ticks < 0) return false;
    timespec t = vantu::win::timespecOf(
        FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)});
    struct tm parts {};
    if (::gmtime_r(&t.tv_sec, &parts) == nullptr) return false;
    out.wYear = static_cast<WORD>(parts.tm_year + 1900);
    out.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out.wDay = static_cast<WORD>(parts.tm_mday);
    out.wHour = static_cast<WORD>(parts.tm_hour);
    out.wMinute = static_cast<WORD>(parts.tm_min);
    out.wSecond = static_cast<WORD>(parts.tm_sec);
    // Milliseconds are truncated: 999999999 nanoseconds give 999.
    out.wMilliseconds = static_cast<WORD>(t.tv_nsec / 1000000);
    return true;
}

int64_t ticksOf(const FILETIME& t) {
    // The high half goes above the low one: a high half of 1 and a low half of 0 give 4294967296
    // ticks.
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME fileTimeOfTicks(int64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

// Offset of local time from UTC at a UTC instant, in seconds.
int64_t localOffset(time_t utc) {
    struct tm local {};
    if (::localtime_r(&utc, &local) == nullptr) return 0;
    // tm_gmtoff includes any daylight saving in force at that instant, e.g. 7200 for UTC+2 in
    // summer.
    return local.tm_gmtoff;
}

FILETIME now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return vantu::win::fileTimeOf(t);
}

}  // namespace

void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time != nullptr) *time = now();
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (time != nullptr) toSystemTime(ticksOf(now()), *time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    FILETIME utc = now();
    FILETIME local;
    // The shift happens before the breakdown, so the fields read as local wall-clock time.
    FileTimeToLocalFileTime(&utc, &local);
    if (time != nullptr) toSystemTime(ticksOf(local), *time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (fileTime == nullptr || systemTime == nullptr || !toSystemTime(ticksOf(*fileTime), *systemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (systemTime == nullptr || fileTime == nullptr || systemTime->wYear < 1601 || systemTime->wMonth < 1 ||
        systemTime->wMonth > 12 || systemTime->wDay < 1 || systemTime->wDay > 31 || systemTime->wHour > 23 ||
        systemTime->wMinute > 59 || systemTime->wSecond > 59 || systemTime->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    using namespace std::chrono;
    // ok() rejects dates the field checks let through, like 31 April or 29 February in a non-leap
    // year; wDayOfWeek is never read.
    year_month_day date{year{systemTime->wYear}, month{systemTime->wMonth}, day{systemTime->wDay}};
    if (!date.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // sys_days counts days from 1970-01-01, so seconds are Unix seconds, and dates before 1970
    // give negative counts.
    int64_t days = sys_days(date).time_since_epoch().count();
    int64_t seconds = days * 86400 + systemTime->wHour * 3600 + systemTime->wMinute * 60 + systemTime->wSecond;
    timespec t{static_cast<time_t>(seconds), static_cast<long>(systemTime->wMilliseconds) * 1000000};
    *fileTime = vantu::win::fileTimeOf(t);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (fileTime == nullptr || localFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = ticksOf(*fileTime);
    time_t utc = vantu::win::timespecOf(*fileTime).tv_sec;
    *localFileTime = fileTimeOfTicks(ticks + localOffset(utc) * kTicksPerSecond);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (localFileTime == nullptr || fileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = ticksOf(*localFileTime);
    time_t guess = vantu::win::timespecOf(*localFileTime).tv_sec;
    // The local time is first read as if it were UTC to get an estimate, then the offset at that
    // estimated instant is used. For local 12:00 in UTC+2, the first offset is 2 hours and the
    // estimate is 10:00 UTC; its offset, again 2 hours, gives 10:00 UTC. Near a daylight-saving
    // change the two offsets can differ, and the second is the one applied.
    int64_t offset = localOffset(guess - localOffset(guess));
    *fileTime = fileTimeOfTicks(ticks - offset * kTicksPerSecond);
    return TRUE;
}

/*
 * Converts between time_t, struct tm and the packed layout. set validates and packs the fields,
 * the accessors unpack them, and toString formats through Y4TimeFormatter.
 */
#include "Y4Foundation/Y4Time.h"

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4TimeFormatter.h"

namespace Zorv {

Y4Time::Y4Time(time_t t) {
    struct tm local {};
    // On failure the member's default, kInvalid, stays.
    if (localtime_r(&t, &local) == nullptr) return;
    set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

Y4Time Y4Time::now() { return Y4Time(time(nullptr)); }

Y4Time Y4Time::fromPacked(uint32_t packed) {
    Y4Time t;
    // Not checked; isValid tells whether the bits form a time.
    t._value = packed;
    return t;
}

int Y4Time::daysInMonth(int year, int month) {
    // Days before each month in a common year. February gives 59 - 31 = 28, plus one in leap years
    // such as 2000 but not 2100.
    static const int cumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    Y4ASSERT(1 <= month && month <= 12, u"");
    int days = cumulative[month] - cumulative[month - 1];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) ++days;
    return days;
}

// Years stop at 2033 because year - 1970 must fit in 6 bits (63). A date such as 2023-02-29 fails
// the day check.
void Y4Time::set(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970 || year > 2033 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        _value = kInvalid;
        return;
    }
    // Most significant field first, so numeric order is time order; 1970-01-01 00:00:00 packs to 1
    // << 22 | 1 << 17 = 0x420000.
    _value = static_cast<uint32_t>(year - 1970) << 26 | static_cast<uint32_t>(month) << 22 |
             static_cast<uint32_t>(day) << 17 | static_cast<uint32_t>(hour) << 12 | static_cast<uint32_t>(minute) << 6 |
             static_cast<uint32_t>(second);
}

bool Y4Time::isValid() const {
    const int m = month();
    return m >= 1 && m <= 12 && day() >= 1 && day() <= daysInMonth(year(), m) && hour() <= 23 && minute() <= 59 &&
           second() <= 59;
}

void Y4Time::toBrokenDown(struct tm& out) const {
    out = {};
    out.tm_sec = second();
    out.tm_min = minute();
    out.tm_hour = hour();
    out.tm_mday = day();
    out.tm_mon = month() - 1;
    out.tm_year = year() - 1900;
    // mktime ignores wday and yday and recomputes them; -1 leaves daylight saving to it.
    out.tm_wday = 0;
    out.tm_yday = 0;
    out.tm_isdst = -1;
}

time_t Y4Time::toTimeT(struct tm& out) const {
    toBrokenDown(out);
    // mktime normalises out in place and returns -1 when the time cannot be represented.
    return mktime(&out);
}

void Y4Time::writeToArchive(Y4Archive& archive) const { archive.writeUInt32(1, _value); }

void Y4Time::readFromArchive(Y4Archive& archive) { archive.readUInt32(1, _value); }

void Y4Time::writeToStream(Y4Stream& stream) const { stream.writeUInt32(_value); }

void Y4Time::readFromStream(Y4Stream& stream) { _value = stream.readUInt32(); }

Y4String Y4Time::toString() const {
    using namespace timeformat;
    const Y4String format =
        Y4String::formatted(u"%@-%@-%@ %@:%@:%@", year4(), month2(), day2(), hour24(), minute2(), second2());
    return Y4TimeFormatter(format).formatTime(*this);
}

}  // namespace Zorv

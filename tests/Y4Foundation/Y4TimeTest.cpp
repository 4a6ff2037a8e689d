/*
 * Tests Y4Time, which packs a date and time into one 32-bit value valid from 1970 through 2033 and
 * uses kInvalid for anything else. It also covers its conversions to and from time_t in local
 * time, its text form, and its archive and stream forms. Y4TimeFormatter's strftime-like patterns
 * with replaceable AM and PM texts are tested too. Local-time tests set the zone through
 * CentralEuropeanTime for their whole body.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Time.h"
#include "Y4Foundation/Y4TimeFormatter.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;

namespace {

// Central European rules as a POSIX TZ text, so no zone files are needed.
class CentralEuropeanTime {
public:
    // Saves TZ, sets a rule and calls tzset so the C library rereads it; the destructor restores
    // or removes TZ and calls tzset again, so later tests see the old zone.
    CentralEuropeanTime() {
        const char* old = getenv("TZ");
        _had = old != nullptr;
        if (_had) _old = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    ~CentralEuropeanTime() {
        if (_had) {
            setenv("TZ", _old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool _had = false;
    std::string _old;
};

// set() with bad fields leaves the time invalid, which the tests read through packed().
Y4Time timeOf(int y, int mo, int d, int h, int mi, int s) {
    Y4Time t;
    t.set(y, mo, d, h, mi, s);
    return t;
}

}  // namespace

TEST(Y4TimeTest, PacksValidTimesAndRefusesTheRest) {
    EXPECT_EQ(Y4Time().packed(), Y4Time::kInvalid);
    EXPECT_EQ(timeOf(1970, 1, 1, 0, 0, 0).packed(), 0x420000u);
    EXPECT_EQ(timeOf(2033, 12, 31, 23, 59, 59).packed(), 0xff3f7efbu);
    EXPECT_NE(timeOf(2012, 2, 29, 23, 59, 59).packed(), Y4Time::kInvalid);
    // February 29 of a non-leap year, years on both sides of the range, April 31, each clock field
    // one past its limit, months 0 and 13, day 0 and a negative hour.
    const int invalid[][6] = {
        {2013, 2, 29, 0, 0, 0}, {2034, 1, 1, 0, 0, 0},  {1969, 12, 31, 23, 59, 59}, {2012, 4, 31, 0, 0, 0},
        {2012, 1, 1, 24, 0, 0}, {2012, 1, 1, 0, 60, 0}, {2012, 1, 1, 0, 0, 60},     {2012, 13, 1, 0, 0, 0},
        {2012, 0, 1, 0, 0, 0},  {2012, 1, 0, 0, 0, 0},  {2012, 1, 1, -1, 0, 0},
    };
    for (const auto& f : invalid) {
        EXPECT_EQ(timeOf(f[0], f[1], f[2], f[3], f[4], f[5]).packed(), Y4Time::kInvalid) << f[0] << "-" << f[1];
    }
    EXPECT_EQ(Y4Time::daysInMonth(2000, 2), 29);
    // Century years are leap years only when divisible by 400.
    EXPECT_EQ(Y4Time::daysInMonth(1900, 2), 28);
    EXPECT_EQ(Y4Time::daysInMonth(2012, 2), 29);
    EXPECT_EQ(Y4Time::daysInMonth(2013, 4), 30);
    // Packed values order like the times they hold.
    EXPECT_LT(timeOf(2013, 12, 31, 23, 59, 59), timeOf(2014, 1, 1, 0, 0, 0));
    EXPECT_LT(timeOf(2014, 1, 1, 0, 0, 0), timeOf(2033, 12, 31, 23, 59, 59));
}

TEST(Y4TimeTest, LocalTimeRoundTripsAndEndsIn2033) {
    CentralEuropeanTime zone;
    for (const Y4Time& t : {timeOf(1970, 1, 1, 1, 0, 0), timeOf(2013, 5, 7, 14, 3, 9), timeOf(2033, 12, 31, 23, 59, 59),
                            timeOf(2024, 10, 27, 1, 30, 0)}) {
        struct tm broken {};
        const time_t seconds = t.toTimeT(broken);
        // toTimeT and the time_t constructor must undo each other through the local zone.
        EXPECT_EQ(Y4Time(seconds), t) << t.toString().toUtf8();
    }
    struct tm last {};
    const time_t end = timeOf(2033, 12, 31, 23, 59, 59).toTimeT(last);
    // One second past the last valid time leaves the range and gives kInvalid.
    EXPECT_EQ(Y4Time(end + 1).packed(), Y4Time::kInvalid);
    EXPECT_EQ(Y4Time(time_t{-3601}).packed(), Y4Time::kInvalid);  // 1969 in local time
    EXPECT_EQ(last.tm_wday, 6);                                   // a Saturday
}

TEST(Y4TimeTest, TextFormsAndSerializedForms) {
    CentralEuropeanTime zone;
    EXPECT_EQ(timeOf(2013, 5, 7, 14, 3, 9).toString(), Y4String(u"2013-05-07 14:03:09"));
    // The invalid time shows its marker fields rather than a normalised real date.
    EXPECT_EQ(Y4Time().toString(), Y4String(u"1970-13-00 25:61:61"));
    // A time in the spring-forward gap is normalised by the library to the hour after.
    EXPECT_EQ(timeOf(2013, 3, 31, 2, 30, 0).toString(), Y4String(u"2013-03-31 03:30:00"));

    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    const Y4Time written = timeOf(2020, 2, 29, 12, 0, 1);
    a.writeObject(1, written);
    a.addPath(2);
    Y4Time read;
    EXPECT_TRUE(a.readObject(1, read));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(a.readObject(2, read));  // no item 1: unchanged
    EXPECT_EQ(read, written);

    Y4MemoryStream raw(4, true);
    written.writeToStream(raw);
    // The raw stream form is four bytes long.
    EXPECT_EQ(raw.size(), 4u);
    raw.seek(0);
    Y4Time fromStream;
    fromStream.readFromStream(raw);
    EXPECT_EQ(fromStream, written);
}

TEST(Y4TimeFormatterTest, AmPmTextsAndLibraryConversions) {
    CentralEuropeanTime zone;
    Y4TimeFormatter f(u"%H:%M %p");
    // %p gives AM before noon and PM from 12:00 on, and both texts can be replaced.
    EXPECT_EQ(f.formatTime(timeOf(2013, 5, 7, 0, 5, 0)), Y4String(u"00:05 AM"));
    f.setAmText(u"vorm.");
    f.setPmText(u"nachm.");
    EXPECT_EQ(f.formatTime(timeOf(2013, 5, 7, 11, 59, 0)), Y4String(u"11:59 vorm."));
    EXPECT_EQ(f.formatTime(timeOf(2013, 5, 7, 12, 0, 0)), Y4String(u"12:00 nachm."));
    EXPECT_EQ(f.formatTime(timeOf(2013, 5, 7, 23, 0, 0)), Y4String(u"23:00 nachm."));

    Y4TimeFormatter g(u"%% %A %j %y|%-d");
    // %% gives '%', %A the weekday name, %j the day of the year (31 + 28 + 31 + 30 + 7 = 127), %y
    // two year digits and %-d the day unpadded.
    EXPECT_EQ(g.formatTime(timeOf(2013, 5, 7, 0, 0, 0)), Y4String(u"% Tuesday 127 13|7"));
    // A '%' without a conversion after it is kept as text.
    EXPECT_EQ(Y4TimeFormatter(u"at %5").formatTime(timeOf(2013, 5, 7, 0, 0, 0)), Y4String(u"at %5"));

    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    a.writeObject(1, f);
    Y4TimeFormatter back;
    a.readObject(1, back);
    // The archive keeps the pattern and both replaced texts.
    EXPECT_EQ(back.toString(), Y4String(u"format=\"%H:%M %p\", am=\"vorm.\", pm=\"nachm.\""));
}

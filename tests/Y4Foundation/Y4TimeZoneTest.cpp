/*
 * Checks the zone database built from the region table, Y4TimeZone on top of it, and how
 * localTimeZone picks a zone from the Windows time zone settings of a test host. A Y4TimeZone
 * keeps a region id and a daylight flag. Its daylight mode depends on whether the region has
 * daylight rules, so the flag only matters for zones that have them. The registry helpers write a
 * zone's key under Time Zones and the values of the current zone. The last test builds hosts with
 * the host tool and reads the chosen zone through VANTU_HOST.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4TimeZone.h"
#include "platform/base/WinError.h"
#include "platform/win/Registry.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

using namespace Zorv;

TEST(Y4TimeZoneTest, EveryRowLoadsWhateverItsKind) {
    EXPECT_EQ(kTimeZoneRowCount, 386u);
    EXPECT_EQ(timeZoneDatabase().region_list().size(), 386u);

    // minutes is the standard offset east of Greenwich that minutesFromGmt must return; the
    // abbreviation is the daylight name the row carries, even where it has no rules.
    struct Row {
        const char16_t* id;
        bool hasDaylight;
        int minutes;
        const char* daylightAbbreviation;
    };
    const Row rows[] = {
        {u"Asia/Seoul", false, 540, ""},                        // no daylight saving
        {u"Asia/Katmandu", false, 345, ""},                     // no daylight saving, odd offset
        {u"Europe/Berlin", true, 60, "CEST"},                   // daylight saving with rules
        {u"America/New_York", true, -300, "EDT"},               // west of Greenwich
        {u"America/St_Johns", true, -210, "NDT"},               // half-hour offset west
        {u"Europe/London", true, 0, "BST"},                     // zero written as -00:00:00
        {u"America/Indiana/Indianapolis", false, -300, "EDT"},  // daylight name without rules
        {u"America/Thule", false, -240, "ADT"},                 // daylight name without rules
        {u"UTC", false, 0, ""},
        {u"UTC+12", false, 720, ""},
        {u"UTC-12", false, -720, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Y4String(row.id).toUtf8());
        const auto zone = timeZoneDatabase().time_zone_from_region(Y4String(row.id).toUtf8());
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->has_dst(), row.hasDaylight);
        EXPECT_EQ(zone->dst_zone_abbrev(), row.daylightAbbreviation);
        EXPECT_EQ(Y4TimeZone::minutesFromGmt(row.id), row.minutes);
        const Y4TimeZone used(row.id, true);
        const Y4TimeZone unused(row.id, false);
        // Only a zone with rules can report daylight used or not used; for the others both flags
        // give kNoDaylight.
        EXPECT_EQ(used.daylightMode(), row.hasDaylight ? Y4TimeZone::kDaylightUsed : Y4TimeZone::kNoDaylight);
        EXPECT_EQ(unused.daylightMode(), row.hasDaylight ? Y4TimeZone::kDaylightNotUsed : Y4TimeZone::kNoDaylight);
    }

    // The rules themselves: central European summer time 2013 began on 31 March at 02:00.
    const auto berlin = timeZoneDatabase().time_zone_from_region("Europe/Berlin");
    EXPECT_EQ(berlin->dst_local_start_time(2013),
              boost::posix_time::ptime(boost::gregorian::date(2013, 3, 31), boost::posix_time::hours(2)));
}

TEST(Y4TimeZoneTest, DaylightCountsAndAliasesAgree) {
    // 161 region rows name a daylight time; six of them carry no rules, so 155 zones have daylight saving.
    size_t named = 0, withRules = 0;
    // Counts rows that name a daylight time and rows whose zone has rules.
    for (const auto& id : timeZoneDatabase().region_list()) {
        const auto zone = timeZoneDatabase().time_zone_from_region(id);
        if (!zone->dst_zone_abbrev().empty()) ++named;
        if (zone->has_dst()) ++withRules;
    }
    EXPECT_EQ(named, 161u);
    EXPECT_EQ(withRules, 155u);

    // Two names of one place give the same offsets in winter and in summer.
    using boost::posix_time::ptime;
    const ptime winter(boost::gregorian::date(2013, 1, 15)), summer(boost::gregorian::date(2013, 7, 15));
    for (auto [a, b] : {std::pair{"Asia/Istanbul", "Europe/Istanbul"}, std::pair{"Asia/Nicosia", "Europe/Nicosia"},
                        std::pair{"Europe/Tallinn", "Europe/Riga"}, std::pair{"Europe/Vilnius", "Europe/Riga"}}) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        const auto za = timeZoneDatabase().time_zone_from_region(a);
        const auto zb = timeZoneDatabase().time_zone_from_region(b);
        ASSERT_TRUE(za && zb);
        // The same instant must give the same local time in both zones.
        for (const ptime& t : {winter, summer}) {
            EXPECT_EQ(boost::local_time::local_date_time(t, za).local_time(),
                      boost::local_time::local_date_time(t, zb).local_time());
        }
    }
}

TEST(Y4TimeZoneTest, UnknownIdsAndTextForms) {
    // An unknown id gives no daylight even when asked for, 0 minutes, and a text form that says
    // not-used.
    const Y4TimeZone unknown(u"Mars/Olympus_Mons", true);
    EXPECT_EQ(unknown.daylightMode(), Y4TimeZone::kNoDaylight);
    EXPECT_EQ(Y4TimeZone::minutesFromGmt(u"Mars/Olympus_Mons"), 0);
    EXPECT_EQ(unknown.toString(), Y4String(u"id=Mars/Olympus_Mons (min-from-gmt=0), dst=not-used"));
    EXPECT_EQ(Y4TimeZone(u"", false).daylightMode(), Y4TimeZone::kNoDaylight);

    EXPECT_EQ(Y4TimeZone(u"Europe/Berlin", true).toString(), Y4String(u"id=Europe/Berlin (min-from-gmt=60), dst=used"));
    // Equality compares the flag and the id, and the id comparison is case-sensitive.
    EXPECT_FALSE(Y4TimeZone(u"Europe/Berlin", true) == Y4TimeZone(u"Europe/Berlin", false));
    EXPECT_TRUE(Y4TimeZone(u"Europe/Berlin", true) == Y4TimeZone(u"Europe/Berlin", true));
    EXPECT_FALSE(Y4TimeZone(u"Europe/Berlin", true) == Y4TimeZone(u"europe/berlin", true));
}

TEST(Y4TimeZoneTest, SerializedForms) {
    const Y4TimeZone berlin(u"Europe/Berlin", true);
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    a.writeObject(1, berlin);
    a.addPath(2);
    a.pathInto(2);
    a.writeUInt32(1, 5);  // item 1 that is not a PATH is passed over
    a.leavePath();

    Y4TimeZone back;
    EXPECT_TRUE(a.readObject(1, back));
    EXPECT_TRUE(back == berlin);
    Y4TimeZone kept(u"Asia/Seoul", false);
    // Path 2 holds no readable zone, so readObject still returns true and leaves kept as it was.
    EXPECT_TRUE(a.readObject(2, kept));
    EXPECT_EQ(kept.zoneId(), Y4String(u"Asia/Seoul"));

    Y4MemoryStream raw(8, true);
    berlin.writeToStream(raw);
    // The 13 matches the length of "Europe/Berlin".
    EXPECT_EQ(raw.size(), 2u + 13u + 1u);
    raw.seek(0);
    Y4TimeZone fromStream;
    fromStream.readFromStream(raw);
    EXPECT_TRUE(fromStream == berlin);
}

namespace {

// One Windows zone as the registry holds it: key name, both display names, bias in minutes and
// both transition dates.
struct WindowsZone {
    const char16_t* key;
    const char16_t* standardName;
    const char16_t* daylightName;
    LONG bias;
    SYSTEMTIME standardDate;
    SYSTEMTIME daylightDate;
};

// A Windows bias is the minutes added to local time to get UTC, so -540 is nine hours east; the
// zeroed dates mean no transitions.
const WindowsZone kKorea = {u"Korea Standard Time", u"Korea Standard Time", u"Korea Daylight Time", -540, {}, {}};
const WindowsZone kWestEurope = {u"W. Europe Standard Time", u"W. Europe Standard Time",
                                 u"W. Europe Daylight Time", -60,
                                 {0, 10, 0, 5, 3, 0, 0, 0},  {0, 3, 0, 5, 2, 0, 0, 0}};
// Its key name is not in the table, so localTimeZone can't map it.
const WindowsZone kMartian = {u"Mars Standard Time", u"Mars Standard Time", u"Mars Daylight Time", 37, {}, {}};

// Creates the key under HKEY_LOCAL_MACHINE, or opens it if present, with full access; a failure is
// recorded but the key is still returned.
HKEY createKey(const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void setText(HKEY key, const char16_t* name, const char16_t* text) {
    const std::u16string t(text);
    // The size is in bytes and includes the terminating NUL, two bytes per unit.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                   static_cast<DWORD>((t.size() + 1) * 2));
}

void setDword(HKEY key, const char16_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void setBinary(HKEY key, const char16_t* name, const void* data, DWORD size) {
    RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

// The zone's key under "Time Zones", as Windows lists it.
void addWindowsZone(const WindowsZone& z) {
    HKEY key =
        createKey((std::u16string(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\") + z.key).c_str());
    // 44 bytes in the REG_TZI_FORMAT order: bias at 0, standard bias at 4 left zero, daylight bias
    // at 8, then the standard and daylight dates of 16 bytes each.
    uint8_t tzi[44] = {};
    const LONG daylightBias = -60;
    std::memcpy(tzi, &z.bias, 4);
    std::memcpy(tzi + 8, &daylightBias, 4);
    std::memcpy(tzi + 12, &z.standardDate, 16);
    std::memcpy(tzi + 28, &z.daylightDate, 16);
    setBinary(key, u"TZI", tzi, sizeof tzi);
    setText(key, u"Std", z.standardName);
    setText(key, u"Dlt", z.daylightName);
    RegCloseKey(key);
}

// The computer's current zone.
void selectWindowsZone(const WindowsZone& z, int dynamicDaylightDisabled) {
    HKEY key = createKey(u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation");
    setDword(key, u"Bias", static_cast<DWORD>(z.bias));
    setText(key, u"StandardName", z.standardName);
    setDword(key, u"StandardBias", 0);
    setBinary(key, u"StandardStart", &z.standardDate, sizeof(SYSTEMTIME));
    setText(key, u"DaylightName", z.daylightName);
    setDword(key, u"DaylightBias", static_cast<DWORD>(-60));
    setBinary(key, u"DaylightStart", &z.daylightDate, sizeof(SYSTEMTIME));
    // A negative argument leaves DynamicDaylightTimeDisabled unset, as for Korea below.
    if (dynamicDaylightDisabled >= 0) setDword(key, u"DynamicDaylightTimeDisabled", dynamicDaylightDisabled);
    RegCloseKey(key);
}

}  // namespace

class Y4LocalTimeZoneTest : public vantu::test::HostTest {};

TEST_F(Y4LocalTimeZoneTest, MatchesTheHostsWindowsZone) {
    // No zones in the registry at all.
    EXPECT_TRUE(Y4TimeZone::localTimeZone() == Y4TimeZone(u"Europe/London", false));

    addWindowsZone(kMartian);
    addWindowsZone(kKorea);
    addWindowsZone(kWestEurope);

    selectWindowsZone(kKorea, -1);
    const Y4TimeZone seoul = Y4TimeZone::localTimeZone();
    EXPECT_EQ(seoul.zoneId(), Y4String(u"Asia/Seoul"));
    // Asia/Seoul has no daylight rules, so the mode is kNoDaylight.
    EXPECT_EQ(seoul.daylightMode(), Y4TimeZone::kNoDaylight);

    selectWindowsZone(kWestEurope, 0);
    EXPECT_TRUE(Y4TimeZone::localTimeZone() == Y4TimeZone(u"Europe/Berlin", true));
    // Disabling dynamic daylight keeps the region but marks daylight as not used.
    selectWindowsZone(kWestEurope, 1);
    const Y4TimeZone berlinOff = Y4TimeZone::localTimeZone();
    EXPECT_EQ(berlinOff.zoneId(), Y4String(u"Europe/Berlin"));
    EXPECT_EQ(berlinOff.daylightMode(), Y4TimeZone::kDaylightNotUsed);

    // A Windows zone whose key name is not in the table.
    selectWindowsZone(kMartian, 0);
    const Y4TimeZone fallback = Y4TimeZone::localTimeZone();
    EXPECT_EQ(fallback.zoneId(), Y4String(u"Europe/London"));
    EXPECT_EQ(fallback.daylightMode(), Y4TimeZone::kDaylightNotUsed);
}

// A host made by the host tool carries the Windows zones and the zone chosen for it.
TEST(Y4HostTimeZoneTest, TheHostToolWritesTheZonesAndTheChosenOne) {
    struct Case {
        const char* option;
        const char16_t* region;
        bool daylight;
    } cases[] = {
        {"", u"Europe/Dublin", true},  // "GMT Standard Time"
        {"--timezone 'W. Europe Standard Time'", u"Europe/Berlin", true},
        {"--timezone 'Tokyo Standard Time'", u"Asia/Tokyo", false},
        {"--timezone 'AUS Eastern Standard Time'", u"Australia/Sydney", true},
    };
    // The host variable as it was, again when an assertion ends the test early.
    struct RestoreHost {
        // Saved before the loop changes VANTU_HOST; the destructor restores or unsets it, also
        // when ASSERT_EQ returns early.
        const char* saved = std::getenv("VANTU_HOST");
        std::string value = saved ? saved : "";
        ~RestoreHost() { saved ? ::setenv("VANTU_HOST", value.c_str(), 1) : ::unsetenv("VANTU_HOST"); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Each case gets a fresh folder, so no host from an earlier case is read.
        const vantu::test::TemporaryFolder folder("vantu-tz");
        std::string host = folder.path() + "/host";
        std::string command = "'" + vantu::test::binaryDir() + "/tools/vantu-host' create '" + host + "' --bare " +
                              c.option + " >/dev/null";
        // std::system gives 0 when the tool succeeded; its output is discarded.
        ASSERT_EQ(std::system(command.c_str()), 0);
        ::setenv("VANTU_HOST", host.c_str(), 1);
        // Reads the host named by VANTU_HOST, set just above.
        const Y4TimeZone local = Y4TimeZone::localTimeZone();
        EXPECT_EQ(local.zoneId(), Y4String(c.region));
        EXPECT_EQ(local.daylightMode(), c.daylight ? Y4TimeZone::kDaylightUsed : Y4TimeZone::kNoDaylight);
    }
    const vantu::test::TemporaryFolder folder("vantu-tz");
    std::string command = "'" + vantu::test::binaryDir() + "/tools/vantu-host' create '" + folder.path() +
                          "/host' --bare --timezone 'Nowhere Standard Time' 2>/dev/null";
    // An unknown zone name makes the tool fail; its error text is discarded.
    EXPECT_NE(std::system(command.c_str()), 0);
}

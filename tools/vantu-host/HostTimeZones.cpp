/*
 * Builds the Windows time-zone registry data of a host from the built-in zone table. Each table
 * row is split into fields and indexed by its region. Each Windows zone name that maps to a region
 * with a row becomes a record holding its bias, daylight bias, transition dates and standard and
 * daylight names. writeHostTimeZones first checks that the requested zone is among these records.
 * It then writes, for every zone, one key under HKLM Time Zones with a packed TZI value and both
 * names, and finally the TimeZoneInformation key of the chosen zone.
 */
#include "tools/vantu-host/HostTimeZones.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "Y4Foundation/Y4TimeZone.h"
#include "platform/win/Registry.h"
#include "platform/win/TimeZoneApi.h"

namespace vantu::tool {

namespace {

// The fields of a zone row, quotes removed.
std::vector<std::string> fieldsOf(const char* row) {
    // A quote toggles quoted mode and is dropped, so commas inside quotes stay in the field:
    // a,"b,c",d gives a, then b,c, then d. An empty row gives one empty field.
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (const char* p = row; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == ',' && !quoted) {
            fields.push_back(field);
            field.clear();
        } else {
            field += *p;
        }
    }
    fields.push_back(field);
    return fields;
}

// "+HH:MM:SS" as signed minutes.
int minutesOf(const std::string& text) {
    int h = 0, m = 0, s = 0;
    // The sign character is skipped and the seconds are read but ignored. Fewer than two numbers,
    // or text shorter than two characters, give 0. For example -05:30:00 gives -330 and +01:00:00
    // gives 60.
    if (text.size() < 2 || std::sscanf(text.c_str() + 1, "%d:%d:%d", &h, &m, &s) < 2) return 0;
    return (text[0] == '-' ? -1 : 1) * (h * 60 + m);
}

// A "week;weekday;month" rule at a time of day as Windows' recurring date (day 5 is the last week).
SYSTEMTIME dateOf(const std::string& rule, const std::string& time) {
    SYSTEMTIME date{};
    int week = 0, weekday = 0, month = 0;
    // A rule that does not hold three numbers leaves the whole date zero.
    if (std::sscanf(rule.c_str(), "%d;%d;%d", &week, &weekday, &month) != 3) return date;
    int minutes = minutesOf(time);
    date.wMonth = static_cast<WORD>(month);
    date.wDayOfWeek = static_cast<WORD>(weekday);
    // A negative week becomes 5. For example, -1;0;10 at 03:00:00 gives wDay 5, wDayOfWeek 0 and
    // wMonth 10, which is the last Sunday of October at 03:00.
    date.wDay = static_cast<WORD>(week < 0 ? 5 : week);
    date.wHour = static_cast<WORD>(minutes / 60);
    date.wMinute = static_cast<WORD>(minutes % 60);
    return date;
}

// One Windows zone as the registry stores it: the biases are in minutes and the dates are in
// recurring SYSTEMTIME form.
struct WindowsZoneRecord {
    LONG bias = 0;
    LONG daylightBias = 0;
    SYSTEMTIME standardDate{};
    SYSTEMTIME daylightDate{};
    std::u16string standardName;
    std::u16string daylightName;
};

WindowsZoneRecord recordOf(const std::u16string& key, const std::vector<std::string>& f) {
    WindowsZoneRecord z;
    // The rows carry the offset from GMT with the sign reversed, which is Windows' bias.
    z.bias = minutesOf(f[5]);
    z.standardName = key;
    z.daylightName = key;
    // The daylight name is the key with its first Standard replaced, so W. Europe Standard Time
    // becomes W. Europe Daylight Time; a key without Standard keeps the same name for both.
    if (auto at = z.daylightName.find(u"Standard"); at != std::u16string::npos)
        z.daylightName.replace(at, 8, u"Daylight");
    // Only rows with both transition rules get a daylight bias and dates. Otherwise both dates
    // stay zeroed, which Windows reads as no daylight saving.
    if (!f[7].empty() && !f[9].empty()) {
        z.daylightBias = -minutesOf(f[6]);
        z.daylightDate = dateOf(f[7], f[8]);
        z.standardDate = dateOf(f[9], f[10]);
    }
    return z;
}

HKEY createKey(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0)
        return nullptr;
    return key;
}

void setText(HKEY key, const char16_t* name, const std::u16string& text) {
    // The size is counted in bytes and includes the terminating null, as REG_SZ data needs.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

void setDword(HKEY key, const char16_t* name, LONG value) {
    // A negative bias is stored as its two's-complement DWORD.
    DWORD v = static_cast<DWORD>(value);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

void setBinary(HKEY key, const char16_t* name, const void* data, DWORD size) {
    RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

}  // namespace

bool writeHostTimeZones(const std::u16string& current) {
    std::map<std::string, std::vector<std::string>> rows;
    // Rows with any field count other than 11 are skipped, and a later row with the same region
    // replaces an earlier one.
    for (size_t i = 0; i < Zorv::kTimeZoneRowCount; ++i) {
        auto f = fieldsOf(Zorv::kTimeZoneRows[i]);
        if (f.size() == 11) rows[f[0]] = f;
    }
    // The Windows zone name table is loaded only when it is still empty.
    if (Zorv::windowsZoneNames.empty()) Zorv::loadWindowsZoneNames();
    std::map<std::u16string, WindowsZoneRecord> zones;
    for (const auto& [key, region] : Zorv::windowsZoneNames) {
        auto row = rows.find(region.toUtf8());
        // A zone whose region has no row gets no record and is not written.
        if (row != rows.end()) zones[key.str()] = recordOf(key.str(), row->second);
    }
    auto chosen = zones.find(current);
    // This check comes before any registry write, so an unknown zone name leaves the host
    // unchanged.
    if (chosen == zones.end()) return false;

    for (const auto& [name, z] : zones) {
        HKEY key = createKey(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\" + name);
        // A key that cannot be created ends the run with false and keeps the zones already
        // written.
        if (!key) return false;
        // The 44 bytes follow the REG_TZI_FORMAT layout: bias at 0, standard bias at 4 (left 0),
        // daylight bias at 8, then the standard and daylight SYSTEMTIMEs of 16 bytes each at 12
        // and 28.
        uint8_t tzi[44] = {};
        std::memcpy(tzi, &z.bias, 4);
        std::memcpy(tzi + 8, &z.daylightBias, 4);
        std::memcpy(tzi + 12, &z.standardDate, 16);
        std::memcpy(tzi + 28, &z.daylightDate, 16);
        setBinary(key, u"TZI", tzi, sizeof tzi);
        setText(key, u"Std", z.standardName);
        setText(key, u"Dlt", z.daylightName);
        RegCloseKey(key);
    }
    const WindowsZoneRecord& z = chosen->second;
    HKEY key = createKey(u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation");
    if (!key) return false;
    setDword(key, u"Bias", z.bias);
    setText(key, u"StandardName", z.standardName);
    // The standard bias is always 0, matching the zero left at offset 4 of every TZI value.
    setDword(key, u"StandardBias", 0);
    setBinary(key, u"StandardStart", &z.standardDate, sizeof(SYSTEMTIME));
    setText(key, u"DaylightName", z.daylightName);
    setDword(key, u"DaylightBias", z.daylightBias);
    setBinary(key, u"DaylightStart", &z.daylightDate, sizeof(SYSTEMTIME));
    RegCloseKey(key);
    return true;
}

}  // namespace vantu::tool

/*
 * Writes HKEY_LOCAL_MACHINE values through the platform's registry API as fixtures for tests of
 * service setup defaults. Each setter creates or opens its key, writes one value of the given type
 * and closes the key. The higher helpers build the key paths for an adapter's TCP/IP name servers
 * and its connection name, and selectWestEurope writes a whole time-zone entry plus the current
 * zone information.
 */
#pragma once

// Host registry entries that a service setup takes its defaults from: a Windows time zone, an adapter's DNS
// servers and its connection name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/Registry.h"
#include "platform/win/TimeZoneApi.h"

namespace vantu::test {

// Records a test failure when the key cannot be created, but does not stop the test; the returned
// key then stays null.
inline HKEY createMachineKey(const std::u16string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    return key;
}

inline void setMachineText(const std::u16string& path, const char16_t* name, const std::u16string& text) {
    HKEY key = createMachineKey(path);
    // The size is in bytes and includes the terminator, at two bytes per char16_t: "ab" is written
    // as 6 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

inline void setMachineBytes(const std::u16string& path, const char16_t* name, const void* data, DWORD size) {
    HKEY key = createMachineKey(path);
    RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

inline void setMachineDword(const std::u16string& path, const char16_t* name, DWORD value) {
    HKEY key = createMachineKey(path);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

inline std::u16string adapterKey(const std::u16string& adapter) {
    // The adapter string is appended as given, so callers pass the adapter's key name in the form
    // the registry uses.
    return u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + adapter;
}

inline void setNameServer(const std::u16string& adapter, const std::u16string& servers) {
    setMachineText(adapterKey(adapter), u"NameServer", servers);
}

inline void setConnectionName(const std::u16string& adapter, const std::u16string& name) {
    // The Connection key under the adapter's entry in this network class key holds the adapter's
    // display name in value "Name".
    setMachineText(u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + adapter +
                       u"\\Connection",
                   u"Name", name);
}

// "W. Europe Standard Time" (Europe/Berlin) listed under "Time Zones" and made the computer's zone, with the
// current zone's daylight name given separately so that only the looser match finds it when it differs.
inline void selectWestEurope(const std::u16string& currentDaylightName = u"W. Europe Daylight Time") {
    // The zone's own entry under "Time Zones", with its TZI, Std and Dlt values.
    const std::u16string zoneKey =
        u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\W. Europe Standard Time";
    const LONG bias = -60, daylightBias = -60;
    // SYSTEMTIME fields in order: year, month, day of week, day, hour, minute, second,
    // milliseconds. With year 0, day 5 means the last such weekday of the month, giving the last
    // Sunday of October at 3:00 and of March at 2:00.
    const SYSTEMTIME standardDate{0, 10, 0, 5, 3, 0, 0, 0}, daylightDate{0, 3, 0, 5, 2, 0, 0, 0};
    // The 44-byte TZI layout: Bias at 0, StandardBias at 4 (left 0), DaylightBias at 8,
    // StandardDate at 12 and DaylightDate at 28.
    uint8_t tzi[44] = {};
    std::memcpy(tzi, &bias, 4);
    std::memcpy(tzi + 8, &daylightBias, 4);
    std::memcpy(tzi + 12, &standardDate, 16);
    std::memcpy(tzi + 28, &daylightDate, 16);
    setMachineBytes(zoneKey, u"TZI", tzi, sizeof tzi);
    setMachineText(zoneKey, u"Std", u"W. Europe Standard Time");
    setMachineText(zoneKey, u"Dlt", u"W. Europe Daylight Time");

    const std::u16string current = u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation";
    // Negative biases are stored as DWORDs by conversion, so -60 keeps its bit pattern.
    setMachineDword(current, u"Bias", static_cast<DWORD>(bias));
    setMachineText(current, u"StandardName", u"W. Europe Standard Time");
    setMachineDword(current, u"StandardBias", 0);
    setMachineBytes(current, u"StandardStart", &standardDate, sizeof standardDate);
    // The only value here that may differ from the zone entry's Dlt, so a test can make an exact
    // name match fail.
    setMachineText(current, u"DaylightName", currentDaylightName);
    setMachineDword(current, u"DaylightBias", static_cast<DWORD>(daylightBias));
    setMachineBytes(current, u"DaylightStart", &daylightDate, sizeof daylightDate);
}

}  // namespace vantu::test

/*
 * Keeps one boost time-zone database built from the built-in zone rows, looks zones up by region
 * id, and finds the region id that matches the computer's Windows time-zone settings. The database
 * is built on the first call of timeZoneDatabase and shared by every later lookup; zoneOf, the
 * constructor and minutesFromGmt all go through it. localTimeZone compares the result of
 * GetTimeZoneInformation with each key under the registry's Time Zones key and maps the first full
 * match through windowsZoneNames. The archive and stream methods save and restore the id and the
 * daylight mode.
 */
#include "Y4Foundation/Y4TimeZone.h"

#include <boost/tokenizer.hpp>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Stream.h"
#include "platform/base/WinError.h"
#include "platform/win/Registry.h"
#include "platform/win/SysInfoApi.h"
#include "platform/win/TimeZoneApi.h"

namespace Zorv {

namespace {

using boost::local_time::custom_time_zone;
using boost::local_time::dst_adjustment_offsets;
using boost::local_time::time_zone_names;
using boost::local_time::tz_database;

// Splits one row on commas, honouring double quotes and backslash escapes, so a quoted name that
// holds a comma stays one field.
std::vector<std::string> fieldsOf(const std::string& row) {
    boost::tokenizer<boost::escaped_list_separator<char>> tokens(row);
    return std::vector<std::string>(tokens.begin(), tokens.end());
}

// boost refuses a row that names daylight time without giving its rules; such a zone is kept without daylight
// saving.
bool addWithoutRules(tz_database& db, const std::vector<std::string>& f) {
    // Only an 11-field row whose daylight abbreviation (field 3) is set and whose start and end
    // rules (fields 7 and 9) are both empty is taken here; every other row returns false and goes
    // to boost's own reader.
    if (f.size() != 11 || f[3].empty() || !f[7].empty() || !f[9].empty()) return false;
    // time_zone_names takes standard name, standard abbreviation, daylight name and daylight
    // abbreviation, in that order, hence fields 2, 1, 4, 3.
    const time_zone_names names(f[2], f[1], f[4], f[3]);
    // The offset is kept as the row writes it, with east negative; minutesFromGmt turns the sign
    // back.
    const boost::posix_time::time_duration offset = boost::posix_time::duration_from_string(f[5]);
    const dst_adjustment_offsets none(boost::posix_time::time_duration(0, 0, 0),
                                      boost::posix_time::time_duration(0, 0, 0),
                                      boost::posix_time::time_duration(0, 0, 0));
    // With all three adjustments zero and a null rule pointer, the zone is stored with no daylight
    // changes.
    db.add_record(f[0], boost::local_time::time_zone_ptr(new custom_time_zone(
                            names, offset, none, boost::shared_ptr<boost::local_time::dst_calc_rule>())));
    return true;
}

tz_database* buildDatabase() {
    // Static so that the pointer handed back stays valid for the life of the program.
    static tz_database db;
    // Each row goes through its own one-line stream, so an exception from one row drops only that
    // row and the rest still load.
    for (size_t i = 0; i < kTimeZoneRowCount; ++i) {
        const std::string row = kTimeZoneRows[i];
        try {
            if (addWithoutRules(db, fieldsOf(row))) continue;
            std::istringstream in(row);
            db.load_from_stream(in);
        } catch (const std::exception&) {
            // A row that the reader refuses is skipped.
        }
    }
    return &db;
}

boost::local_time::time_zone_ptr zoneOf(const Y4String& zoneId) {
    // Gives a null pointer when the id is not a region in the database.
    return timeZoneDatabase().time_zone_from_region(zoneId.toUtf8());
}

// The Windows daylight-saving switch: used unless the host's setting turns it off; not used when the setting's key
// cannot be opened.
bool windowsUsesDaylightSaving() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    const bool known = GetVersionExW(&version) != FALSE;
    // Before Windows major version 6 the setting is DisableAutoDaylightTimeSet; from 6 on, and
    // whenever GetVersionExW fails, it is DynamicDaylightTimeDisabled.
    const WCHAR* name =
        known && version.dwMajorVersion < 6 ? u"DisableAutoDaylightTimeSet" : u"DynamicDaylightTimeDisabled";
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A missing value, a value longer than four bytes or a zero value all count as daylight saving
    // used; only a readable nonzero value turns it off.
    return rc != ERROR_SUCCESS || value == 0;
}

// The 44-byte "TZI" value of a Windows zone key.
struct ZoneTzi {
    LONG bias = 0;
    LONG standardBias = 0;
    LONG daylightBias = 0;
    SYSTEMTIME standardDate{};
    SYSTEMTIME daylightDate{};
};

bool readTzi(HKEY zone, ZoneTzi& tzi) {
    BYTE bytes[44] = {};
    DWORD size = sizeof bytes;
    DWORD type = 0;
    // A value of any other length is refused rather than copied in part.
    if (RegQueryValueExW(zone, u"TZI", nullptr, &type, bytes, &size) != ERROR_SUCCESS || size != sizeof bytes) {
        return false;
    }
    // Copied field by field at the fixed offsets 0, 4, 8, 12 and 28 (3 × 4 + 2 × 16 = 44 bytes),
    // so the struct's own layout and padding do not matter.
    std::memcpy(&tzi.bias, bytes, 4);
    std::memcpy(&tzi.standardBias, bytes + 4, 4);
    std::memcpy(&tzi.daylightBias, bytes + 8, 4);
    std::memcpy(&tzi.standardDate, bytes + 12, 16);
    std::memcpy(&tzi.daylightDate, bytes + 28, 16);
    return true;
}

// A name value of up to 64 bytes ("Std", "Dlt").
bool readName(HKEY zone, const WCHAR* valueName, std::u16string& name) {
    // 33 zeroed units but at most 64 bytes (32 units) are read, so the last unit stays zero and
    // the copy into name always stops; a longer value fails the query.
    WCHAR text[33] = {};
    DWORD size = 64;
    DWORD type = 0;
    if (RegQueryValueExW(zone, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) {
        return false;
    }
    name = text;
    return true;
}

// The name arrays of TIME_ZONE_INFORMATION need not end in a zero, so the length is searched only
// within capacity.
std::u16string nameOf(const WCHAR* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return std::u16string(text, n);
}

}  // namespace

tz_database& timeZoneDatabase() {
    // Initialised once, on the first call; every later call returns the same database without
    // rebuilding it.
    static tz_database* db = buildDatabase();
    return *db;
}

Y4TimeZone::Y4TimeZone(const Y4String& zoneId, bool useDaylightSaving) : _zoneId(zoneId) {
    const boost::local_time::time_zone_ptr zone = zoneOf(zoneId);
    // An unknown id and a zone without daylight rules both give kNoDaylight, whatever
    // useDaylightSaving says.
    if (zone && zone->has_dst()) {
        _mode = useDaylightSaving ? kDaylightUsed : kDaylightNotUsed;
    } else {
        _mode = kNoDaylight;
    }
}

Y4TimeZone::~Y4TimeZone() = default;

// Example: a row offset of -01:00:00 is -3600 seconds, which is -60 minutes, and 60 is returned.
int Y4TimeZone::minutesFromGmt(const Y4String& zoneId) {
    const boost::local_time::time_zone_ptr zone = zoneOf(zoneId);
    if (!zone) return 0;
    // The rows carry the offset with the sign reversed.
    return -static_cast<int>(zone->base_utc_offset().total_seconds() / 60);
}

Y4TimeZone Y4TimeZone::localTimeZone() {
    TIME_ZONE_INFORMATION current{};
    GetTimeZoneInformation(&current);
    const std::u16string currentStd = nameOf(current.StandardName, 32);
    const std::u16string currentDlt = nameOf(current.DaylightName, 32);
    // The Windows-name map is filled on the first call and reused afterwards.
    if (windowsZoneNames.empty()) loadWindowsZoneNames();

    HKEY zones = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones", 0, KEY_READ,
                      &zones) == ERROR_SUCCESS) {
        // Keys are walked by index until the registry reports no more; a key that fails to
        // enumerate or to open is passed over.
        for (DWORD index = 0;; ++index) {
            WCHAR name[1025] = {};
            // nameSize is both input and output for RegEnumKeyExW, so it is reset to the buffer's
            // size for every key.
            DWORD nameSize = 1025;
            const LONG rc = RegEnumKeyExW(zones, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) continue;
            HKEY zone = nullptr;
            if (RegOpenKeyExW(zones, name, 0, KEY_READ, &zone) != ERROR_SUCCESS) continue;
            ZoneTzi tzi;
            std::u16string std, dlt;
            const bool read = readTzi(zone, tzi) && readName(zone, u"Dlt", dlt) && readName(zone, u"Std", std);
            RegCloseKey(zone);
            // The Std and Dlt names and the base bias must match exactly.
            if (!read || std != currentStd || dlt != currentDlt || tzi.bias != current.Bias) continue;
            // For standard time and for daylight time alike, a key is passed over only when both
            // its change date and its bias differ from the current settings; one of the two
            // matching is enough.
            if (std::memcmp(&tzi.standardDate, &current.StandardDate, sizeof(SYSTEMTIME)) != 0 &&
                tzi.standardBias != current.StandardBias) {
                continue;
            }
            if (std::memcmp(&tzi.daylightDate, &current.DaylightDate, sizeof(SYSTEMTIME)) != 0 &&
                tzi.daylightBias != current.DaylightBias) {
                continue;
            }
            // A matching key with no region id in the map is skipped and the search goes on.
            const auto found = windowsZoneNames.find(Y4String(name));
            if (found == windowsZoneNames.end()) continue;
            // The Time Zones key is closed both here before returning and after the loop.
            RegCloseKey(zones);
            return Y4TimeZone(found->second, windowsUsesDaylightSaving());
        }
        RegCloseKey(zones);
    }
    // Reached when no key matches or the Time Zones key cannot be opened.
    return Y4TimeZone(u"Europe/London", false);
}

void Y4TimeZone::writeToArchive(Y4Archive& archive) const {
    archive.writeObject(1, _zoneId);
    archive.writeUInt8(2, static_cast<uint8_t>(_mode));
}

void Y4TimeZone::readFromArchive(Y4Archive& archive) {
    uint8_t type = 0;
    // The id is read only when item 1 exists as a PATH; otherwise the old id stays, and the mode
    // likewise stays when item 2 cannot be read.
    if (archive.itemInfo(1, &type, nullptr) && type == Y4Archive::PATH) archive.readObject(1, _zoneId);
    uint8_t mode = 0;
    if (archive.readUInt8(2, mode)) _mode = static_cast<DaylightMode>(mode);
}

void Y4TimeZone::writeToStream(Y4Stream& stream) const {
    _zoneId.writeToStream(stream);
    stream.writeUInt8(static_cast<uint8_t>(_mode));
}

// Reads in the order writeToStream writes: the id first, then one mode byte.
void Y4TimeZone::readFromStream(Y4Stream& stream) {
    _zoneId.readFromStream(stream);
    _mode = static_cast<DaylightMode>(stream.readUInt8());
}

Y4String Y4TimeZone::toString() const {
    // kNoDaylight prints as not-used, the same as kDaylightNotUsed.
    const Y4String used(_mode == kDaylightUsed ? u"used" : u"not-used");
    return Y4String::formatted(u"id=%@ (min-from-gmt=%d), dst=%@", _zoneId,
                               static_cast<int32_t>(minutesFromGmt(_zoneId)), used);
}

}  // namespace Zorv

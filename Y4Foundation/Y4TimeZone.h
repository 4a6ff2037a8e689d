#pragma once

#include <boost/date_time/local_time/local_time.hpp>
#include <cstdint>
#include <unordered_map>

#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// A zone of the built-in time-zone database by region id ("Europe/Berlin") with a daylight-saving mode.
class Y4TimeZone : public Y4Object {
public:
    enum DaylightMode : int32_t {
        kDaylightNotUsed = 0,  // the zone has daylight saving and it is not used
        kDaylightUsed = 1,     // the zone has daylight saving and it is used
        kNoDaylight = 2,       // the zone has no daylight saving, or the id is not in the database
    };

    Y4TimeZone() = default;
    Y4TimeZone(const Y4String& zoneId, bool useDaylightSaving);
    Y4TimeZone(const Y4TimeZone& other) = default;
    Y4TimeZone& operator=(const Y4TimeZone& other) = default;
    ~Y4TimeZone() override;

    const Y4String& zoneId() const { return _zoneId; }
    DaylightMode daylightMode() const { return _mode; }

    friend bool operator==(const Y4TimeZone& a, const Y4TimeZone& b) {
        return a._zoneId == b._zoneId && a._mode == b._mode;
    }

    // The zone of the computer's Windows time-zone settings; Europe/London without daylight saving when none
    // matches.
    static Y4TimeZone localTimeZone();
    // The zone's standard offset from UTC in minutes, positive east of Greenwich; 0 for an unknown id.
    static int minutesFromGmt(const Y4String& zoneId);

    // Archive form: item 1 PATH the id, item 2 UINT8 the mode. Stream form: the id, then the mode as one byte.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    Y4String toString() const override;

private:
    Y4String _zoneId;
    DaylightMode _mode = kNoDaylight;
};

// The built-in database, built on first use from the zone rows.
boost::local_time::tz_database& timeZoneDatabase();
// The zone rows in boost's zone-specification format (GMT offsets with the sign reversed: east is negative).
extern const char* const kTimeZoneRows[];
extern const size_t kTimeZoneRowCount;

// Windows time-zone key names ("W. Europe Standard Time") to region ids; filled by loadWindowsZoneNames.
extern std::unordered_map<Y4String, Y4String> windowsZoneNames;
void loadWindowsZoneNames();

}  // namespace Zorv

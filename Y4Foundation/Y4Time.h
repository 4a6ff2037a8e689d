#pragma once

#include <cstdint>
#include <ctime>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

class Y4String;

// Local date and time packed into 32 bits: year - 1970 (6 bits), month, day, hour, minute, second. Comparing two
// valid packed values as numbers compares the times.
class Y4Time : public Y4Object {
public:
    // Its fields read 1970-13-00 25:61:61, so no valid time has it.
    static constexpr uint32_t kInvalid = 0x3419f7d;

    Y4Time() = default;
    // The local time of t; invalid when the conversion fails or the year is outside 1970-2033.
    explicit Y4Time(time_t t);
    static Y4Time now();
    static Y4Time fromPacked(uint32_t packed);

    // Packs the fields when they form a valid time in 1970-2033, else stores the invalid value.
    void set(int year, int month, int day, int hour, int minute, int second);
    void setInvalid() { _value = kInvalid; }
    bool isValid() const;

    uint32_t packed() const { return _value; }
    int year() const { return static_cast<int>(_value >> 26) + 1970; }
    int month() const { return static_cast<int>((_value >> 22) & 0xf); }
    int day() const { return static_cast<int>((_value >> 17) & 0x1f); }
    int hour() const { return static_cast<int>((_value >> 12) & 0x1f); }
    int minute() const { return static_cast<int>((_value >> 6) & 0x3f); }
    int second() const { return static_cast<int>(_value & 0x3f); }

    // Month 1-12; another month is an assertion failure.
    static int daysInMonth(int year, int month);

    // Fills out from the fields (daylight saving left to the library) and returns mktime of it.
    time_t toTimeT(struct tm& out) const;
    // The fields as they stand, without normalising.
    void toBrokenDown(struct tm& out) const;

    friend bool operator==(const Y4Time& a, const Y4Time& b) { return a._value == b._value; }
    friend bool operator<(const Y4Time& a, const Y4Time& b) { return a._value < b._value; }

    // Archive form: item 1 UINT32, the packed value. Stream form: the packed value, 4 bytes.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    // year-month-day hour:minute:second.
    Y4String toString() const override;

private:
    uint32_t _value = kInvalid;
};

}  // namespace Zorv

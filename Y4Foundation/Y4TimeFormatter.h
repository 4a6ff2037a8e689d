#pragma once

#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

class Y4Time;

// The format tokens: four-digit year, two-digit year, month, day, 24-hour hour, 12-hour hour, minute, second, am/pm.
namespace timeformat {
const Y4String& year4();
const Y4String& year2();
const Y4String& month2();
const Y4String& day2();
const Y4String& hour24();
const Y4String& hour12();
const Y4String& minute2();
const Y4String& second2();
const Y4String& amPm();
}  // namespace timeformat

// Turns a Y4Time into text with strftime conversions; %p gives the formatter's own am or pm text when it is set.
class Y4TimeFormatter : public Y4Object {
public:
    Y4TimeFormatter() = default;
    explicit Y4TimeFormatter(const Y4String& format) : _format(format) {}
    ~Y4TimeFormatter() override;

    const Y4String& format() const { return _format; }
    void setFormat(const Y4String& format) { _format = format; }
    const Y4String& amText() const { return _am; }
    void setAmText(const Y4String& text) { _am = text; }
    const Y4String& pmText() const { return _pm; }
    void setPmText(const Y4String& text) { _pm = text; }

    Y4String formatTime(const Y4Time& time) const;

    // Archive form: PATH 1 format, PATH 2 am text, PATH 3 pm text. Stream form: the three in order.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    Y4String toString() const override;

private:
    Y4String _format;
    Y4String _am;
    Y4String _pm;
};

}  // namespace Zorv

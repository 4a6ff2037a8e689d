/*
 * Formats a Y4Time with a strftime-style pattern. formatTime copies literal text, turns %% into %,
 * and replaces %p with the stored am or pm text when that is set. Every other specifier is handed
 * on its own to strftime over the time's broken-down fields. The timeformat functions return
 * shared specifier tokens for building patterns, and the archive and stream forms hold format, am
 * and pm in that order.
 */
#include "Y4Foundation/Y4TimeFormatter.h"

#include <ctime>
#include <string>
#include <string_view>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Time.h"

namespace Zorv {

namespace timeformat {
const Y4String& year4() {
    // Built on first call, so callers in other files' static initialisers get a constructed token.
    static const Y4String token(u"%Y");
    return token;
}
const Y4String& year2() {
    static const Y4String token(u"%y");
    return token;
}
const Y4String& month2() {
    static const Y4String token(u"%m");
    return token;
}
const Y4String& day2() {
    static const Y4String token(u"%d");
    return token;
}
const Y4String& hour24() {
    static const Y4String token(u"%H");
    return token;
}
const Y4String& hour12() {
    static const Y4String token(u"%I");
    return token;
}
const Y4String& minute2() {
    static const Y4String token(u"%M");
    return token;
}
const Y4String& second2() {
    static const Y4String token(u"%S");
    return token;
}
const Y4String& amPm() {
    static const Y4String token(u"%p");
    return token;
}
}  // namespace timeformat

Y4TimeFormatter::~Y4TimeFormatter() = default;

Y4String Y4TimeFormatter::formatTime(const Y4Time& time) const {
    // A specifier runs from % to the first of these characters, so %#d is passed whole.
    static const std::u16string_view conversions = u"@AaBbCcDdEeFGgHhIjklMmnOpRrSsTtUuVvWwXxYyZz";
    struct tm broken {};
    // The invalid time keeps its marker fields instead of being normalised into some real date.
    if (time.isValid()) {
        // mktime also fills the weekday and day of year that %a or %j read.
        time.toTimeT(broken);
    } else {
        time.toBrokenDown(broken);
    }
    // Hours 12 to 23 are pm; hours 0 to 11 are am.
    const Y4String& amPmText = time.hour() > 11 ? _pm : _am;

    const std::u16string_view fmt = _format.view();
    std::u16string out;
    size_t pos = 0;
    while (pos < fmt.size()) {
        const size_t percent = fmt.find(u'%', pos);
        if (percent == std::u16string_view::npos) {
            out.append(fmt.substr(pos));
            break;
        }
        out.append(fmt.substr(pos, percent - pos));
        // So "100%%" gives "100%".
        if (percent + 1 < fmt.size() && fmt[percent + 1] == u'%') {
            out += u'%';
            pos = percent + 2;
            continue;
        }
        const size_t end = fmt.find_first_of(conversions, percent + 1);
        if (end == std::u16string_view::npos) {
            // No conversion follows: the rest is kept as text.
            out.append(fmt.substr(percent));
            break;
        }
        pos = end + 1;
        // With empty am/pm text, %p goes to strftime like any other specifier.
        if (fmt[end] == u'p' && !amPmText.isEmpty()) {
            out.append(amPmText.view());
            continue;
        }
        const std::string spec = Y4String(std::u16string(fmt.substr(percent, end + 1 - percent))).toUtf8();
        char buffer[256];
        // strftime returns 0 when the result is empty or exceeds the 256-byte buffer, and nothing
        // is appended then.
        const size_t n = strftime(buffer, sizeof buffer, spec.c_str(), &broken);
        if (n != 0) out.append(Y4String(std::string(buffer, n)).view());
    }
    return Y4String(std::move(out));
}

void Y4TimeFormatter::writeToArchive(Y4Archive& archive) const {
    // Items 1 to 3; readFromArchive reads the same ids, while the stream forms rely on this order
    // alone.
    archive.writeObject(1, _format);
    archive.writeObject(2, _am);
    archive.writeObject(3, _pm);
}

void Y4TimeFormatter::readFromArchive(Y4Archive& archive) {
    archive.readObject(1, _format);
    archive.readObject(2, _am);
    archive.readObject(3, _pm);
}

void Y4TimeFormatter::writeToStream(Y4Stream& stream) const {
    _format.writeToStream(stream);
    _am.writeToStream(stream);
    _pm.writeToStream(stream);
}

void Y4TimeFormatter::readFromStream(Y4Stream& stream) {
    _format.readFromStream(stream);
    _am.readFromStream(stream);
    _pm.readFromStream(stream);
}

Y4String Y4TimeFormatter::toString() const {
    return Y4String::formatted(u"format=\"%@\", am=\"%@\", pm=\"%@\"", _format, _am, _pm);
}

}  // namespace Zorv

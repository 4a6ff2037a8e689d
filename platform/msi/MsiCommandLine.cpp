/*
 * Splits an installer command line into a map of property names to values in one left-to-right
 * scan, and fails the whole parse on the first malformed setting.
 */
#include "platform/msi/MsiCommandLine.h"

namespace vantu::msi {

std::optional<std::map<std::string, std::string>> parseCommandLine(const std::string& text) {
    std::map<std::string, std::string> props;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == n) break;
        const size_t nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ' ' && text[i] != '\t') ++i;
        // Fails on a name that reaches whitespace or the end before '=', or on an empty name such
        // as "=x".
        if (i == n || text[i] != '=' || i == nameStart) return std::nullopt;
        std::string name = text.substr(nameStart, i - nameStart);
        ++i;
        std::string value;
        while (i < n && text[i] != ' ' && text[i] != '\t') {
            if (text[i] != '"') {
                value += text[i++];
                continue;
            }
            // A quoted part may sit inside an unquoted value, and a doubled quote inside it adds
            // one quote: A=a"b ""c"d gives the value ab "cd.
            ++i;
            while (true) {
                if (i == n) return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
        }
        // A repeated name keeps its last value.
        props[std::move(name)] = std::move(value);
    }
    return props;
}

}  // namespace vantu::msi

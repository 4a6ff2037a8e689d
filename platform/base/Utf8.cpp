#include "platform/base/Utf8.h"

namespace vantu::base {

size_t utf8OfUnit(char16_t unit, char out[3]) {
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    char bytes[3];
    for (char16_t u : text) out.append(bytes, utf8OfUnit(u, bytes));
    return out;
}

Utf8Result utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    out.clear();
    out.reserve(bytes.size());
    return decodeUtf8(bytes, [&out](char16_t unit) { out.push_back(unit); });
}

}  // namespace vantu::base

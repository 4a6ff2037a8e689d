#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantu::base {

// The system's 8-bit text is UTF-8 with every UTF-16 unit encoded on its own: a surrogate pair becomes two
// three-byte sequences. This is the byte layout of every serialized form. Decoding also takes standard four-byte
// sequences, which become a surrogate pair.
std::string utf16ToUtf8(std::u16string_view text);

// One UTF-16 unit in that form: writes 1 to 3 bytes to out and returns how many. Allocates nothing.
size_t utf8OfUnit(char16_t unit, char out[3]);

enum class Utf8Result {
    ok,
    partial,  // the input ends inside a sequence; out holds what came before it
    error,    // a byte that cannot start or continue a sequence, an overlong form or a value past U+10FFFF
};

// Decodes bytes into out (replacing it). On error out holds the units decoded before the damage.
Utf8Result utf8ToUtf16(std::string_view bytes, std::u16string& out);

// The same decoding without allocating: each UTF-16 unit goes to put(char16_t) as it is decoded.
template <class Put>
Utf8Result decodeUtf8(std::string_view bytes, Put&& put) {
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            put(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        int more;
        uint32_t value;
        if (lead >= 0xC0 && lead < 0xE0) {
            more = 1, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2, value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            more = 3, value = lead & 0x07;
        } else {
            return Utf8Result::error;
        }
        size_t j = i + 1;
        for (int k = 0; k < more; ++k, ++j) {
            if (j >= bytes.size()) return Utf8Result::partial;
            uint8_t c = static_cast<uint8_t>(bytes[j]);
            if ((c & 0xC0) != 0x80) return Utf8Result::error;
            value = (value << 6) | (c & 0x3F);
        }
        if (value < kMinimum[more] || value > 0x10FFFF) return Utf8Result::error;
        if (value >= 0x10000) {
            value -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (value >> 10)));
            put(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            put(static_cast<char16_t>(value));
        }
        i = j;
    }
    return Utf8Result::ok;
}

}  // namespace vantu::base

/*
 * Converts between UTF-16 and UTF-8 by hand. The encoder writes one to three bytes for each UTF-16
 * unit, taking each unit on its own. The decoder checks each sequence, rejects overlong forms and
 * values past U+10FFFF, and splits values from U+10000 up into surrogate pairs.
 */
#include "Y4Foundation/Y4Utf8.h"

#include <cstdint>

namespace Zorv {

std::string y4Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // Example: U+00E9 gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

Y4Utf8Result y4Utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    // The smallest value each sequence length may carry; for example, C0 80 decodes to 0, which is
    // below 0x80, so it is an error.
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    out.clear();
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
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
            // Continuation bytes 0x80 to 0xBF and bytes from 0xF8 up cannot start a sequence.
            return Y4Utf8Result::error;
        }
        size_t j = i + 1;
        for (int k = 0; k < more; ++k, ++j) {
            // A sequence cut off by the end of the input gives partial, with out holding the units
            // decoded before it.
            if (j >= bytes.size()) return Y4Utf8Result::partial;
            uint8_t c = static_cast<uint8_t>(bytes[j]);
            if ((c & 0xC0) != 0x80) return Y4Utf8Result::error;
            value = (value << 6) | (c & 0x3F);
        }
        if (value < kMinimum[more] || value > 0x10FFFF) return Y4Utf8Result::error;
        // Example: F0 9F 98 80 decodes to 0x1F600; less 0x10000 that is 0xF600, which gives the
        // pair 0xD83D and 0xDE00.
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i = j;
    }
    return Y4Utf8Result::ok;
}

}  // namespace Zorv

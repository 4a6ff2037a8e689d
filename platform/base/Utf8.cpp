#include "platform/base/Utf8.h"

#include <algorithm>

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

namespace {

constexpr size_t kRun = 16;

// Units below 0x80 from the start of text, in whole runs: each run is tested and then narrowed as one block.
size_t asciiRuns(const char16_t* text, size_t n, char* out) {
    size_t i = 0;
    for (; i + kRun <= n; i += kRun) {
        char16_t any = 0;
        for (size_t k = 0; k < kRun; ++k) any |= text[i + k];
        if (any >= 0x80) break;
        for (size_t k = 0; k < kRun; ++k) out[i + k] = static_cast<char>(text[i + k]);
    }
    return i;
}

size_t asciiRuns(const char* bytes, size_t n, char16_t* out) {
    size_t i = 0;
    for (; i + kRun <= n; i += kRun) {
        unsigned char any = 0;
        for (size_t k = 0; k < kRun; ++k) any |= static_cast<unsigned char>(bytes[i + k]);
        if (any >= 0x80) break;
        for (size_t k = 0; k < kRun; ++k) out[i + k] = static_cast<unsigned char>(bytes[i + k]);
    }
    return i;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
    // The exact length first (a pass that vectorises), so the text is written in place and never moved.
    size_t length = text.size();
    for (char16_t u : text) length += (u >= 0x80) + (u >= 0x800);
    std::string out(length, '\0');
    char* p = out.data();
    size_t i = 0;
    while (i < text.size()) {
        const size_t ascii = asciiRuns(text.data() + i, text.size() - i, p);
        i += ascii, p += ascii;
        // Up to the next run: one unit at a time.
        for (const size_t stop = std::min(text.size(), i + kRun); i < stop; ++i) p += utf8OfUnit(text[i], p);
    }
    return out;
}

Utf8Result utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    // Every byte gives at most one unit.
    out.assign(bytes.size(), u'\0');
    char16_t* p = out.data();
    const size_t ascii = asciiRuns(bytes.data(), bytes.size(), p);
    p += ascii;
    const Utf8Result result = decodeUtf8(bytes.substr(ascii), [&p](char16_t unit) { *p++ = unit; });
    out.resize(static_cast<size_t>(p - out.data()));
    return result;
}

}  // namespace vantu::base

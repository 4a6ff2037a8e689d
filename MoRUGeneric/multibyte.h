/*
 * Each conversion measures the output with a first call given no buffer, then fills a string of
 * exactly that size with a second call.
 */
#pragma once

// UTF-16 text to the system's 8-bit form (UTF-8) and back, through the code-page conversions of the platform.

#include <climits>
#include <string>
#include <string_view>

#include "platform/win/StringApi.h"

namespace Zorv::moru {

inline std::string to_multibyte(std::u16string_view text) {
    // Empty input, or input too long for the platform's int length, gives an empty result. A
    // failed measuring call returns 0, which also gives an empty string.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

inline std::u16string from_multibyte(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    std::u16string out(static_cast<size_t>(size), u'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, out.data(), size);
    return out;
}

}  // namespace Zorv::moru

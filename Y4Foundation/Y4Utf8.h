/*
 * Gives the foundation's y4 names to the platform's UTF-8 routines. Each function only forwards
 * its arguments, and y4DecodeUtf8 passes its callback on by perfect forwarding, so the results and
 * error kinds are the platform's.
 */
#pragma once

// The foundation's names for the UTF-8 form of platform/base/Utf8.h.

#include <string>
#include <string_view>
#include <utility>

#include "platform/base/Utf8.h"

namespace Zorv {

using Y4Utf8Result = vantu::base::Utf8Result;

inline std::string y4Utf16ToUtf8(std::u16string_view text) { return vantu::base::utf16ToUtf8(text); }
inline size_t y4Utf8OfUnit(char16_t unit, char out[3]) { return vantu::base::utf8OfUnit(unit, out); }
inline Y4Utf8Result y4Utf8ToUtf16(std::string_view bytes, std::u16string& out) {
    return vantu::base::utf8ToUtf16(bytes, out);
}
template <class Put>
Y4Utf8Result y4DecodeUtf8(std::string_view bytes, Put&& put) {
    return vantu::base::decodeUtf8(bytes, std::forward<Put>(put));
}

}  // namespace Zorv

#pragma once

// The foundation's names for the system's one formatting engine (platform/base/Format.h): the Y4String flavour
// (%s %c 8-bit, %S %C UTF-16, %@ a Y4Object's toString) and the framework flavour (%s %c UTF-16, %S %C 8-bit).
// A Y4Object is known to the engine through the hook beside it in Y4Object.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "Y4Foundation/Y4Object.h"
#include "platform/base/Format.h"

namespace Zorv {

using Y4FormatFlavour = vantu::base::FormatFlavour;
using Y4FormatArg = vantu::base::FormatArg;
using Y4RuntimeFormat = vantu::base::RuntimeFormat;
using vantu::base::runtimeFormat;

template <Y4FormatFlavour F, class... A>
using Y4BasicFormatString = vantu::base::BasicFormatString<F, A...>;
template <class... A>
using Y4FormatString = vantu::base::BasicFormatString<Y4FormatFlavour::y4String, std::type_identity_t<A>...>;
using vantu::base::FrameworkFormatString;

// The engine. out is replaced by the result.
inline void y4VFormat(Y4FormatFlavour flavour, std::u16string& out, std::u16string_view fmt, const Y4FormatArg* args,
                      size_t count) {
    vantu::base::vformat(flavour, out, fmt, args, count);
}
inline void _y4_wstring_vformat(std::u16string& out, std::u16string_view fmt, const Y4FormatArg* args, size_t count) {
    vantu::base::vformat(Y4FormatFlavour::y4String, out, fmt, args, count);
}
inline void _framework_vformat(std::u16string& out, std::u16string_view fmt, const Y4FormatArg* args, size_t count) {
    vantu::base::vformat(Y4FormatFlavour::framework, out, fmt, args, count);
}

// Captured arguments, for passing a formatting call on (the counterpart of a va_list), and a view of them.
template <size_t N>
using Y4FormatArgArray = vantu::base::FormatArgArray<N>;
template <class... A>
Y4FormatArgArray<sizeof...(A)> y4MakeFormatArgs(const A&... args) {
    return vantu::base::makeFormatArgs(args...);
}
using Y4FormatArgs = vantu::base::FormatArgs;

template <class... A>
std::u16string y4Format(Y4FormatString<A...> fmt, const A&... args) {
    std::u16string out;
    auto a = y4MakeFormatArgs(args...);
    _y4_wstring_vformat(out, fmt.get(), a.data(), a.size());
    return out;
}

using vantu::base::frameworkFormat;

}  // namespace Zorv

#pragma once

// The one formatting engine of the system and its stand-in, in two flavours:
//  - Y4String: %s %c take 8-bit text, %S %C UTF-16 text, %@ an object's description (FormatObject.h); each
//    conversion's output is cut to 255 units (strings to their own length when longer).
//  - framework (dialog texts, CString, tstring_, the debug trace, translation tables): %s %c UTF-16, %S %C 8-bit,
//    no %@.
// Both take %hs/%hc as 8-bit and %ls/%ws/%lc as UTF-16, and I64/ll for 64-bit integers.
//
// Arguments are captured by type. A literal format is checked against its arguments at compile time; a format that
// comes from data goes through runtimeFormat() and is checked while formatting: a conversion without argument or with
// an argument of the wrong kind prints its own conversion text, and a '%' that starts no valid conversion prints
// as itself. Nothing is ever read that was not passed.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/FormatObject.h"

namespace vantu::base {

enum class FormatFlavour : uint8_t { y4String, framework };

// One captured argument.
struct FormatArg {
    enum class Kind : uint8_t {
        int32,
        uint32,
        int64,
        uint64,
        floating,
        narrowText,  // 8-bit text, UTF-8
        wideText,    // UTF-16 text
        object,      // an object known to FormatObject
        wideObject,  // such an object that is also UTF-16 text (Y4String, tstring_)
        pointer,
        null,
        unsupported,
    };

    Kind kind = Kind::unsupported;
    uint64_t bits = 0;  // integers, sign- or zero-extended
    double floating = 0;
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
    size_t length = 0;                                         // units of narrow or wide, up to the first NUL
    const void* object = nullptr;                              // the object as its FormatObject root
    std::u16string (*describe)(const void* object) = nullptr;  // its description, for %@
    const void* pointer = nullptr;
};

// A format text taken from data (translation tables, settings); checked while formatting.
struct RuntimeFormat {
    std::u16string_view text;
};
inline RuntimeFormat runtimeFormat(std::u16string_view text) { return {text}; }

namespace format_detail {

template <class T>
concept WideTextObject = FormatObjectType<T> && requires(const T& t) {
    { t.c_str() } -> std::convertible_to<const char16_t*>;
    { t.length() } -> std::convertible_to<size_t>;
};

template <class T>
constexpr size_t boundedLength(const T* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

template <class T>
constexpr FormatArg::Kind kindOf() {
    using K = FormatArg::Kind;
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return K::int32;
    } else if constexpr (std::is_enum_v<U>) {
        return kindOf<std::underlying_type_t<U>>();
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (sizeof(U) <= 4)
            return std::is_signed_v<U> ? K::int32 : K::uint32;
        else
            return std::is_signed_v<U> ? K::int64 : K::uint64;
    } else if constexpr (std::is_floating_point_v<U>) {
        return K::floating;
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return K::null;
    } else if constexpr (std::is_array_v<U>) {
        using E = std::remove_cv_t<std::remove_extent_t<U>>;
        if constexpr (std::is_same_v<E, char>)
            return K::narrowText;
        else if constexpr (std::is_same_v<E, char16_t>)
            return K::wideText;
        else
            return K::unsupported;
    } else if constexpr (std::is_pointer_v<U>) {
        using E = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<E, char>)
            return K::narrowText;
        else if constexpr (std::is_same_v<E, char16_t>)
            return K::wideText;
        else if constexpr (FormatObjectType<E>)
            return K::object;
        else
            return K::pointer;
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        return K::narrowText;
    } else if constexpr (std::is_same_v<U, std::u16string> || std::is_same_v<U, std::u16string_view>) {
        return K::wideText;
    } else if constexpr (WideTextObject<U>) {
        return K::wideObject;
    } else if constexpr (FormatObjectType<U>) {
        return K::object;
    } else {
        return K::unsupported;
    }
}

template <class Root>
std::u16string describeObject(const void* object) {
    return FormatObject<Root>::describe(*static_cast<const Root*>(object));
}

// The object as its root, and how to describe it.
template <class T>
void captureObject(FormatArg& a, const T& v) {
    using Root = typename FormatObject<T>::Root;
    a.object = static_cast<const Root*>(&v);
    a.describe = &describeObject<Root>;
}

template <class T>
FormatArg makeArg(const T& v) {
    using K = FormatArg::Kind;
    using U = std::remove_cv_t<T>;
    constexpr K kind = kindOf<U>();
    static_assert(kind != K::unsupported, "this argument type cannot be formatted");
    FormatArg a;
    a.kind = kind;
    if constexpr (kind == K::int32 || kind == K::int64) {
        if constexpr (std::is_enum_v<U>)
            a.bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<std::underlying_type_t<U>>(v)));
        else
            a.bits = static_cast<uint64_t>(static_cast<int64_t>(v));
    } else if constexpr (kind == K::uint32 || kind == K::uint64) {
        if constexpr (std::is_enum_v<U>)
            a.bits = static_cast<uint64_t>(static_cast<std::underlying_type_t<U>>(v));
        else
            a.bits = static_cast<uint64_t>(v);
    } else if constexpr (kind == K::floating) {
        a.floating = static_cast<double>(v);
    } else if constexpr (kind == K::narrowText) {
        if constexpr (std::is_array_v<U>) {
            a.narrow = v;
            a.length = boundedLength(v);  // NUL-terminated literal or buffer
        } else if constexpr (std::is_pointer_v<U>) {
            a.narrow = v;
            a.length = v ? boundedLength(v) : 0;
            if (!v) a.kind = K::null;
        } else {
            a.narrow = v.data();
            a.length = std::string_view(v.data(), v.size()).find('\0');
            if (a.length == std::string_view::npos) a.length = v.size();
        }
    } else if constexpr (kind == K::wideText) {
        if constexpr (std::is_array_v<U>) {
            a.wide = v;
            a.length = boundedLength(v);
        } else if constexpr (std::is_pointer_v<U>) {
            a.wide = v;
            a.length = v ? boundedLength(v) : 0;
            if (!v) a.kind = K::null;
        } else {
            a.wide = v.data();
            a.length = std::u16string_view(v.data(), v.size()).find(u'\0');
            if (a.length == std::u16string_view::npos) a.length = v.size();
        }
    } else if constexpr (kind == K::wideObject) {
        captureObject(a, v);
        a.wide = v.c_str();
        a.length = boundedLength(a.wide);
    } else if constexpr (kind == K::object) {
        if constexpr (std::is_pointer_v<U>) {
            if (v) captureObject(a, *v);
            a.pointer = v;
            if (!v) a.kind = K::null;
        } else {
            captureObject(a, v);
            a.pointer = &v;
        }
    } else if constexpr (kind == K::pointer) {
        a.pointer = v;
    }
    return a;
}

// One parsed conversion specification.
struct Spec {
    enum class Length : uint8_t { none, hh, h, l, ll, I64, I32, I, z, j, t, L, w };

    size_t begin = 0;  // the '%'
    size_t end = 0;    // one past the conversion character
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = -1;
    int precision = -1;
    Length length = Length::none;
    char16_t conversion = 0;
};

constexpr int kMaxWidth = 4096;

constexpr bool isConversion(FormatFlavour flavour, char16_t c) {
    constexpr std::u16string_view common = u"diouxXDOUeEfFgGaACcSspn";
    if (flavour == FormatFlavour::y4String && c == u'@') return true;
    return common.find(c) != std::u16string_view::npos;
}

// Parses the conversion that starts with the '%' at pos (not "%%"). False when no valid conversion follows.
constexpr bool parseSpec(FormatFlavour flavour, std::u16string_view fmt, size_t pos, Spec& spec) {
    spec = Spec{};
    spec.begin = pos;
    size_t i = pos + 1;
    for (; i < fmt.size(); ++i) {
        char16_t c = fmt[i];
        if (c == u'-')
            spec.minus = true;
        else if (c == u'+')
            spec.plus = true;
        else if (c == u' ')
            spec.space = true;
        else if (c == u'#')
            spec.hash = true;
        else if (c == u'0')
            spec.zero = true;
        else
            break;
    }
    auto number = [&](int& value) {
        value = 0;
        while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
            value = value * 10 + (fmt[i] - u'0');
            if (value > kMaxWidth) return false;
            ++i;
        }
        return true;
    };
    if (i < fmt.size() && fmt[i] >= u'1' && fmt[i] <= u'9') {
        if (!number(spec.width)) return false;
    }
    if (i < fmt.size() && fmt[i] == u'.') {
        ++i;
        if (!number(spec.precision)) return false;
    }
    auto startsWith = [&](std::u16string_view s) { return fmt.substr(i, s.size()) == s; };
    using L = Spec::Length;
    if (startsWith(u"I64")) {
        spec.length = L::I64, i += 3;
    } else if (startsWith(u"I32")) {
        spec.length = L::I32, i += 3;
    } else if (startsWith(u"ll")) {
        spec.length = L::ll, i += 2;
    } else if (startsWith(u"hh")) {
        spec.length = L::hh, i += 2;
    } else if (i < fmt.size()) {
        switch (fmt[i]) {
            case u'h':
                spec.length = L::h, ++i;
                break;
            case u'l':
                spec.length = L::l, ++i;
                break;
            case u'I':
                spec.length = L::I, ++i;
                break;
            case u'z':
                spec.length = L::z, ++i;
                break;
            case u'j':
                spec.length = L::j, ++i;
                break;
            case u't':
                spec.length = L::t, ++i;
                break;
            case u'L':
                spec.length = L::L, ++i;
                break;
            case u'w':
                spec.length = L::w, ++i;
                break;
            default:
                break;
        }
    }
    if (i >= fmt.size() || !isConversion(flavour, fmt[i])) return false;
    spec.conversion = fmt[i];
    spec.end = i + 1;
    return true;
}

// Whether an argument of this kind fits the conversion. Conversion 'n' takes no argument.
constexpr bool accepts(const Spec& spec, FormatArg::Kind kind) {
    using K = FormatArg::Kind;
    using L = Spec::Length;
    bool wide64 = spec.length == L::I64 || spec.length == L::ll || spec.length == L::I || spec.length == L::z ||
                  spec.length == L::j || spec.length == L::t;
    bool int32 = kind == K::int32 || kind == K::uint32;
    bool int64 = kind == K::int64 || kind == K::uint64;
    switch (spec.conversion) {
        case u'd':
        case u'i':
        case u'o':
        case u'u':
        case u'x':
        case u'X':
        case u'D':
        case u'O':
        case u'U':
            return int32 || (wide64 && int64);
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            return kind == K::floating;
        case u'c':
        case u'C':
            return int32;
        case u's':
        case u'S':
            return kind == K::null || kind == K::narrowText || kind == K::wideText || kind == K::wideObject;
        case u'p':
            return kind == K::pointer || kind == K::object || kind == K::null || kind == K::narrowText ||
                   kind == K::wideText;
        case u'@':
            return kind == K::object || kind == K::wideObject || kind == K::null;
        default:
            return false;
    }
}

// Whether %s/%S/%c/%C of this conversion takes UTF-16 text in the given flavour.
constexpr bool wantsWide(FormatFlavour flavour, const Spec& spec) {
    using L = Spec::Length;
    if (spec.length == L::h) return false;
    if (spec.length == L::l || spec.length == L::w) return true;
    bool lower = spec.conversion == u's' || spec.conversion == u'c';
    return flavour == FormatFlavour::framework ? lower : !lower;
}

constexpr bool textMatches(FormatFlavour flavour, const Spec& spec, FormatArg::Kind kind) {
    using K = FormatArg::Kind;
    if (spec.conversion != u's' && spec.conversion != u'S') return true;
    if (kind == K::null) return true;
    return wantsWide(flavour, spec) ? (kind == K::wideText || kind == K::wideObject) : kind == K::narrowText;
}

// Compile-time diagnostics: reaching one of these in a constant evaluation names the fault.
void error_percent_without_valid_conversion();
void error_too_few_arguments_for_format();
void error_too_many_arguments_for_format();
void error_argument_does_not_match_conversion();
void error_argument_type_cannot_be_formatted();

template <size_t N>
constexpr void check(FormatFlavour flavour, std::u16string_view fmt, const std::array<FormatArg::Kind, N>& kinds) {
    for (auto k : kinds)
        if (k == FormatArg::Kind::unsupported) error_argument_type_cannot_be_formatted();
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') continue;
        if (i + 1 < fmt.size() && fmt[i + 1] == u'%') {
            ++i;
            continue;
        }
        Spec spec;
        if (!parseSpec(flavour, fmt, i, spec)) error_percent_without_valid_conversion();
        i = spec.end - 1;
        if (spec.conversion == u'n') continue;
        if (next >= N) error_too_few_arguments_for_format();
        if (!accepts(spec, kinds[next]) || !textMatches(flavour, spec, kinds[next]))
            error_argument_does_not_match_conversion();
        ++next;
    }
    if (next != N) error_too_many_arguments_for_format();
}

}  // namespace format_detail

// A format text checked against the argument types A: a literal is checked at compile time, a runtimeFormat()
// while formatting.
template <FormatFlavour F, class... A>
class BasicFormatString {
public:
    template <class S>
    requires std::convertible_to<const S&, std::u16string_view>
    consteval BasicFormatString(const S& text) : _text(text) {
        format_detail::check<sizeof...(A)>(F, _text, {format_detail::kindOf<std::remove_cvref_t<A>>()...});
    }
    BasicFormatString(RuntimeFormat text) : _text(text.text) {}

    std::u16string_view get() const { return _text; }

private:
    std::u16string_view _text;
};

template <class... A>
using FrameworkFormatString = BasicFormatString<FormatFlavour::framework, std::type_identity_t<A>...>;

// The engine. out is replaced by the result.
void vformat(FormatFlavour flavour, std::u16string& out, std::u16string_view fmt, const FormatArg* args, size_t count);

// Captured arguments, for passing a formatting call on (the counterpart of a va_list).
template <size_t N>
using FormatArgArray = std::array<FormatArg, N>;
template <class... A>
FormatArgArray<sizeof...(A)> makeFormatArgs(const A&... args) {
    return {format_detail::makeArg(args)...};
}

// A view of captured arguments.
struct FormatArgs {
    const FormatArg* data = nullptr;
    size_t count = 0;

    FormatArgs() = default;
    template <size_t N>
    FormatArgs(const FormatArgArray<N>& a) : data(a.data()), count(N) {}
};

template <class... A>
std::u16string frameworkFormat(FrameworkFormatString<A...> fmt, const A&... args) {
    std::u16string out;
    auto a = makeFormatArgs(args...);
    vformat(FormatFlavour::framework, out, fmt.get(), a.data(), a.size());
    return out;
}

}  // namespace vantu::base

/*
 * Runs the formatting engine at run time. vformat copies plain text, parses each conversion with
 * parseSpec, pairs it with the next captured FormatArg, and renders it through appendConversion
 * only once accepts and textMatches approve the pair. Numbers are rebuilt as C printf
 * specifications and printed by snprintf under the C locale; text, characters, pointers and %@ are
 * built here. The error functions have empty bodies, and being non-constexpr, a call to one during
 * the compile-time check stops compilation.
 */
#include "platform/base/Format.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>

#include "platform/base/Utf8.h"

namespace vantu::base {

namespace format_detail {

void error_percent_without_valid_conversion() {}
void error_too_few_arguments_for_format() {}
void error_too_many_arguments_for_format() {}
void error_argument_does_not_match_conversion() {}
void error_argument_type_cannot_be_formatted() {}

}  // namespace format_detail

namespace {

using format_detail::Spec;
using K = FormatArg::Kind;

// The per-conversion cap in the y4String flavour. A text argument longer than this raises the cap
// to its own length, so a %d with width 300 is cut to 255 units while a 400-unit string stays
// whole.
constexpr size_t kConversionLimit = 255;

// Numbers are printed in the "C" locale whatever the process's locale is.
class CLocaleScope {
public:
    // uselocale changes only the calling thread's locale and returns the previous one, which the
    // destructor puts back.
    CLocaleScope() : _previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(_previous); }

private:
    static locale_t cLocale() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        return c;
    }
    locale_t _previous;
};

// Rebuilds the flags, width and precision as printf text without length or conversion; minus,
// zero, width 8 and precision 3 give "%-08.3". A width or precision of -1 means none was written.
std::string flagsWidthPrecision(const Spec& spec) {
    std::string f = "%";
    if (spec.minus) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.hash) f += '#';
    if (spec.zero) f += '0';
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += '.' + std::to_string(spec.precision);
    return f;
}

template <class... V>
std::u16string printNumber(const std::string& f, V... value) {
    CLocaleScope c;
    // The first call only measures. The buffer gets one extra byte for the NUL that snprintf
    // writes, and resize then drops it. A negative result is an encoding error and zero means
    // empty output; both return empty text.
    int n = std::snprintf(nullptr, 0, f.c_str(), value...);
    if (n <= 0) return {};
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(buf.data(), buf.size(), f.c_str(), value...);
    buf.resize(static_cast<size_t>(n));
    return std::u16string(buf.begin(), buf.end());
}

std::u16string formatInteger(const Spec& spec, const FormatArg& arg) {
    using L = Spec::Length;
    bool is64 = spec.length == L::I64 || spec.length == L::ll || spec.length == L::I || spec.length == L::z ||
                spec.length == L::j || spec.length == L::t;
    char16_t c = spec.conversion;
    char conv = static_cast<char>(c == u'D' ? 'd' : c == u'O' ? 'o' : c == u'U' ? 'u' : c);
    bool isSigned = conv == 'd' || conv == 'i';
    uint64_t bits = arg.bits;
    // makeArg sign- or zero-extended the argument to 64 bits, so masking restores the width the
    // length modifier names. An int -1 under %hu becomes 0xFFFF and prints 65535; under %x it
    // prints ffffffff.
    if (!is64) {
        bits &= 0xFFFFFFFFu;
        if (spec.length == L::h) bits &= 0xFFFF;
        if (spec.length == L::hh) bits &= 0xFF;
    }
    std::string f = flagsWidthPrecision(spec) + "ll" + conv;
    if (isSigned) {
        int64_t v;
        // Signed values are sign-extended back from the masked width: -1 under %hd masks to
        // 0xFFFF, casts to int16 -1 and prints -1.
        if (is64)
            v = static_cast<int64_t>(bits);
        else if (spec.length == L::hh)
            v = static_cast<int8_t>(bits);
        else if (spec.length == L::h)
            v = static_cast<int16_t>(bits);
        else
            v = static_cast<int32_t>(bits);
        return printNumber(f, static_cast<long long>(v));
    }
    return printNumber(f, static_cast<unsigned long long>(bits));
}

std::u16string formatFloating(const Spec& spec, double value) {
    // Every floating value is passed as a double, and the L length is left out of the rebuilt
    // spec.
    return printNumber(flagsWidthPrecision(spec) + static_cast<char>(spec.conversion), value);
}

std::u16string pad(const Spec& spec, std::u16string text) {
    // Pads with blanks only, even when the 0 flag is set: on the right with '-', on the left
    // otherwise.
    if (spec.width > 0 && text.size() < static_cast<size_t>(spec.width)) {
        size_t fill = static_cast<size_t>(spec.width) - text.size();
        if (spec.minus)
            text.append(fill, u' ');
        else
            text.insert(0, fill, u' ');
    }
    return text;
}

std::u16string narrowToWide(std::string_view bytes) {
    std::u16string out;
    if (utf8ToUtf16(bytes, out) == Utf8Result::error) out.clear();
    return out;
}

void appendConversion(FormatFlavour flavour, std::u16string& out, const Spec& spec, const FormatArg& arg) {
    bool limited = flavour == FormatFlavour::y4String;
    std::u16string piece;
    size_t limit = kConversionLimit;
    switch (spec.conversion) {
        // The description is appended directly, unpadded and never cut, because this case returns
        // before the cap is applied.
        case u'@':
            if (arg.kind == K::null)
                out += u"(null)";
            else
                out += arg.describe(arg.object);
            return;
        case u'c':
        case u'C': {
            uint32_t v = static_cast<uint32_t>(arg.bits);
            // Keeps 16 bits when this flavour and length take UTF-16, and 8 bits otherwise, so
            // 0x141 under y4String %c prints 'A'.
            char16_t ch = format_detail::wantsWide(flavour, spec) ? static_cast<char16_t>(v & 0xFFFF)
                                                                  : static_cast<char16_t>(v & 0xFF);
            piece = pad(spec, std::u16string(1, ch));
            break;
        }
        case u's':
        case u'S': {
            std::u16string text;
            if (arg.kind == K::null) {
                text = u"(null)";
            } else if (arg.kind == K::narrowText) {
                text = narrowToWide(std::string_view(arg.narrow, arg.length));
                limit = std::max(limit, arg.length);
            } else {
                text.assign(arg.wide, arg.length);
                limit = std::max(limit, arg.length);
            }
            if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
                text.resize(static_cast<size_t>(spec.precision));
            piece = pad(spec, std::move(text));
            break;
        }
        case u'p': {
            // Prints the pointer as zero-padded upper-case hex across its full width. On a 64-bit
            // build 0x1a2b gives 0000000000001A2B, and a null argument prints all zeros.
            Spec hex;
            hex.zero = true;
            hex.width = static_cast<int>(sizeof(void*) * 2);
            hex.conversion = u'X';
            hex.length = Spec::Length::I64;
            FormatArg a;
            const void* p = arg.kind == K::narrowText ? static_cast<const void*>(arg.narrow)
                            : arg.kind == K::wideText ? static_cast<const void*>(arg.wide)
                                                      : arg.pointer;
            a.bits = reinterpret_cast<uintptr_t>(p);
            piece = formatInteger(hex, a);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            piece = formatFloating(spec, arg.floating);
            break;
        default:
            piece = formatInteger(spec, arg);
            break;
    }
    if (limited && piece.size() > limit) piece.resize(limit);
    out += piece;
}

}  // namespace

void vformat(FormatFlavour flavour, std::u16string& out, std::u16string_view fmt, const FormatArg* args, size_t count) {
    // The result is built apart from out and moved in only at the end, so fmt may be a view of
    // out's own text.
    std::u16string result;
    size_t next = 0;
    size_t pos = 0;
    while (pos < fmt.size()) {
        size_t percent = fmt.find(u'%', pos);
        if (percent == std::u16string_view::npos) {
            result.append(fmt.substr(pos));
            break;
        }
        result.append(fmt.substr(pos, percent - pos));
        if (percent + 1 < fmt.size() && fmt[percent + 1] == u'%') {
            result += u'%';
            pos = percent + 2;
            continue;
        }
        Spec spec;
        if (!format_detail::parseSpec(flavour, fmt, percent, spec)) {
            // Not a conversion: the '%' stays as text and takes no argument.
            result += u'%';
            // Scanning resumes just after the '%', so "%q" prints as "%q" and a trailing '%'
            // prints as itself.
            pos = percent + 1;
            continue;
        }
        pos = spec.end;
        if (spec.conversion == u'n') continue;
        std::u16string_view specText = fmt.substr(spec.begin, spec.end - spec.begin);
        if (next >= count) {
            result.append(specText);
            continue;
        }
        // The argument is used up even when it does not match, so later conversions still pair
        // with their own arguments. Arguments beyond the last conversion are ignored.
        const FormatArg& arg = args[next++];
        if (!format_detail::accepts(spec, arg.kind) || !format_detail::textMatches(flavour, spec, arg.kind)) {
            result.append(specText);
            continue;
        }
        appendConversion(flavour, result, spec, arg);
    }
    out = std::move(result);
}

}  // namespace vantu::base

/*
 * Tests the printf-style formatters. y4Format takes typed arguments, adds %@ for Y4Object values,
 * and caps padded or numeric conversions at 255 units; frameworkFormat swaps the meaning of %s and
 * %S, treats %@ as text and applies no cap. Formats wrapped in runtimeFormat are checked against
 * the given arguments at run time: a conversion with a missing or mismatched argument is printed
 * as its own text. Expected results are written as UTF-8 and compared after converting each UTF-16
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "Y4Foundation/Y4Format.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Utf8.h"

using namespace Zorv;

namespace {

class Plain : public Y4Object {
public:
    // Has no toString override, so %@ prints nothing for it.
    ~Plain() override = default;
};

class Named : public Y4Object {
public:
    ~Named() override = default;
    Y4String toString() const override { return u"named"; }
};

struct Row {
    const char* what;
    std::u16string actual;
    std::string expected;
};

// Each row's label is added to the failure message so a failing case can be identified.
void checkRows(const std::initializer_list<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(y4Utf16ToUtf8(r.actual), r.expected) << r.what;
}

}  // namespace

TEST(Y4FormatTest, Y4StringFlavourTable) {
    Plain plain;
    Named named;
    const Y4Object* none = nullptr;
    const char16_t wideText[] = u"abc";
    std::u16string longWide(300, u'w');
    int local = 0;
    // Worked cases: %hd of 70000 keeps the low 16 bits, 70000 - 65536 = 4464; %d of 0xFFFFFFFF
    // reads as -1; %u of -1 gives 4294967295; %ld stays 32 bits; damaged UTF-8 text prints as
    // nothing.
    checkRows({
        {"percent after a number", y4Format(u"%d%%", 5), "5%"},
        {"percent alone", y4Format(u"%%"), "%"},
        {"no conversion", y4Format(u"plain text"), "plain text"},
        {"null object", y4Format(u"%@", none), "(null)"},
        {"nullptr object", y4Format(u"%@", nullptr), "(null)"},
        {"string object", y4Format(u"[%@]", Y4String(u"abc")), "[abc]"},
        {"object pointer", y4Format(u"%@", &named), "named"},
        {"object without toString", y4Format(u"<%@>", plain), "<>"},
        {"8-bit and UTF-16 text", y4Format(u"%s|%S", "abc", wideText), "abc|abc"},
        {"8-bit and UTF-16 characters", y4Format(u"%c%C", 'A', u'B'), "AB"},
        {"ll", y4Format(u"%lld", 1LL << 40), "1099511627776"},
        {"I64", y4Format(u"%I64d", int64_t{1} << 40), "1099511627776"},
        {"I64u", y4Format(u"%I64u", ~uint64_t{0}), "18446744073709551615"},
        {"l is 32 bits", y4Format(u"%ld %d", 1, 2), "1 2"},
        {"widths", y4Format(u"%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42"},
        {"bases", y4Format(u"%x %X %#x %o %u", 255, 255, 255, 8, -1), "ff FF 0xff 10 4294967295"},
        {"negative", y4Format(u"%i", -7), "-7"},
        {"unsigned 32 as signed", y4Format(u"%d", 0xFFFFFFFFu), "-1"},
        {"short", y4Format(u"%hd", 70000), "4464"},
        {"fixed", y4Format(u"%.2f", 3.14159), "3.14"},
        {"exponent", y4Format(u"%e", 1.5), "1.500000e+00"},
        {"general", y4Format(u"%g %G", 0.0001, 1e20), "0.0001 1E+20"},
        {"text precision and width", y4Format(u"[%5.3s]", "abcdef"), "[  abc]"},
        {"left text", y4Format(u"[%-4S]", u"ab"), "[ab  ]"},
        {"8-bit forced", y4Format(u"%hs", "n"), "n"},
        {"UTF-16 forced", y4Format(u"%ls %ws", u"a", u"b"), "a b"},
        {"std strings", y4Format(u"%s %S", std::string("x"), std::u16string(u"y")), "x y"},
        {"Y4String as text", y4Format(u"%S", Y4String(u"z")), "z"},
        {"null text", y4Format(u"%s %S", static_cast<const char*>(nullptr), nullptr), "(null) (null)"},
        {"UTF-8 text", y4Format(u"%s", "\xc3\xa9\xe2\x82\xac"), "\xc3\xa9\xe2\x82\xac"},
        {"damaged UTF-8 text",
         y4Format(u"<%s>",
                  "a\xff"
                  "b"),
         "<>"},
        {"pointer", y4Format(u"%p", reinterpret_cast<const void*>(0x1234)), "0000000000001234"},
        {"n prints nothing", y4Format(u"a%nb"), "ab"},
        {"enum", y4Format(u"%d", Y4FormatArg::Kind::int64), "2"},
        {"bool", y4Format(u"%d", true), "1"},
        {"Latin-1 character", y4Format(u"%c", static_cast<char>(0xE9)), "\xc3\xa9"},
    });
    // A pointer always takes 16 hex digits, as in the 0x1234 row.
    EXPECT_EQ(y4Format(u"%p", &local).size(), 16u);
    // The 255-unit cap applies to padded or numeric conversions only, not to a text argument
    // printed whole.
    EXPECT_EQ(y4Format(u"%S", longWide), longWide) << "long text argument is kept whole";
    EXPECT_EQ(y4Format(u"%-300s", "ab").size(), 255u) << "padded output is cut to 255 units";
    std::u16string huge = y4Format(u"%f", 1e300);
    EXPECT_EQ(huge.size(), 255u);
    // %f of 1e300 gives a digit string longer than 255 units, so only its first 255 units remain.
    EXPECT_EQ(huge.substr(0, 4), u"1000");
}

TEST(Y4FormatTest, FrameworkFlavourTable) {
    checkRows({
        {"UTF-16 and 8-bit text", frameworkFormat(u"%s %S", u"wide", "narrow"), "wide narrow"},
        {"characters", frameworkFormat(u"%c%C", u'x', 'y'), "xy"},
        {"I64", frameworkFormat(u"%I64d", int64_t{-5}), "-5"},
        {"forced widths", frameworkFormat(u"%hs %ls", "n", u"w"), "n w"},
        {"no cut", frameworkFormat(u"%0300d", 1).substr(295), "00001"},
        {"@ is text", frameworkFormat(runtimeFormat(u"a%@b")), "a%@b"},
    });
}

TEST(Y4FormatTest, RuntimeFormatsNeverReadMissingArguments) {
    auto run = [](std::u16string_view fmt, auto... args) {
        return y4Utf16ToUtf8(y4Format(runtimeFormat(fmt), args...));
    };
    // With no argument at all the conversion stays as literal text.
    EXPECT_EQ(run(u"%d items"), "%d items");
    EXPECT_EQ(run(u"%d %d", 1), "1 %d");
    EXPECT_EQ(run(u"%s", 5), "%s") << "wrong kind prints the conversion text";
    EXPECT_EQ(run(u"%d", int64_t{1} << 40), "%d") << "a 64-bit value needs I64";
    EXPECT_EQ(run(u"%S", "narrow"), "%S");
    EXPECT_EQ(run(u"100%"), "100%") << "lone percent at the end";
    EXPECT_EQ(run(u"%5"), "%5");
    EXPECT_EQ(run(u"%5 items %d", 3), "%5 items 3") << "no conversion character: the percent is text";
    EXPECT_EQ(run(u"%*d", 3), "%*d");
    // A width this large is rejected and the conversion printed as text.
    EXPECT_EQ(run(u"%99999d", 3), "%99999d") << "absurd width";
    EXPECT_EQ(run(u"%d", 1, 2), "1") << "extra arguments are ignored";
    EXPECT_EQ(run(u"%s and %d", "a", 2), "a and 2");
}

TEST(Y4FormatTest, Y4StringMembersFormat) {
    Y4String s;
    s.format(u"%d-%S", 7, u"x");
    EXPECT_EQ(s, u"7-x");
    s.appendFormat(u"+%s", "y");
    EXPECT_EQ(s, u"7-x+y");
    // vformat takes prepared arguments; with only one supplied, the second %d stays as text.
    s.vformat(u"%d|%d", y4MakeFormatArgs(1));
    EXPECT_EQ(s, u"1|%d");
    EXPECT_EQ(Y4String::formatted(u"%@", Y4String(u"q")), u"q");
}

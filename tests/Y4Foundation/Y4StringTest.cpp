/*
 * Exercises Y4String, the UTF-16 text type, through its constructors, operators, UTF-8
 * conversions, range-checked access, searching, number parsing, replacing, hashing and cloning. It
 * also covers the free UTF-8 helpers, Y4StringTokenizer and lastPathComponent. Each test builds
 * its own values, so none depends on another's state. The UTF-8 tests check both directions: from
 * units to bytes through toUtf8, and from bytes back through each byte-taking constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4StringTokenizer.h"
#include "Y4Foundation/Y4Utf8.h"

using namespace Zorv;

TEST(Y4StringTest, ConstructionAndConcatenation) {
    Y4String a(u"ab");
    EXPECT_EQ(a.length(), 2);
    EXPECT_TRUE(Y4String().isEmpty());
    // A null char16_t pointer is accepted and gives the empty string rather than being read.
    EXPECT_TRUE(Y4String(static_cast<const char16_t*>(nullptr)).isEmpty());
    // The count comes first and the unit second: three copies of 'x'.
    EXPECT_EQ(Y4String(3, u'x'), u"xxx");
    EXPECT_EQ(a + Y4String(u"c"), u"abc");
    // Concatenation also works with a char16_t literal or a single unit on either side, not only
    // between two Y4String values.
    EXPECT_EQ(u"<" + a, u"<ab");
    EXPECT_EQ(a + u">", u"ab>");
    EXPECT_EQ(u'[' + a + u']', u"[ab]");
    Y4String copy = a;
    // at() hands back a writable reference, so this changes copy in place; a shared buffer would
    // show the change in a too.
    copy.at(0) = u'X';
    EXPECT_EQ(a, u"ab") << "copies are deep";
    EXPECT_FALSE(a == Y4String(u"abc"));
}

TEST(Y4StringTest, Utf8RoundTripsIncludingSurrogatePairs) {
    // Covers the empty text, ASCII, two- and three-byte units, a character outside the basic plane
    // stored as a surrogate pair, and the highest single unit.
    const std::u16string texts[] = {u"", u"plain", u"\u00e9t\u00e9", u"\u20ac\u4e2d", u"\U0001F600 face", u"\xffff"};
    for (const auto& t : texts) {
        Y4String s(t);
        std::string utf8 = s.toUtf8();
        EXPECT_EQ(Y4String(utf8), s);
        EXPECT_EQ(Y4String(utf8.c_str()), s);
        // The serialized form must also read back to the same units through the std::string
        // constructor.
        EXPECT_EQ(Y4String(s.toSerializedUtf8()).str(), t);
    }
    // Each unit alone: a surrogate pair is two three-byte sequences.
    EXPECT_EQ(Y4String(u"\U0001F600").toUtf8(), "\xed\xa0\xbd\xed\xb8\x80");
    // The standard four-byte form reads as the same pair.
    EXPECT_EQ(Y4String("\xf0\x9f\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Y4String(u"\u00e9").toUtf8(), "\xc3\xa9");
}

// The conversions take ASCII in runs of units: a unit of any width at any place of a run, or just after one, keeps
// its form, and damage inside or after a run keeps exactly the units before it.
TEST(Y4StringTest, Utf8ConversionsKeepEveryUnitAroundAsciiRuns) {
    // Each row pairs one UTF-16 unit with the bytes it must become, from the largest one-byte unit
    // up to the largest unit, plus a lone leading surrogate encoded on its own.
    const struct {
        char16_t unit;
        const char* utf8;
    } units[] = {{u'\x7f', "\x7f"},          {u'\x80', "\xc2\x80"},       {u'\x7ff', "\xdf\xbf"},
                 {u'\x800', "\xe0\xa0\x80"}, {u'\xd83d', "\xed\xa0\xbd"}, {u'\xffff', "\xef\xbf\xbf"}};
    for (const auto& u : units) {
        // The lengths sit on both sides of 16 and 32 and include one long text, so the probed unit
        // falls at every place of short and long runs.
        for (size_t length : {1u, 15u, 16u, 17u, 33u, 70u}) {
            for (size_t at = 0; at < length; ++at) {
                std::u16string text(length, u'a');
                text[at] = u.unit;
                // The last unit is forced to 'z' unless the probe is there, so every text ends in
                // ASCII after the probe; for length 3 and at 0 the text is the unit, 'a', 'z'.
                text[length - 1] = at == length - 1 ? u.unit : u'z';
                std::string expected;
                // The expected bytes follow the text unit by unit: the probed unit as its table
                // bytes, every other unit as its single ASCII byte.
                for (char16_t c : text) expected += c == u.unit ? std::string(u.utf8) : std::string(1, char(c));
                ASSERT_EQ(y4Utf16ToUtf8(text), expected) << at << " of " << length;
                std::u16string back;
                ASSERT_EQ(y4Utf8ToUtf16(expected, back), Y4Utf8Result::ok);
                ASSERT_EQ(back, text) << at << " of " << length;

                // The bad byte follows at copies of 'b', so for at 2 the input is "bb", the byte,
                // then length copies of 'c', and the output must be exactly "bb".
                std::string damaged = std::string(at, 'b') + "\xff" + std::string(length, 'c');
                ASSERT_EQ(y4Utf8ToUtf16(damaged, back), Y4Utf8Result::error);
                ASSERT_EQ(back, std::u16string(at, u'b'));
            }
        }
    }
    // out starts non-empty to show that an empty input clears the target instead of leaving old
    // units behind.
    std::u16string out(u"old");
    EXPECT_EQ(y4Utf8ToUtf16("", out), Y4Utf8Result::ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(y4Utf16ToUtf8(u""), "");
}

TEST(Y4StringTest, DamagedUtf8GivesEmptyText) {
    // The first text is two adjacent literals so the hexadecimal escape ends after ff; as one
    // literal, the following c and d would be read as more hex digits.
    const std::string damaged[] = {
        "ab\xff"
        "cd",                // a byte that starts nothing
        "ab\x80",            // a lone continuation byte
        "a\xc3(b",           // a sequence broken by an ASCII byte
        "\xc0\xaf",          // an overlong '/'
        "\xf4\x90\x80\x80",  // past U+10FFFF
    };
    // All three byte-taking paths must reject the text, and assign must also drop what the string
    // held before.
    for (const auto& d : damaged) {
        EXPECT_TRUE(Y4String(d).isEmpty()) << d;
        EXPECT_TRUE(Y4String(d.c_str()).isEmpty()) << d;
        Y4String s(u"old");
        s.assign(d, conversionLocale());
        EXPECT_TRUE(s.isEmpty());
    }
    // An incomplete last sequence keeps what came before it, and nothing past the end is read.
    std::string cut = "ab\xe2\x82";
    // Unlike the damaged texts above, a cut-off final sequence is not an error: the units before
    // it survive, through both the C-string and the std::string paths.
    EXPECT_EQ(Y4String(cut.c_str(), conversionLocale()), u"ab");
    EXPECT_EQ(Y4String(cut), u"ab");
    std::u16string out;
    // The view holds only two of the three bytes, so the result is partial rather than ok, showing
    // the conversion stops at the view's end.
    EXPECT_EQ(y4Utf8ToUtf16(std::string_view("\xe2\x82\xac", 2), out), Y4Utf8Result::partial);
    // Embedded NULs end the text.
    EXPECT_EQ(Y4String(std::string("a\0b", 3)), u"a");
}

TEST(Y4StringTest, AtAndSubstringRanges) {
    Y4String abc(u"abc");
    EXPECT_EQ(abc.at(2), u'c');
    try {
        abc.at(3);
        FAIL();
    } catch (const Y4RangeException& e) {
        EXPECT_EQ(e.where(), u"Y4String::at()");
        EXPECT_EQ(e.range().lower, 0);
        EXPECT_EQ(e.range().upper, 2);
        EXPECT_EQ(e.range().value, 3);
    }
    // The second argument is a count, and -1 takes the rest of the text.
    EXPECT_EQ(abc.substring(0, -1), u"abc");
    EXPECT_EQ(abc.substring(1, 2), u"bc");
    EXPECT_EQ(abc.substring(1), u"bc");
    // A start equal to the length throws even for a zero count, so an empty string has no valid
    // start at all.
    EXPECT_THROW(abc.substring(3, 0), Y4RangeException);
    EXPECT_THROW(Y4String().substring(0, 0), Y4RangeException);
    try {
        abc.substring(1, 3);
        FAIL();
    } catch (const Y4RangeException& e) {
        EXPECT_EQ(e.where(), u"Y4String::substring()");
        // The reported value is start plus count, 1 + 3 = 4, while the last index is 2.
        EXPECT_EQ(e.range().value, 4);
    }
}

TEST(Y4StringTest, FindFamily) {
    Y4String s(u"a.b.c");
    EXPECT_EQ(s.find(u".", 0), 1);
    EXPECT_EQ(s.find(u".", 2), 3);
    EXPECT_EQ(s.find(u"x", 0), -1);
    // A start past the end gives -1 instead of a range error.
    EXPECT_EQ(s.find(u".", 99), -1);
    // findFirstOf looks for any of the given units, here 'b' at 2 before 'c' at 4.
    EXPECT_EQ(s.findFirstOf(u"cb", 0), 2);
    EXPECT_EQ(s.findLastOf(u".", -1), 3);
    // The search runs backward from the start: from 2 the last '.' at or before it is at 1, and a
    // start past the end acts as the end, giving 3.
    EXPECT_EQ(s.findLastOf(u".", 2), 1);
    EXPECT_EQ(s.findLastOf(u".", 99), 3);
    EXPECT_EQ(s.reverseFind(u".", -1), 3);
    EXPECT_EQ(s.reverseFind(u".", 2), 1);
    EXPECT_EQ(s.reverseFind(u"z", -1), -1);
}

TEST(Y4StringTest, ComparisonsAndNumbers) {
    EXPECT_TRUE(Y4String(u"Setup").equalsIgnoreCase(u"SETUP"));
    EXPECT_TRUE(Y4String(u"\u00e9t\u00e9").equalsIgnoreCase(u"\u00c9T\u00c9"));
    EXPECT_FALSE(Y4String(u"Set").equalsIgnoreCase(u"Setup"));
    EXPECT_EQ(Y4String(u"-42").toInt32(), -42);
    EXPECT_EQ(Y4String(u"+7").toInt32(), 7);
    EXPECT_EQ(Y4String(u"2147483647").toInt32(), 2147483647);
    EXPECT_EQ(Y4String(u"-2147483648").toInt32(), INT32_MIN);
    // Surrounding spaces, trailing junk, empty text, a bare sign, a value far out of range and one
    // just over INT32_MAX; each must throw Y4BadCastException with code 0.
    for (const char16_t* bad : {u" 42", u"42 ", u"4x", u"", u"-", u"99999999999", u"2147483648"}) {
        try {
            Y4String(bad).toInt32();
            ADD_FAILURE() << "no exception";
        } catch (const Y4BadCastException& e) {
            EXPECT_EQ(e.where(), u"Y4String::toInt32()");
            EXPECT_EQ(e.code(), 0);
        }
    }
}

TEST(Y4StringTest, ReplaceAndTrim) {
    // Inserted text is not searched again, so "a" becoming "aa" ends after one pass; with false
    // only the first match changes.
    EXPECT_EQ(Y4String(u"aXa").replace(u"a", u"aa", true), u"aaXaa");
    EXPECT_EQ(Y4String(u"aXa").replace(u"a", u"b", false), u"bXa");
    // An empty pattern leaves the text as it is.
    EXPECT_EQ(Y4String(u"abc").replace(u"", u"z", true), u"abc");
    // trimRight drops spaces, tabs, carriage returns and line feeds, and a text made only of those
    // becomes empty.
    EXPECT_EQ(Y4String(u"ab \t\r\n").trimRight(), u"ab");
    EXPECT_EQ(Y4String(u"  ").trimRight(), u"");
}

TEST(Y4StringTest, HashFollowsTheFormula) {
    EXPECT_EQ(Y4String().hash(), 0u);
    EXPECT_EQ(Y4String(u"ab").hash(), Y4String(u"ab").hash());
    // h = 0 ^ (0x61 + 0x9e3779b9) = 0x9e377a1a; then h ^= 0x62 + 0x9e3779b9 + (h << 6) + (h >> 2).
    uint32_t h = 0x61u + 0x9e3779b9u;
    h ^= 0x62u + 0x9e3779b9u + (h << 6) + (h >> 2);
    EXPECT_EQ(Y4String(u"ab").hash(), h);
    // A one-unit string stops after the first step, the value traced in the comment above.
    EXPECT_EQ(Y4String(u"a").hash(), 0x9e377a1au);
}

TEST(Y4StringTest, SlotsCloneAndToString) {
    Y4String s(u"text");
    // clone() returns a new heap object owned by the caller, which is why it is deleted here.
    Y4Object* c = s.clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*static_cast<Y4String*>(c), s);
    delete c;
    EXPECT_EQ(s.toString(), s);
}

// The tokenizer keeps a reference to its text: only a text that outlives it is accepted.
static_assert(std::is_constructible_v<Y4StringTokenizer, const Y4String&, const Y4String&>);
// A temporary Y4String would be gone before the tokenizer reads it, so that form must not compile.
static_assert(!std::is_constructible_v<Y4StringTokenizer, Y4String, const Y4String&>);
// Raw char16_t pointers would need temporaries too, so they are refused as well.
static_assert(!std::is_constructible_v<Y4StringTokenizer, const char16_t*, const char16_t*>);

TEST(Y4StringTest, Tokenizer) {
    Y4String text(u"a,,b;c");
    // Each unit of the second argument is a separator on its own.
    Y4StringTokenizer t(text, u",;");
    Y4String token;
    std::u16string seen;
    while (t.nextToken(token)) seen += token.str() + u"|";
    // Runs of separators yield no empty tokens: "a,,b;c" gives a, b and c.
    EXPECT_EQ(seen, u"a|b|c|");
    // Past the last token, nextToken keeps returning false.
    EXPECT_FALSE(t.nextToken(token));
    Y4String empty;
    Y4StringTokenizer e(empty, u",");
    EXPECT_FALSE(e.nextToken(token));
    Y4String onlySeparators(u",,;");
    Y4StringTokenizer o(onlySeparators, u",;");
    EXPECT_FALSE(o.nextToken(token));
}

TEST(Y4StringTest, LastPathComponent) {
    // The rows cover both separator kinds, a trailing separator, a lone separator kept as it is, a
    // name with no separator and the empty path.
    struct {
        const char16_t* path;
        const char16_t* last;
    } rows[] = {
        {u"C:\\dir\\file.cpp", u"file.cpp"},
        {u"C:\\dir\\", u"dir"},
        {u"\\", u"\\"},
        {u"abc", u"abc"},
        {u"a\\", u"a"},
        {u"a/b/c", u"c"},
        {u"/x/", u"x"},
        {u"", u""},
    };
    for (const auto& r : rows) EXPECT_EQ(lastPathComponent(r.path), r.last);
}

/*
 * Checks the string conversion calls: CP_UTF8 and CP_ACP both convert as UTF-8 in each direction,
 * malformed input becomes U+FFFD, a length of -1 counts the terminator, and bad buffers, code
 * pages, arguments or flags return 0 and set a particular last error. The helpers narrow and wide
 * use the two-call pattern: a size query with no output buffer, then a fill of exactly that size.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/ErrorApi.h"
#include "platform/win/StringApi.h"

namespace {

// The length is passed explicitly, so no terminator is counted or written; this lets the "a\0b"
// case carry its embedded NUL through as three units or bytes.
std::string narrow(UINT codePage, std::u16string_view text) {
    int size =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    // The fill call must report the same count the size query gave, or the buffer would be left
    // short or padded with zeros.
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                                  nullptr),
              size);
    return out;
}

std::u16string wide(UINT codePage, std::string_view bytes) {
    int size = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size), size);
    return out;
}

TEST(StringApiTest, BothCodePagesAreUtf8AndBadUnitsBecomeReplacementCharacters) {
    struct Case {
        std::u16string text;
        std::string bytes;
    } both[] = {
        {u"plain", "plain"},
        {u"Gr\u00FC\u00DFe \u20AC",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (UINT codePage : {CP_UTF8, CP_ACP}) {
        for (const auto& c : both) {
            EXPECT_EQ(narrow(codePage, c.text), c.bytes);
            EXPECT_EQ(wide(codePage, c.bytes), c.text);
        }
    }
    // An unpaired surrogate, and bytes that are no UTF-8, come out as U+FFFD.
    EXPECT_EQ(narrow(CP_UTF8, u"x\xD800y"), "x\xEF\xBF\xBDy");
    // A lone 0xFF byte is never valid UTF-8, and the final 0xC3 is a lead byte with no
    // continuation; each becomes one U+FFFD.
    EXPECT_EQ(wide(CP_UTF8, "x\xFFy\xC3"), u"x\uFFFDy\uFFFD");
}

TEST(StringApiTest, TerminatedTextSizesAndFailures) {
    char bytes[8];
    // With -1 the terminator is counted: the ü takes two bytes plus one NUL, so the result is 3.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00FC", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00FC", -1, bytes, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(bytes), "\xC3\xBC");
    WCHAR units[4];
    // The string "ab" plus its NUL is 3 units; std::u16string(units) then stops at that NUL.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, units, 4), 3);
    EXPECT_EQ(std::u16string(units), u"ab");

    struct Failure {
        int result;
        DWORD error;
    };
    // GetLastError is read inside the lambda, right after the call that forms its argument, before
    // the next case's call can overwrite it.
    auto failure = [](int result) { return Failure{result, GetLastError()}; };
    const Failure cases[] = {
        failure(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, 2, nullptr, nullptr)),
        failure(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, units, 3)),
        failure(WideCharToMultiByte(1252, 0, u"abc", 3, bytes, 8, nullptr, nullptr)),
        failure(MultiByteToWideChar(437, 0, "abc", 3, units, 4)),
        failure(WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, bytes, 8, nullptr, nullptr)),
        failure(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, units, 4)),
        failure(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, bytes, 8, "?", nullptr)),
        failure(WideCharToMultiByte(CP_UTF8, 0x400, u"abc", 3, bytes, 8, nullptr, nullptr)),
        failure(MultiByteToWideChar(CP_UTF8, 8, "abc", 3, units, 4)),
    };
    // The expected errors match the cases by index. A 2-byte buffer is too small for three
    // characters, and 3 units are too small for "abc" plus its NUL. Code pages 1252 and 437, a
    // zero length, a null input and a default character with UTF-8 are invalid parameters. The
    // last two cases use flag values these calls reject.
    const DWORD expected[] = {ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
                              ERROR_INVALID_PARAMETER,   ERROR_INVALID_PARAMETER,   ERROR_INVALID_PARAMETER,
                              ERROR_INVALID_PARAMETER,   ERROR_INVALID_FLAGS,       ERROR_INVALID_FLAGS};
    // Every case must return 0; the index printed with a failure names which case it was.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result, 0) << i;
        EXPECT_EQ(cases[i].error, expected[i]) << i;
    }
}

}  // namespace

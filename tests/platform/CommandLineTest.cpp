/*
 * Checks the command-line helpers against expected results. splitArguments breaks a UTF-16 line
 * into arguments under quote and backslash rules, and quoteArgument must produce text that
 * splitArguments reads back as the same argument. imageCandidates and withExeExtension derive the
 * executable paths that a line could name.
 */
#include <gtest/gtest.h>

#include "platform/proc/CommandLine.h"

using namespace vantu::proc;

namespace {

struct SplitCase {
    std::u16string line;
    std::vector<std::u16string> args;
};

// Each row pairs a line with its expected arguments. An empty line yields no arguments at all,
// while a quoted empty pair, as in the last row, still yields one empty argument.
TEST(CommandLineTest, SplitsLikeTheCRuntime) {
    const SplitCase cases[] = {
        {u"", {}},
        {u"net stop Y4Service /y", {u"net", u"stop", u"Y4Service", u"/y"}},
        {u"\"C:\\Program Files\\a.exe\" -x", {u"C:\\Program Files\\a.exe", u"-x"}},
        {u"C:\\a\\b.exe \"x y\" z", {u"C:\\a\\b.exe", u"x y", u"z"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},        // 3 backslashes + quote: one backslash, literal quote
        {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},      // 2 backslashes + quote: one backslash, quote opens
        {u"p a\\b\\c", {u"p", u"a\\b\\c"}},          // backslashes without a quote stay
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}},          // "" inside quotes is one quote
        {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},  // program name keeps its backslash
        {u"netsh.exe firewall add allowedprogram \"C:\\P Q\\D4Uzidiv.exe\" \"D4Uzidiv\" ENABLE",
         {u"netsh.exe", u"firewall", u"add", u"allowedprogram", u"C:\\P Q\\D4Uzidiv.exe", u"D4Uzidiv", u"ENABLE"}},
        {u"x \"\"", {u"x", u""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitArguments(c.line), c.args);
}

TEST(CommandLineTest, QuotedArgumentsRoundTrip) {
    // The values are those whose quoting depends on backslashes next to a quote or at the end,
    // plus the empty string, which must still come back as exactly one argument.
    for (std::u16string a : {u"plain", u"two words", u"", u"C:\\dir\\", u"a\"b", u"x\\\"y", u"end\\\\"}) {
        auto args = splitArguments(u"p " + quoteArgument(a));
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], a);
    }
}

TEST(CommandLineTest, ImageCandidatesOfUnquotedPathsWithBlanks) {
    // An unquoted line with blanks yields one candidate per blank-ended prefix, shortest first,
    // ending with the whole line. A quoted first token yields only its contents.
    EXPECT_EQ(imageCandidates(u"C:\\Program Files\\Sub Dir\\prog name -x"),
              (std::vector<std::u16string>{
                  u"C:\\Program", u"C:\\Program Files\\Sub", u"C:\\Program Files\\Sub Dir\\prog",
                  u"C:\\Program Files\\Sub Dir\\prog name", u"C:\\Program Files\\Sub Dir\\prog name -x"}));
    EXPECT_EQ(imageCandidates(u"\"C:\\Program Files\\a.exe\" -x"),
              (std::vector<std::u16string>{u"C:\\Program Files\\a.exe"}));
    // The extension is added only when the last path component has none; the dot in the folder
    // name x.y does not count, and an existing .exe or .msi is left as it is.
    EXPECT_EQ(withExeExtension(u"C:\\x.y\\net"), u"C:\\x.y\\net.exe");
    EXPECT_EQ(withExeExtension(u"CACLS.exe"), u"CACLS.exe");
    EXPECT_EQ(withExeExtension(u"setup.msi"), u"setup.msi");
}

}  // namespace

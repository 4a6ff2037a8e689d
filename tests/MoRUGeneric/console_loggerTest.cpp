/*
 * Checks what console_logger writes to standard output. written() opens a ScopedTerminal that
 * decides whether standard output counts as a terminal, builds a logger inside it, captures stdout
 * around one write and returns the captured bytes. The tests pin the escape sequence each level
 * gets and show that nothing is written without a terminal. They also check that the current
 * background is kept and the console attributes read back unchanged, that text comes out as UTF-8,
 * and that assertion_report reaches a replaced writer only while assertions are switched on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MoRUGeneric/console_logger.h"
#include "platform/win/Console.h"

namespace Zorv::moru {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Output of one message of a logger built while standard output does (or does not) count as a terminal.
std::string written(bool terminal, int level, const char16_t* text) {
    // The scope is opened before the logger is constructed, so the logger is created under the
    // chosen terminal setting.
    vantu::console::ScopedTerminal scope(terminal);
    console_logger logger;
    CaptureStdout();
    // The text goes in as an argument to a %s format rather than as the format itself, so it is
    // never read as a format.
    logger.write(level, u"%s", y4MakeFormatArgs(text));
    return GetCapturedStdout();
}

TEST(console_loggerTest, LevelsAndColours) {
    struct Row {
        int level;
        const char* expected;
    };
    // Levels 0 and 2 share red, and 6 and 7 share the plain reset, so the table probes both ends
    // of those bands; -1 and 8 produce no output at all.
    const Row rows[] = {
        {-1, ""},
        {0, "\033[0;91mtext\033[0m"},  // bright red
        {2, "\033[0;91mtext\033[0m"},
        {3, "\033[0;95mtext\033[0m"},  // bright magenta
        {4, "\033[0;93mtext\033[0m"},  // bright yellow
        {5, "\033[0;92mtext\033[0m"},  // bright green
        {6, "\033[0mtext\033[0m"},     // grey, the console's own colour
        {7, "\033[0mtext\033[0m"},
        {8, ""},  // above the threshold
    };
    // Every row shares this one expectation, so the streamed level names the row that failed.
    for (const Row& r : rows) EXPECT_EQ(written(true, r.level, u"text"), r.expected) << "level " << r.level;
}

TEST(console_loggerTest, NothingWithoutAConsole) {
    // Without a terminal even level 0, which prints in the table above, writes nothing.
    EXPECT_EQ(written(false, 0, u"text"), "");
    vantu::console::ScopedTerminal scope(false);
    EXPECT_FALSE(console_logger().console_present());
}

TEST(console_loggerTest, KeepsTheBackgroundAndRestoresTheAttributes) {
    vantu::console::ScopedTerminal scope(true);
    console_logger logger;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CaptureStdout();
    ASSERT_TRUE(SetConsoleTextAttribute(out, 0x17));  // grey on blue
    logger.write(0, u"%s %d", y4MakeFormatArgs(u"bad", 5));
    std::string text = GetCapturedStdout();
    // Capture starts before the attribute change. The expected text is the sequence for the
    // starting attributes, then the message in red on the same blue background, then the starting
    // attributes again.
    EXPECT_EQ(text, "\033[0;37;44m\033[0;91;44mbad 5\033[0;37;44m");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &info));
    // After the write the console attributes read back as the value set before it.
    EXPECT_EQ(info.wAttributes, 0x17);
    // The reset to attribute 7 runs inside a capture that is thrown away, keeping its output off
    // standard output.
    CaptureStdout();
    SetConsoleTextAttribute(out, 7);
    GetCapturedStdout();
}

TEST(console_loggerTest, WritesUtf8) {
    EXPECT_EQ(written(true, 6, u"Gr\u00fc\u00dfe \u65e5"),
              "\033[0mGr\xc3\xbc\xc3\x9f"
              "e \xe6\x97\xa5\033[0m");
}

// Filled by capture(): each entry is the level and the fully formatted text of one write.
std::vector<std::pair<int, std::u16string>> captured;

// Replaces the logger's writer: it formats the arguments with the framework formatter and records
// the result instead of printing it.
void capture(int level, std::u16string_view format, Y4FormatArgs args) {
    std::u16string text;
    _framework_vformat(text, format, args.data, args.count);
    captured.emplace_back(level, text);
}

TEST(console_loggerTest, AssertionReportsOnlyWhileTheSwitchIsOn) {
    console_logger& logger = console_logger::instance();
    // The shared instance starts with assertions off, and the first report below relies on that to
    // be dropped.
    EXPECT_FALSE(logger.assertions());
    // The old writer is kept so the shared instance can be put back as it was.
    auto previous = logger.writer();
    logger.set_writer(&capture);
    captured.clear();

    assertion_report(3, "src/file.cpp", 84, "is_valid()");
    EXPECT_TRUE(captured.empty());

    logger.set_assertions(true);
    assertion_report(3, "src/file.cpp", 84, "is_valid()");
    // Both switches are restored before the ASSERT_EQ, because a failing ASSERT returns from the
    // test and would leave the singleton changed.
    logger.set_assertions(false);
    logger.set_writer(previous);

    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].first, 3);
    // The report has the form file(line): assertion 'expression' failed. followed by a newline,
    // and is sent at the level passed in.
    EXPECT_EQ(captured[0].second, u"src/file.cpp(84): assertion 'is_valid()' failed.\n");
}

}  // namespace
}  // namespace Zorv::moru

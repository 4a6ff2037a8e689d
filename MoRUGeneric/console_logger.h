#pragma once

#include <mutex>
#include <string_view>

#include "Y4Foundation/Y4Format.h"
#include "platform/base/WinTypes.h"

namespace Zorv::moru {

// Levelled, coloured messages on the process's console; nothing is written when the process has none.
class console_logger {
public:
    using writer_type = void (*)(int level, std::u16string_view format, Y4FormatArgs args);

    static console_logger& instance();

    // The process's logger is built by instance(); tests build their own.
    console_logger();
    console_logger(const console_logger&) = delete;
    console_logger& operator=(const console_logger&) = delete;

    int threshold() const { return threshold_; }
    bool console_present() const { return console_present_; }
    bool assertions() const { return assertions_; }
    // Nothing in the programs turns the assertion reports on.
    void set_assertions(bool on) { assertions_ = on; }
    writer_type writer() const { return writer_; }
    void set_writer(writer_type writer) { writer_ = writer; }

    // The default writer: the process's logger writes the message.
    static void write_console(int level, std::u16string_view format, Y4FormatArgs args);
    void write(int level, std::u16string_view format, Y4FormatArgs args);

    // Text attribute of a level's colour (bright red, magenta, yellow, green, grey).
    static WORD level_attribute(int level);

private:
    int threshold_ = 7;
    bool console_present_;
    bool colours_on_;
    bool assertions_ = false;
    writer_type writer_ = &console_logger::write_console;
    std::mutex section_;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    WORD saved_attributes_ = 7;
    WORD saved_background_ = 0;
};

template <class... A>
void log_message(int level, FrameworkFormatString<A...> format, const A&... args) {
    auto captured = y4MakeFormatArgs(args...);
    console_logger::instance().writer()(level, format.get(), captured);
}

// The assertion report of the moru layer and the system helpers, sent only while the logger's switch is on.
void assertion_report(int level, const char* file, int line, const char* expression);

}  // namespace Zorv::moru

#define MORU_ASSERT_REPORT(level, expr) ::Zorv::moru::assertion_report((level), __FILE__, __LINE__, (expr))

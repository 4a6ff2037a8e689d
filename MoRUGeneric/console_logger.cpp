/*
 * Writes levelled messages to the console through one process-wide logger. Each message is
 * coloured by level on the console's current background, and the old attributes are restored
 * afterwards. A mutex serializes the console part.
 */
#include "MoRUGeneric/console_logger.h"

#include <cstdio>
#include <string>

#include "MoRUGeneric/multibyte.h"
#include "platform/win/Console.h"

namespace Zorv::moru {

console_logger& console_logger::instance() {
    static console_logger logger;
    return logger;
}

// Colours start on only when the process has a console window, and write prints nothing while they
// are off.
console_logger::console_logger() : console_present_(GetConsoleWindow() != nullptr), colours_on_(console_present_) {}

WORD console_logger::level_attribute(int level) {
    switch (level) {
        case 0:
        case 1:
        case 2:
            return 12;
        case 3:
            return 13;
        case 4:
            return 14;
        case 5:
            return 10;
        default:
            return 7;
    }
}

void console_logger::write_console(int level, std::u16string_view format, Y4FormatArgs args) {
    instance().write(level, format, args);
}

void console_logger::write(int level, std::u16string_view format, Y4FormatArgs args) {
    // With threshold 7, levels 0 to 7 pass; -1 is dropped.
    if (level == -1 || level > threshold_) return;
    std::u16string text;
    _framework_vformat(text, format, args.data, args.count);
    std::string bytes = to_multibyte(text);

    std::lock_guard<std::mutex> hold(section_);
    if (!colours_on_) return;
    if (output_ == INVALID_HANDLE_VALUE) output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output_, &info)) return;
    // With attributes 0x1F and level 4, the text is written with 14 | 0x10 = 0x1E, then 0x1F is
    // restored.
    saved_attributes_ = info.wAttributes ? info.wAttributes : 7;
    saved_background_ = saved_attributes_ & 0xF0;
    SetConsoleTextAttribute(output_, level_attribute(level) | saved_background_);
    std::fputs(bytes.c_str(), stdout);
    SetConsoleTextAttribute(output_, saved_attributes_);
    std::fflush(stdout);
}

void assertion_report(int level, const char* file, int line, const char* expression) {
    // Goes through log_message, so the installed writer decides where the report ends up.
    if (!console_logger::instance().assertions()) return;
    std::u16string wideFile = from_multibyte(file);
    std::u16string wideExpression = from_multibyte(expression);
    log_message(level, u"%s(%d): assertion '%s' failed.\n", wideFile, line, wideExpression);
}

}  // namespace Zorv::moru

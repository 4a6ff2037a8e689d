/*
 * Provides the Win32 console calls on top of the standard streams. GetStdHandle hands out the
 * addresses of three fixed ConsoleStream records as handles, and consoleOf accepts only the output
 * and error records for the calls that need a console. Each of these calls first asks whether the
 * record's descriptor is a terminal, and a ScopedTerminal can force that answer either way through
 * one shared atomic override. SetConsoleTextAttribute turns the attributes into an ANSI sequence
 * written to the stream and keeps them per stream, so that GetConsoleScreenBufferInfo reports them
 * back inside a fixed 80 by 25 buffer.
 */
#include "platform/win/Console.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/win/ErrorApi.h"

namespace {

// -1: ask isatty; 0 or 1: the test's answer.
std::atomic<int> terminalOverride{-1};
// Starts at 7, grey on black, so buffer info read before any attribute is set reports the terminal
// default.
std::atomic<WORD> outputAttributes{7};
std::atomic<WORD> errorAttributes{7};

struct ConsoleStream {
    int fd;
    FILE* (*stream)();
    std::atomic<WORD>* attributes;
};
ConsoleStream outputConsole{STDOUT_FILENO, [] { return stdout; }, &outputAttributes};
ConsoleStream errorConsole{STDERR_FILENO, [] { return stderr; }, &errorAttributes};
// Carries no attributes; consoleOf never returns it, so attribute calls on the input handle fail.
ConsoleStream inputConsole{STDIN_FILENO, [] { return stdin; }, nullptr};

bool isTerminal(int fd) {
    int forced = terminalOverride.load();
    // A forced answer from ScopedTerminal takes precedence over isatty for every descriptor.
    return forced >= 0 ? forced == 1 : isatty(fd) == 1;
}

ConsoleStream* consoleOf(HANDLE h) {
    if (h == &outputConsole) return &outputConsole;
    if (h == &errorConsole) return &errorConsole;
    return nullptr;
}

}  // namespace

HWND GetConsoleWindow() {
    // The address of this static is only a stable non-null identity for the window handle.
    static char window;
    return isTerminal(STDOUT_FILENO) ? reinterpret_cast<HWND>(&window) : nullptr;
}

HANDLE GetStdHandle(DWORD which) {
    switch (which) {
        case STD_INPUT_HANDLE:
            return &inputConsole;
        case STD_OUTPUT_HANDLE:
            return &outputConsole;
        case STD_ERROR_HANDLE:
            return &errorConsole;
        default:
            SetLastError(ERROR_INVALID_HANDLE);
            return INVALID_HANDLE_VALUE;
    }
}

BOOL GetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info) {
    ConsoleStream* c = consoleOf(console);
    if (!c || !info || !isTerminal(c->fd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *info = CONSOLE_SCREEN_BUFFER_INFO{{80, 25}, {0, 0}, c->attributes->load(), {0, 0, 79, 24}, {80, 25}};
    return TRUE;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes) {
    ConsoleStream* c = consoleOf(console);
    if (!c || !isTerminal(c->fd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    char buffer[32];
    std::fputs(vantu::console::attributeSequence(attributes, buffer, sizeof buffer), c->stream());
    c->attributes->store(attributes);
    return TRUE;
}

namespace vantu::console {

// exchange returns the earlier setting, so nested scopes restore their predecessors in reverse
// order.
ScopedTerminal::ScopedTerminal(bool isTerminal) : previous_(terminalOverride.exchange(isTerminal ? 1 : 0)) {}

ScopedTerminal::~ScopedTerminal() { terminalOverride.store(previous_); }

const char* attributeSequence(WORD attributes, char* buffer, int size) {
    // Only the low byte is compared, so any attribute whose low byte is 7 resets the terminal
    // instead of setting colours.
    if ((attributes & 0xFF) == 7) {
        std::snprintf(buffer, size, "\033[0m");
        return buffer;
    }
    // Windows orders the colour bits blue, green, red; ANSI orders them red, green, blue.
    auto ansi = [](int bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); };
    // For example, 0x0C (intensity and red) gives 90 + 1 = 91, bright red.
    int fg = (attributes & FOREGROUND_INTENSITY ? 90 : 30) + ansi(attributes & 7);
    int background = (attributes >> 4) & 0xF;
    // A black background adds no background code, leaving the terminal's own background.
    if (background == 0) {
        std::snprintf(buffer, size, "\033[0;%dm", fg);
    } else {
        // For example, 0x1F gives background 1 (blue) as 40 + 4 = 44 and foreground 90 + 7 = 97,
        // so the sequence is ESC[0;97;44m.
        int bg = (background & 8 ? 100 : 40) + ansi(background & 7);
        std::snprintf(buffer, size, "\033[0;%d;%dm", fg, bg);
    }
    return buffer;
}

}  // namespace vantu::console

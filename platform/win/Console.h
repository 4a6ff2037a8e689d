#pragma once

// Console output of the Windows stand-in. The process has a console when its standard output is a terminal; text
// attributes become ANSI colour sequences on it.

#include "platform/base/WinTypes.h"

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

inline constexpr WORD FOREGROUND_BLUE = 0x0001;
inline constexpr WORD FOREGROUND_GREEN = 0x0002;
inline constexpr WORD FOREGROUND_RED = 0x0004;
inline constexpr WORD FOREGROUND_INTENSITY = 0x0008;
inline constexpr WORD BACKGROUND_BLUE = 0x0010;
inline constexpr WORD BACKGROUND_GREEN = 0x0020;
inline constexpr WORD BACKGROUND_RED = 0x0040;
inline constexpr WORD BACKGROUND_INTENSITY = 0x0080;

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};
using PCONSOLE_SCREEN_BUFFER_INFO = CONSOLE_SCREEN_BUFFER_INFO*;

// Non-null when standard output is a terminal.
HWND GetConsoleWindow();
// The console handles of the process (never a file handle of the host).
HANDLE GetStdHandle(DWORD which);
// Fails with ERROR_INVALID_HANDLE unless the handle is the standard output or error of a console.
BOOL GetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info);
// Writes the colour sequence to the console's stream; attribute 7 (grey on black) is the terminal's own default.
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);

namespace vantu::console {

// Tests: makes the process look as if its standard output were (or were not) a terminal while this object lives.
class ScopedTerminal {
public:
    explicit ScopedTerminal(bool isTerminal);
    ~ScopedTerminal();
    ScopedTerminal(const ScopedTerminal&) = delete;
    ScopedTerminal& operator=(const ScopedTerminal&) = delete;

private:
    int previous_;
};

// The ANSI sequence that SetConsoleTextAttribute writes for these attributes.
const char* attributeSequence(WORD attributes, char* buffer, int size);

}  // namespace vantu::console

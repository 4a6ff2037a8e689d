#pragma once

#include "Y4Foundation/Y4String.h"

namespace Zorv {

using Y4AssertHandlerFunction = void (*)(const Y4String& expression, const Y4String& message, const Y4String& function,
                                         const Y4String& file, int line);

// Reports "Y4ASSERT(<expression>, <message>) - <function> (<file name>,<line>)" to the debugger output, writes a
// crash report with that text as reason and ends the program.
[[noreturn]] void y4AssertHandler(const Y4String& expression, const Y4String& message, const Y4String& function,
                                  const Y4String& file, int line);

// The process-wide handler that Y4ASSERT calls; starts as y4AssertHandler.
extern Y4AssertHandlerFunction g_y4AssertHandler;

// The qualified name of a function from the compiler's pretty name: "int Zorv::Y4Time::daysInMonth(int, int)"
// gives "Zorv::Y4Time::daysInMonth".
Y4String y4FunctionName(const char* prettyFunction);

}  // namespace Zorv

#define Y4ASSERT(condition, message)                                                                           \
    do {                                                                                                       \
        if (!(condition))                                                                                      \
            ::Zorv::g_y4AssertHandler(::Zorv::Y4String(#condition), ::Zorv::Y4String(message),                 \
                                      ::Zorv::y4FunctionName(__PRETTY_FUNCTION__), ::Zorv::Y4String(__FILE__), \
                                      __LINE__);                                                               \
    } while (0)

/*
 * Implements the assertion path: Y4ASSERT calls whatever g_y4AssertHandler points to, by default
 * y4AssertHandler, with a function name trimmed by y4FunctionName. The default handler logs the
 * text, writes a crash report and aborts.
 */
#include "Y4Foundation/Y4Assert.h"

#include <cstdlib>
#include <string_view>

#include "Y4Foundation/Y4CrashReport.h"
#include "platform/win/DebugApi.h"

namespace Zorv {

Y4AssertHandlerFunction g_y4AssertHandler = y4AssertHandler;

Y4String y4FunctionName(const char* prettyFunction) {
    std::string_view s = prettyFunction ? prettyFunction : "";
    // The parameter list starts at the first '(' outside template brackets.
    int depth = 0;
    // With no '(' outside template brackets, open stays at the end, so the whole string is
    // scanned; a null pointer yields an empty name.
    size_t open = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') ++depth;
        if (s[i] == '>') --depth;
        if (s[i] == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    std::string_view head = s.substr(0, open);
    depth = 0;
    size_t begin = 0;
    // Scans backwards for the last space, '*' or '&' outside brackets, dropping the return type:
    // "int Zorv::Y4Time::daysInMonth" starts after the space; with none, begin stays 0.
    for (size_t i = head.size(); i-- > 0;) {
        if (head[i] == '>') ++depth;
        if (head[i] == '<') --depth;
        if ((head[i] == ' ' || head[i] == '*' || head[i] == '&') && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    return Y4String(std::string(head.substr(begin)));
}

void y4AssertHandler(const Y4String& expression, const Y4String& message, const Y4String& function,
                     const Y4String& file, int line) {
    Y4String text = Y4String::formatted(u"Y4ASSERT(%@, %@) - %@ (%@,%d)", expression, message, function,
                                        lastPathComponent(file), line);
    // The debugger line is cut to 1022 units plus a newline; the crash report gets the full text.
    std::u16string out = text.str().substr(0, 1022) + u"\n";
    OutputDebugStringW(out.c_str());
    writeCrashReport(nullptr, text.c_str());
    std::abort();
}

}  // namespace Zorv

#pragma once

#include <cstddef>

#include "Y4Foundation/Y4Format.h"
#include "platform/base/WinTypes.h"

namespace Zorv {

// A trace buffer holds 4096 UTF-16 units (8192 bytes).
inline constexpr size_t kDebugTraceUnits = 4096;

// The process-wide trace buffer, zeroed on first use. Not guarded: callers that share it must not trace from two
// threads at once.
WCHAR* debugTraceBuffer();

// Formats one line (framework flavour), puts it with a line end into buffer (kDebugTraceUnits units) and sends it to
// the debugger output. A text too long for the buffer is cut so that the line end and the terminator still fit.
void vDebugTrace(WCHAR* buffer, std::u16string_view format, Y4FormatArgs args);

template <class... A>
void debugTrace(WCHAR* buffer, FrameworkFormatString<A...> format, const A&... args) {
    auto captured = y4MakeFormatArgs(args...);
    vDebugTrace(buffer, format.get(), captured);
}

}  // namespace Zorv

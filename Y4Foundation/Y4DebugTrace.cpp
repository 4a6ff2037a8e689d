/*
 * Formats one trace line into a buffer of kDebugTraceUnits units and sends it to the debugger
 * output; debugTraceBuffer hands out one shared static buffer.
 */
#include "Y4Foundation/Y4DebugTrace.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/DebugApi.h"

namespace Zorv {

WCHAR* debugTraceBuffer() {
    static WCHAR buffer[kDebugTraceUnits] = {};
    return buffer;
}

void vDebugTrace(WCHAR* buffer, std::u16string_view format, Y4FormatArgs args) {
    std::u16string text;
    _framework_vformat(text, format, args.data, args.count);
    std::memset(buffer, 0, kDebugTraceUnits * sizeof(WCHAR));
    // Two units stay free, for the '\n' and the memset's zero terminator; a 5000-unit text keeps
    // 4094 units.
    size_t length = std::min(text.size(), kDebugTraceUnits - 2);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\n';
    OutputDebugStringW(buffer);
}

}  // namespace Zorv

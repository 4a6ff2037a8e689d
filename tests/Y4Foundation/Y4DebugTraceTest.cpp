/*
 * Checks debugTrace, which formats a line into a caller's buffer of kDebugTraceUnits units, adds
 * one '\n', zeroes the rest of the buffer, and sends the line to the host's trace log. Overlong
 * text is cut to kDebugTraceUnits - 2 units, leaving room for the line end and the terminating
 * zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "Y4Foundation/Y4DebugTrace.h"
#include "tests/support/TestHost.h"

namespace Zorv {
namespace {

using vantu::test::HostTest;

class Y4DebugTraceTest : public HostTest {};

TEST_F(Y4DebugTraceTest, LinesReachTheHostTraceLog) {
    debugTrace(debugTraceBuffer(), u"[BEGIN] InstallWorker::installStart()");
    debugTrace(debugTraceBuffer(), u"[MSI] error code = %d", 5);
    debugTrace(debugTraceBuffer(), u"[INSTALLED] %s", u"D4Uzidiv");
    EXPECT_EQ(host.trace(), "[BEGIN] InstallWorker::installStart()\n[MSI] error code = 5\n[INSTALLED] D4Uzidiv\n");
}

TEST_F(Y4DebugTraceTest, BufferHoldsTheLineWithOneLineEnd) {
    WCHAR buffer[kDebugTraceUnits];
    // Prefilling with '#' shows that the unused tail is zeroed rather than left untouched.
    std::fill_n(buffer, kDebugTraceUnits, u'#');
    debugTrace(buffer, u"value %d", 5);
    EXPECT_EQ(std::u16string(buffer), u"value 5\n");
    EXPECT_EQ(buffer[kDebugTraceUnits - 1], 0);  // the rest is zeroed
}

TEST_F(Y4DebugTraceTest, OverlongTextIsCutToFitTheBuffer) {
    std::u16string longText(5000, u'x');
    WCHAR buffer[kDebugTraceUnits];
    debugTrace(buffer, u"%s", longText);
    EXPECT_EQ(std::u16string(buffer), std::u16string(kDebugTraceUnits - 2, u'x') + u"\n");
    EXPECT_EQ(host.trace(), std::string(kDebugTraceUnits - 2, 'x') + "\n");
}

}  // namespace
}  // namespace Zorv

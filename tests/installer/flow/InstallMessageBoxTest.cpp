// The status box: its window, the line it paints and the dot cycle on the host clock, and its stop on every way
// out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "installer/flow/InstallMessageBox.h"
#include "platform/host/Clock.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/WaitUntil.h"

namespace {

using Zorv::InstallMessageBox;

class InstallMessageBoxTest : public vantu::test::HostTest {};

TEST_F(InstallMessageBoxTest, CloseOfABoxNeverCreatedDoesNothing) {
    InstallMessageBox box;
    box.close();
    EXPECT_FALSE(box.isRunning());
}

TEST_F(InstallMessageBoxTest, LineFramesTheTextWithDots) {
    EXPECT_EQ(InstallMessageBox::lineOf(u"Checking", 0).str(), u"Checking");
    EXPECT_EQ(InstallMessageBox::lineOf(u"Checking", 3).str(), u"...Checking...");
}

TEST_F(InstallMessageBoxTest, ShownTextIsDrawnAndTheDotsFollowTheClock) {
    vantu::host::ScopedTimeScale scale(0.01);
    vantu::test::ScriptedUi ui("");
    {
        InstallMessageBox box;
        ASSERT_TRUE(box.create(nullptr));
        EXPECT_TRUE(box.isRunning());
        EXPECT_EQ(box.GetExStyle() & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), WS_EX_TOOLWINDOW);
        box.showText(u"Checking Prerequisites");
        // One step of the cycle takes 15 ms at this scale; a loaded machine only makes the wait longer.
        EXPECT_TRUE(vantu::test::waitUntil([&] { return box.dotCount() > 0; }, std::chrono::seconds(20),
                                           std::chrono::milliseconds(2)));
        // Destruction stops and joins the thread the run never stopped.
    }
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    bool drawn = false, hidden = false;
    for (const std::string& line : ui.transcript()) {
        if (line == "draw \"InstallMessage\" \"Checking Prerequisites\"") drawn = true;
        if (line == "window \"InstallMessage\" hidden") hidden = true;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(hidden);
}

}  // namespace

// The real programs on the X11 front end, under an Xvfb of the test's own and driven with XTest: the second-instance
// alert, and a fresh install of the demo product walked through every page with the keyboard. Pixel checks are
// coarse (colours of areas, never exact images).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/win/SyncApi.h"
#include "platform/win/WinUser.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XvfbServer.h"

// X11 last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using vantu::test::XvfbServer;

class GuiInstallScenario : public ::testing::Test {
protected:
    GuiInstallScenario() : host(options()) {}
    ~GuiInstallScenario() override {
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
        if (x_) XCloseDisplay(x_);
    }
    void SetUp() override {
        if (!XvfbServer::get().ok()) GTEST_SKIP() << "no Xvfb: " << XvfbServer::get().why();
        x_ = XOpenDisplay(XvfbServer::get().display().c_str());
        ASSERT_TRUE(x_);
    }

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        return o;
    }

    std::map<std::string, std::string> guiEnv() const {
        return {{"VANTU_UI", "gui"}, {"DISPLAY", XvfbServer::get().display()}, {"VANTU_TIME_SCALE", "0.01"}};
    }
    std::string install() const { return host.hostPath(u"C:\\Setup\\Install.exe"); }
    std::string transcript() const { return vantu::test::readTextFile(host.dir() + "/transcript.txt"); }

    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }

    // Waits until the transcript holds `text` at least `times` times.
    bool waitTranscript(const std::string& text, size_t times = 1, int ms = 30000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count(transcript(), text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The viewable top-level X window with this title: its screen rectangle.
    bool findWindow(const std::string& title, XWindowAttributes& found, int ms = 30000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            ::Window root = DefaultRootWindow(x_), parent, *children = nullptr;
            unsigned n = 0;
            XQueryTree(x_, root, &root, &parent, &children, &n);
            bool ok = false;
            for (unsigned i = n; i-- > 0 && !ok;) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(x_, children[i], &name) && name && title == name &&
                    XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable) {
                    found = a;
                    ok = true;
                }
                if (name) XFree(name);
            }
            if (children) XFree(children);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void key(KeySym sym) {
        KeyCode code = XKeysymToKeycode(x_, sym);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XFlush(x_);
    }
    void click(int x, int y) {
        XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XFlush(x_);
    }

    // Presses Enter until the program has taken one more Enter: a key sent before the window held the focus is
    // lost, never taken twice.
    bool enter() {
        size_t before = count(transcript(), "action enter");
        for (int tries = 0; tries < 20; ++tries) {
            key(XK_Return);
            if (waitTranscript("action enter", before + 1, 1500)) return true;
        }
        return false;
    }

    // Pixels of the screen area whose colour is within `tolerance` of (r, g, b); or, with `differ`, farther.
    int countNear(int left, int top, int width, int height, int r, int g, int b, int tolerance = 40) {
        if (width <= 0 || height <= 0) return 0;
        XImage* img = XGetImage(x_, DefaultRootWindow(x_), left, top, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!img) return 0;
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(img, x, y);
                int dr = static_cast<int>((p >> 16) & 0xFF) - r, dg = static_cast<int>((p >> 8) & 0xFF) - g,
                    db = static_cast<int>(p & 0xFF) - b;
                if (std::abs(dr) + std::abs(dg) + std::abs(db) <= tolerance) ++n;
            }
        XDestroyImage(img);
        return n;
    }
    // How many distinct coarse colours the area shows: a drawn bitmap shows many, a plain fill one or two.
    int colours(int left, int top, int width, int height) {
        if (width <= 0 || height <= 0) return 0;
        XImage* img = XGetImage(x_, DefaultRootWindow(x_), left, top, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!img) return 0;
        std::set<unsigned long> seen;
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) seen.insert(XGetPixel(img, x, y) & 0xF0F0F0);
        XDestroyImage(img);
        return static_cast<int>(seen.size());
    }

    vantu::test::TestHost host;
    Display* x_ = nullptr;
};

TEST_F(GuiInstallScenario, SecondInstanceAlertIsDrawnAndAnsweredWithTheMouse) {
    vantu::test::ChildProcess running([](vantu::test::ChildChannel& channel) {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
        HWND window =
            CreateWindowExW(0, u"#32770", u"oBRI", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        channel.send(mutex && window ? "holding" : "failed");
        channel.receive(60000);
        return 0;
    });
    ASSERT_EQ(running.receive(10000), std::optional<std::string>("holding"));

    vantu::test::Program second(install(), {}, guiEnv());
    XWindowAttributes alert{};
    ASSERT_TRUE(waitTranscript("open \"oBRI\"")) << transcript();
    ASSERT_TRUE(findWindow("oBRI", alert)) << transcript();
    // The alert's size as the transcript gives it (640 x 149, client area), its red error icon at 10,10 of the
    // client area and its OK button at 540,85 80x24.
    // The client area starts below the caption bar the front end draws without a window manager.
    EXPECT_GE(alert.width, 640);
    int clientLeft = alert.x + 1, clientTop = alert.y + 23;
    int red = 0;
    for (int tries = 0; tries < 250 && red <= 50; ++tries) {
        red = countNear(clientLeft + 10, clientTop + 10, 32, 32, 200, 30, 30, 120);
        if (red <= 50) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(red, 50);
    for (int tries = 0; tries < 20 && transcript().find("action click 103") == std::string::npos; ++tries) {
        click(clientLeft + 580, clientTop + 97);
        waitTranscript("action click 103", 1, 1500);
    }
    auto result = second.wait(20000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.output;
    auto lines = vantu::test::transcriptOf(host.dir(), "Install");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end");
    EXPECT_NE(transcript().find("close \"oBRI\" result 0"), std::string::npos) << transcript();
    running.send("done");
    EXPECT_EQ(running.wait(10000), std::optional<int>(0));
}

TEST_F(GuiInstallScenario, EnterOnEveryPageInstallsTheDemoProduct) {
    vantu::test::Program run(install(), {}, guiEnv());
    const char* pages[] = {
        "Setup Language Selector",    "Welcome to the oBRI Setup Wizard",
        "Select Installation Folder", "Confirm Installation",
        "Installation Complete",
    };
    for (const char* page : pages) {
        ASSERT_TRUE(waitTranscript(page)) << page << "\n" << transcript();
        ASSERT_TRUE(enter()) << page << "\n" << transcript();
    }
    auto result = run.wait(30000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.output << transcript();
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
}

}  // namespace

// The real programs on the X11 front end, under an Xvfb of the test's own and driven with XTest: the second-instance
// alert, and a fresh install of the demo product walked through every page with the keyboard and with the mouse.
// Pixel checks are coarse (colours of areas, never exact images); every wait is on the transcript, the keyboard
// focus or the screen, never a fixed time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc/HostProcesses.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "platform/win/WinUser.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"

// X11 last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/XInput.h"

namespace {

using vantu::test::XvfbServer;

// The longest any one step may take: generous, for a loaded two-core machine; a passing run never waits it out.
constexpr int kWaitMs = 60000;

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
        // A window of the program may go between finding it and asking about it: such errors are answers, not
        // reasons to end the test program (Xlib's default handler exits).
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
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
    bool waitTranscript(const std::string& text, size_t times = 1, int ms = kWaitMs) {
        return vantu::test::waitUntil([&] { return count(transcript(), text) >= times; }, std::chrono::milliseconds(ms),
                                      std::chrono::milliseconds(20));
    }

    // The viewable top-level X window with this title: its screen rectangle.
    bool findWindow(const std::string& title, XWindowAttributes& found, int ms = kWaitMs) {
        auto shown = [&] {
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
            return ok;
        };
        return vantu::test::waitUntil(shown, std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
    }

    void key(KeySym sym) { vantu::test::pressKey(x_, sym); }
    void click(int x, int y) { vantu::test::clickAt(x_, x, y); }

    // The window that holds the keyboard once it is a new one (not `previous`) and mapped: the dialog whose modal loop
    // is innermost, as the front end gives it the focus after drawing it. Keys and clicks sent to it are never lost.
    bool activeWindow(::Window previous, ::Window& window, XWindowAttributes& a, int ms = kWaitMs) {
        auto focused = [&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(x_, &focus, &revert);
            if (focus == previous || focus == PointerRoot || focus == 0 || !XGetWindowAttributes(x_, focus, &a) ||
                a.map_state != IsViewable)
                return false;
            window = focus;
            return true;
        };
        return vantu::test::waitUntil(focused, std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
    }

    // Sends the input once to the window that holds the keyboard and waits until the program took it.
    bool press(KeySym sym, const std::string& action) {
        size_t before = count(transcript(), action);
        key(sym);
        return waitTranscript(action, before + 1);
    }
    bool clickOn(int x, int y, const std::string& action) {
        size_t before = count(transcript(), action);
        click(x, y);
        return waitTranscript(action, before + 1);
    }

    // Ends the host's running program of that name with exit code 0, once it runs.
    bool release(const std::string& name) {
        vantu::proc::HostProcesses processes(host.dir());
        bool ended = false;
        auto endedOne = [&] {
            for (const auto& r : processes.running()) {
                if (r.image.find(name) == std::string::npos) continue;
                ended = processes.terminate(r, 0);
                return true;
            }
            return false;
        };
        return vantu::test::waitUntil(endedOne, std::chrono::milliseconds(kWaitMs), std::chrono::milliseconds(20)) &&
               ended;
    }

    // Polls the screen until `check` holds: drawing follows the transcript on the front end's own thread.
    template <typename Check>
    bool screenShows(Check check, int ms = kWaitMs) {
        return vantu::test::waitUntil(check, std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
    }

    // The header image across the top of a wizard page's client area: white at the left fading to 200,210,230 at the
    // right, where a blue ring stands.
    bool headerDrawn(int left, int top) {
        return screenShows([&] {
            return countNear(left + 2, top + 2, 30, 2, 255, 255, 255, 12) >= 50 &&
                   countNear(left + 400, top + 2, 30, 2, 206, 215, 233, 24) >= 50 &&
                   countNear(left + 436, top + 30, 8, 6, 0, 84, 166, 40) >= 20;
        });
    }

    // The same walk answered by a script on a fresh host: Install's transcript.
    static std::vector<std::string> scripted(const std::string& script) {
        vantu::test::TestHost other(options());
        std::string path = other.dir() + "/answers.txt";
        vantu::test::writeTextFile(path, script);
        auto r = vantu::test::runProgram(other.hostPath(u"C:\\Setup\\Install.exe"),
                                         {{"VANTU_UI", "script:" + path}, {"VANTU_TIME_SCALE", "0.01"}}, 60000);
        EXPECT_EQ(r.status, 0) << r.output;
        vantu::proc::HostProcesses processes(other.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
        return vantu::test::transcriptOf(other.dir(), "Install");
    }

    // A transcript without what depends on time: the status box redraws its text with a growing run of dots as long
    // as a step lasts, so only each new text is kept.
    static std::vector<std::string> timeless(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        std::string lastDraw;
        for (const std::string& line : lines) {
            if (line.rfind("draw \"InstallMessage\" \"", 0) == 0) {
                std::string text = line.substr(23, line.size() - 24);
                text.erase(0, text.find_first_not_of('.'));
                text.erase(text.find_last_not_of('.') + 1);
                if (text == lastDraw) continue;
                lastDraw = text;
                out.push_back("draw \"InstallMessage\" \"" + text + "\"");
                continue;
            }
            out.push_back(line);
        }
        return out;
    }

    // Pixels of the screen area whose colour is within `tolerance` of (r, g, b).
    int countNear(int left, int top, int width, int height, int r, int g, int b, int tolerance = 40) {
        return vantu::test::countNear(x_, left, top, width, height, r, g, b, tolerance);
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
    screenShows(
        [&] {
            red = countNear(clientLeft + 10, clientTop + 10, 32, 32, 200, 30, 30, 120);
            return red > 50;
        },
        5000);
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

// The keyboard walk: Enter on every page. Each wizard page shows its header bitmap; the transcript equals that of the
// same walk answered by a script.
TEST_F(GuiInstallScenario, EnterOnEveryPageInstallsTheDemoProduct) {
    vantu::test::Program run(install(), {}, guiEnv());
    struct Page {
        const char* shown;  // the transcript line part that opens it
        bool wizard;
    };
    const Page pages[] = {
        {"open \"Setup Language Selector\"", false},        {"1008 text \"Welcome to the oBRI Setup Wizard\"", true},
        {"1008 text \"Select Installation Folder\"", true}, {"1008 text \"Confirm Installation\"", true},
        {"1008 text \"Installation Complete\"", true},
    };
    ::Window previous = 0;
    for (const Page& page : pages) {
        ASSERT_TRUE(waitTranscript(page.shown)) << page.shown << "\n" << transcript();
        XWindowAttributes a{};
        ASSERT_TRUE(activeWindow(previous, previous, a)) << page.shown;
        // Without a window manager the front end draws a caption bar of 22 pixels and a border of 1.
        if (page.wizard) {
            EXPECT_TRUE(headerDrawn(a.x + 1, a.y + 23)) << page.shown;
        }
        ASSERT_TRUE(press(XK_Return, "action enter")) << page.shown << "\n" << transcript();
    }
    auto result = run.wait(kWaitMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.output << transcript();
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
    auto lines = timeless(vantu::test::transcriptOf(host.dir(), "Install"));
    EXPECT_EQ(lines, timeless(scripted("dialog Setup Language Selector\nenter\n"
                                       "dialog oBRI\nenter\ndialog oBRI\nenter\ndialog oBRI\nenter\n"
                                       "dialog oBRI\ndialog oBRI\nenter\n")));
}

// The mouse walk: a click on OK, Next and Close. The .NET and runtime installers hang until the test has seen the
// status box on top and the progress bar's filled part; the transcript equals that of the scripted clicks.
TEST_F(GuiInstallScenario, ClicksOnEveryPageInstallTheDemoProduct) {
    host.setSetting("programs", "dotnetfx.exe.hang", "1");
    host.setSetting("programs", "vcredist_x86.exe.hang", "1");
    vantu::test::Program run(install(), {}, guiEnv());
    ::Window previous = 0;
    XWindowAttributes a{};
    // The language selector's OK at 102,55 75x23.
    ASSERT_TRUE(waitTranscript("open \"Setup Language Selector\"")) << transcript();
    ASSERT_TRUE(activeWindow(previous, previous, a));
    ASSERT_TRUE(clickOn(a.x + 1 + 139, a.y + 23 + 66, "action click 1")) << transcript();
    // Next at 399,348 89x24 on each page.
    for (const char* heading :
         {"Welcome to the oBRI Setup Wizard", "Select Installation Folder", "Confirm Installation"}) {
        ASSERT_TRUE(waitTranscript(std::string("1008 text \"") + heading + "\"")) << heading << "\n" << transcript();
        ASSERT_TRUE(activeWindow(previous, previous, a)) << heading;
        EXPECT_TRUE(headerDrawn(a.x + 1, a.y + 23)) << heading;
        ASSERT_TRUE(clickOn(a.x + 1 + 443, a.y + 23 + 360, "action click 1")) << heading << "\n" << transcript();
    }

    // The status box, topmost and without a frame, shows its text while the .NET installer runs.
    ASSERT_TRUE(waitTranscript("draw \"InstallMessage\" \"Installing .NET Framework\"")) << transcript();
    XWindowAttributes box{};
    ASSERT_TRUE(findWindow("InstallMessage", box));
    auto boxOnTop = [&] {
        ::Window root = 0, parent = 0, *children = nullptr, top = 0;
        unsigned n = 0;
        XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes c;
            if (XGetWindowAttributes(x_, children[i], &c) && c.map_state == IsViewable) top = children[i];
        }
        char* name = nullptr;
        bool onTop = top && XFetchName(x_, top, &name) && name && std::string(name) == "InstallMessage";
        if (name) XFree(name);
        if (children) XFree(children);
        return onTop && countNear(box.x, box.y, box.width, box.height, 0, 0, 0, 200) > 20;
    };
    EXPECT_TRUE(screenShows(boxOnTop));
    ASSERT_TRUE(release("dotnetfx.exe"));

    // The progress page while the runtime installer runs at 57 of 100: the bar (27,145 441x23) is filled from its
    // left edge over 57% of its inner width (439 pixels), the rest is not.
    ASSERT_TRUE(waitTranscript("1013 progress at 27,145 441x23 pos=57 range=0-100")) << transcript();
    ASSERT_TRUE(activeWindow(previous, previous, a));
    int barLeft = a.x + 1 + 28, barRow = a.y + 23 + 156;
    auto filledPart = [&] {
        XImage* img = XGetImage(x_, DefaultRootWindow(x_), barLeft, barRow, 439, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        unsigned long fill = XGetPixel(img, 0, 0);
        int filled = 0;
        while (filled < 439 && XGetPixel(img, filled, 0) == fill) ++filled;
        int rest = 0;
        for (int x = filled; x < 439; ++x) rest += XGetPixel(img, x, 0) == fill;
        XDestroyImage(img);
        return filled >= 57 * 439 / 100 - 2 && filled <= 57 * 439 / 100 + 2 && rest == 0;
    };
    EXPECT_TRUE(screenShows(filledPart)) << transcript();
    ASSERT_TRUE(release("vcredist_x86.exe"));

    // Close at the place of Next.
    ASSERT_TRUE(waitTranscript("1008 text \"Installation Complete\"")) << transcript();
    ASSERT_TRUE(activeWindow(previous, previous, a));
    ASSERT_TRUE(clickOn(a.x + 1 + 443, a.y + 23 + 360, "action click 1")) << transcript();
    auto result = run.wait(kWaitMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.output << transcript();
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    auto lines = timeless(vantu::test::transcriptOf(host.dir(), "Install"));
    EXPECT_EQ(lines, timeless(scripted("dialog Setup Language Selector\nclick 1\n"
                                       "dialog oBRI\nclick 1\ndialog oBRI\nclick 1\ndialog oBRI\nclick 1\n"
                                       "dialog oBRI\ndialog oBRI\nclick 1\n")));
}

// The display goes while Install shows its first dialog (a server killed, a forwarded display closed): the program
// ends in order, with a message, a transcript line, status 3 and its exit guard's work done (the elevation policy
// off again), not with an abort. It found the display by itself (no VANTU_UI), on a server that resets when its
// last client goes, and opened its windows centred on that server's screen.
TEST_F(GuiInstallScenario, ADisplayThatGoesEndsInstallInOrder) {
    XvfbServer own("1280x1024x24");
    ASSERT_TRUE(own.ok()) << own.why();
    vantu::test::Program install(this->install(), {}, {{"DISPLAY", own.display()}, {"VANTU_TIME_SCALE", "0.01"}});
    ASSERT_TRUE(waitTranscript("open \"Setup Language Selector\" dialog 143 at ")) << transcript();
    // Centred on the 1280 x 1024 screen.
    std::string t = transcript();
    size_t at = t.find("open \"Setup Language Selector\" dialog 143 at ");
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(t.c_str() + t.find(" at ", at), " at %d,%d %dx%d", &x, &y, &w, &h);
    EXPECT_EQ(x, (1280 - w) / 2) << t;
    EXPECT_EQ(y, (1024 - h) / 2) << t;
    own.kill();
    auto r = install.wait(kWaitMs);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("Install: the display " + own.display() + " was lost"), std::string::npos) << r.output;
    EXPECT_TRUE(waitTranscript("Install: FAIL Install: the display " + own.display() + " was lost")) << transcript();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (vantu::test::elevationPolicy() != std::make_pair(int64_t{0}, int64_t{0}) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
}

// The display goes while the progress page installs: the install runs on without a screen to its record, with no
// program it started left running, and then ends with status 3; the next Install's repair completes.
TEST_F(GuiInstallScenario, ADisplayLostWhileInstallingFinishesTheRecord) {
    host.setSetting("programs", "mDNSResponder.exe.delay", "400000");
    XvfbServer own("1024x768x24");
    ASSERT_TRUE(own.ok()) << own.why();
    // Keys and focus on the program's own display; the connection goes before the server does.
    struct OwnKeys {
        Display*& x;
        Display* shared;
        ~OwnKeys() { restore(); }
        void restore() {
            if (x == shared) return;
            XCloseDisplay(x);
            x = shared;
        }
    } keys{x_, x_};
    x_ = XOpenDisplay(own.display().c_str());
    ASSERT_TRUE(x_);
    vantu::test::Program run(install(), {},
                             {{"VANTU_UI", "gui"}, {"DISPLAY", own.display()}, {"VANTU_TIME_SCALE", "0.01"}});
    ::Window previous = 0;
    XWindowAttributes a{};
    for (const char* shown : {"open \"Setup Language Selector\"", "1008 text \"Welcome to the oBRI Setup Wizard\"",
                              "1008 text \"Select Installation Folder\"", "1008 text \"Confirm Installation\""}) {
        ASSERT_TRUE(waitTranscript(shown)) << shown << "\n" << transcript();
        ASSERT_TRUE(activeWindow(previous, previous, a)) << shown;
        ASSERT_TRUE(press(XK_Return, "action enter")) << shown << "\n" << transcript();
    }
    ASSERT_TRUE(waitTranscript("change 1032 text \"Installing \\\"oBRI.vpk\\\"...")) << transcript();
    keys.restore();
    own.kill();
    auto r = run.wait(kWaitMs);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_TRUE(waitTranscript("Install: FAIL Install: the display " + own.display() + " was lost")) << transcript();
    EXPECT_EQ(count(transcript(), "Installation Complete"), 0u) << transcript();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), 0);
    for (const char16_t* name : {u"oBRIVersion", u"Path", u"ProgramTypes"})
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr), 0);
    RegCloseKey(key);
    vantu::proc::HostProcesses processes(host.dir());
    for (const auto& record : processes.running()) {
        EXPECT_EQ(record.image.find("vcredist_x86.exe"), std::string::npos);
        EXPECT_EQ(record.image.find("msiexec.exe"), std::string::npos);
    }
    for (const auto& entry : std::filesystem::directory_iterator(host.hostPath(u"C:\\")))
        EXPECT_FALSE(entry.path().filename().string().starts_with("oKAL_temp_xdpr_")) << entry.path();
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));

    host.setSetting("programs", "mDNSResponder.exe.delay", "0");
    const std::string answers = host.dir() + "/answers.txt";
    vantu::test::writeTextFile(answers,
                               "dialog Setup Language Selector\nenter\ndialog oBRI\ntick 2060\nclick 1\n"
                               "dialog oBRI\nclick 1\ndialog oBRI\ndialog oBRI\nexpect 1008 Installation Complete\n"
                               "click 1\n");
    auto repair =
        vantu::test::runProgram(install(), {{"VANTU_UI", "script:" + answers}, {"VANTU_TIME_SCALE", "0.01"}}, kWaitMs);
    EXPECT_EQ(repair.status, 0) << repair.output << transcript();
}

}  // namespace

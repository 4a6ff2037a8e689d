// The X11 front end under an Xvfb of its own: dialogs drawn as windows, driven with XTest, read back with
// XGetImage. Pixel checks are coarse (colours of areas, never exact images): font versions move pixels.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/ui/frontend/GuiFrontEnd.h"
#include "platform/ui/frontend/XLibrary.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"

// X11 last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/XInput.h"

using vantu::test::TextDialog;

namespace {

using Xvfb = vantu::test::XvfbServer;

struct Rgb {
    int r, g, b;
};

// The test's own queries may name a window the front end has just destroyed: that error is an answer, not a reason
// to end the program. Errors on the front end's connection still go to the handler that was there before.
Display* testDisplay = nullptr;
XErrorHandler previousHandler = nullptr;
int onXError(Display* display, XErrorEvent* error) {
    if (display == testDisplay) return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

class GuiFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::get().ok()) GTEST_SKIP() << "no Xvfb: " << Xvfb::get().why();
        CWnd::installHooks();
        vantu::ui::Manager::get().resetAbort();
        transcript_ = std::make_shared<vantu::ui::Transcript>("", "Test");
        std::string error;
        gui_ = vantu::ui::GuiFrontEnd::create("Test", Xvfb::get().display(), transcript_, error);
        ASSERT_TRUE(gui_) << error;
        vantu::ui::setFrontEnd(gui_);
        x_ = XOpenDisplay(Xvfb::get().display().c_str());
        ASSERT_TRUE(x_);
        testDisplay = x_;
        XErrorHandler replaced = XSetErrorHandler(onXError);
        if (replaced != onXError) previousHandler = replaced;
    }
    void TearDown() override {
        if (gui_) {
            gui_->finish();
            vantu::ui::setFrontEnd(nullptr);
        }
        if (x_) XCloseDisplay(x_);
        testDisplay = nullptr;
    }

    // Waits until a window with this title is mapped and painted (and, for a dialog, holds the keyboard, so no key
    // sent next is lost and none goes to the window of a dialog that has just ended); its client area's origin.
    bool findWindow(const std::string& title, POINT& origin, int& width, int& height, bool takesFocus = true) {
        auto present = [&] {
            gui_->waitPainted(2000);
            ::Window root = DefaultRootWindow(x_), parent, *children = nullptr, focus = 0;
            int revert = 0;
            XGetInputFocus(x_, &focus, &revert);
            unsigned n = 0;
            XQueryTree(x_, root, &root, &parent, &children, &n);
            bool found = false;
            // The topmost window of that title: the newest.
            for (unsigned i = n; i-- > 0 && !found;) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(x_, children[i], &name) && name && title == name &&
                    XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable) {
                    origin = POINT{a.x + 1, a.y + 23};  // below the drawn caption bar
                    width = a.width, height = a.height;
                    found = !takesFocus || focus == children[i];
                    if (name) XFree(name);
                    break;
                }
                if (name) XFree(name);
            }
            if (children) XFree(children);
            return found;
        };
        return vantu::test::waitUntil(present, std::chrono::seconds(10), std::chrono::milliseconds(10));
    }

    // Waits until no window with this title is on the screen: the next dialog of that title is then the only one.
    void waitGone(const std::string& title) {
        auto gone = [&] {
            ::Window root = DefaultRootWindow(x_), parent, *children = nullptr;
            unsigned n = 0;
            XQueryTree(x_, root, &root, &parent, &children, &n);
            bool shown = false;
            for (unsigned i = 0; i < n && !shown; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                shown = XFetchName(x_, children[i], &name) && name && title == name &&
                        XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable;
                if (name) XFree(name);
            }
            if (children) XFree(children);
            return !shown;
        };
        vantu::test::waitUntil(gone, std::chrono::seconds(10), std::chrono::milliseconds(10));
    }

    Rgb pixel(int x, int y) {
        XImage* img = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    // Pixels of the area close to the colour.
    int countNear(RECT r, Rgb want, int tolerance = 40) {
        return vantu::test::countNear(x_, r.left, r.top, r.right - r.left, r.bottom - r.top, want.r, want.g, want.b,
                                      tolerance);
    }

    void click(int x, int y) { vantu::test::clickAt(x_, x, y); }
    void key(KeySym sym) { vantu::test::pressKey(x_, sym); }

    // The screen position of a control of the dialog: its client rectangle moved by the client origin.
    RECT onScreen(HWND dialog, int id, POINT origin) {
        auto c = vantu::ui::snapshotControl(GetDlgItem(dialog, id));
        return RECT{c.rect.left + origin.x, c.rect.top + origin.y, c.rect.right + origin.x, c.rect.bottom + origin.y};
    }

    bool transcriptHas(const std::string& line) {
        for (const auto& l : transcript_->lines())
            if (l == line) return true;
        return false;
    }

    std::shared_ptr<vantu::ui::Transcript> transcript_;
    std::shared_ptr<vantu::ui::GuiFrontEnd> gui_;
    Display* x_ = nullptr;
};

const char* kAlert = R"(
dialog 10 10 200 80
style WS_POPUP WS_CAPTION WS_SYSMENU WS_VISIBLE
caption "Alert"
font 8 "MS Shell Dlg"
control 100 STATIC "Another program is being installed." 40 8 150 10 WS_VISIBLE
control 102 STATIC "" 8 8 21 20 WS_VISIBLE SS_ICON
control 1 BUTTON "OK" 90 56 50 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
control 2 BUTTON "&Cancel" 145 56 50 14 WS_VISIBLE WS_TABSTOP
control 1001 BUTTON "Option" 40 30 100 10 WS_VISIBLE WS_TABSTOP BS_AUTOCHECKBOX
control 1002 msctls_progress32 "" 40 44 150 8 WS_VISIBLE
)";

class AlertDialog : public TextDialog {
public:
    AlertDialog() : TextDialog(kAlert) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SendDlgItemMessageW(m_hWnd, 102, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_ERROR)), 0);
        return TRUE;
    }
};

const char* kForm = R"(
dialog 10 10 200 60
style WS_POPUP WS_CAPTION WS_SYSMENU WS_VISIBLE
caption "Form"
font 8 "MS Shell Dlg"
control 1005 STATIC "&Name:" 8 8 30 10 WS_VISIBLE
control 1003 EDIT "" 40 8 120 12 WS_VISIBLE WS_TABSTOP
control 1006 STATIC "&Path:" 8 24 30 10 WS_VISIBLE
control 1004 EDIT "" 40 24 120 12 WS_VISIBLE WS_TABSTOP
control 1 BUTTON "OK" 90 40 50 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
)";

class FormDialog : public TextDialog {
public:
    FormDialog() : TextDialog(kForm) {}
};

const char* kChoice = R"(
dialog 10 10 200 60
style WS_POPUP WS_CAPTION WS_SYSMENU WS_VISIBLE
caption "Choice"
font 8 "MS Shell Dlg"
control 1010 COMBOBOX "" 8 8 120 60 CBS_DROPDOWNLIST WS_TABSTOP WS_VISIBLE
control 1020 BUTTON "A" 140 8 40 10 BS_AUTORADIOBUTTON WS_GROUP WS_TABSTOP WS_VISIBLE
control 1021 BUTTON "B" 140 20 40 10 BS_AUTORADIOBUTTON WS_VISIBLE
control 1 BUTTON "OK" 140 40 50 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
)";

class ChoiceDialog : public TextDialog {
public:
    ChoiceDialog() : TextDialog(kChoice) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const char16_t* item : {u"One", u"Two", u"Three", u"Four"})
            SendDlgItemMessageW(m_hWnd, 1010, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(m_hWnd, 1010, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
};

// Runs the dialog's modal loop on a thread of its own, as the programs' dialog threads do.
template <typename Dialog = AlertDialog>
struct Running {
    Dialog dialog;
    std::future<INT_PTR> result;
    Running() {
        result = std::async(std::launch::async, [this] { return dialog.DoModal(); });
    }
    // The dialog once its modal loop waits for input (taken from the window manager: m_hWnd is the dialog
    // thread's).
    HWND hwnd() {
        HWND d = nullptr;
        vantu::test::waitUntil(
            [&] {
                auto open = vantu::ui::openDialogs();
                if (!open.empty()) d = open.back();
                return d != nullptr;
            },
            std::chrono::seconds(10));
        if (d) vantu::test::waitUntil([&] { return vantu::ui::Manager::get().isSettled(d); }, std::chrono::seconds(10));
        return d;
    }
    INT_PTR wait() {
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            vantu::ui::Manager::get().abortAll();
            return -99;
        }
        return result.get();
    }
};

TEST_F(GuiFrontEndTest, MouseClickOnTheDefaultButtonEndsTheDialog) {
    Running<> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Alert", origin, w, h));
    RECT ok = onScreen(d, 1, origin);
    // The default button's border is drawn in the accent colour; the caption bar above the client area.
    EXPECT_GT(countNear(RECT{ok.left, ok.top, ok.right, ok.top + 2}, Rgb{0, 120, 215}), (ok.right - ok.left));
    EXPECT_GT(countNear(RECT{origin.x + 2, origin.y - 20, origin.x + 30, origin.y - 4}, Rgb{0, 84, 166}), 200);
    // The text is drawn: dark pixels inside the static's rectangle.
    RECT text = onScreen(d, 100, origin);
    EXPECT_GT(countNear(text, Rgb{0, 0, 0}, 200), 20);
    // The error icon is red.
    RECT icon = onScreen(d, 102, origin);
    EXPECT_GT(countNear(RECT{icon.left, icon.top, icon.left + 32, icon.top + 32}, Rgb{220, 40, 40}), 200);
    click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_EQ(run.wait(), IDOK);
    EXPECT_TRUE(transcriptHas("action click 1"));
    EXPECT_TRUE(transcriptHas("close \"Alert\" result 1"));
}

TEST_F(GuiFrontEndTest, KeyboardFollowsTheDialogRules) {
    struct Case {
        std::vector<KeySym> keys;
        INT_PTR result;
        const char* action;
    };
    for (const Case& c : {Case{{XK_Return}, IDOK, "action enter"}, Case{{XK_Escape}, IDCANCEL, "action escape"},
                          Case{{XK_Tab, XK_Return}, IDCANCEL, "action enter"}}) {
        Running<> run;
        HWND d = run.hwnd();
        POINT origin;
        int w = 0, h = 0;
        ASSERT_TRUE(findWindow("Alert", origin, w, h));
        for (KeySym k : c.keys) {
            key(k);
            // Tab moves the focus from OK to Cancel before the next key goes out.
            if (k == XK_Tab)
                vantu::test::waitUntil([&] { return vantu::ui::snapshotControl(GetDlgItem(d, 2)).focused; },
                                       std::chrono::seconds(10));
        }
        EXPECT_EQ(run.wait(), c.result) << c.action;
        EXPECT_TRUE(transcriptHas(c.action));
        waitGone("Alert");
    }
}

TEST_F(GuiFrontEndTest, CheckBoxCloseBoxAndMnemonic) {
    {
        Running<> run;
        HWND d = run.hwnd();
        POINT origin;
        int w = 0, h = 0;
        ASSERT_TRUE(findWindow("Alert", origin, w, h));
        RECT box = onScreen(d, 1001, origin);
        click(box.left + 5, (box.top + box.bottom) / 2);
        vantu::test::waitUntil([&] { return IsDlgButtonChecked(d, 1001) == BST_CHECKED; }, std::chrono::seconds(2));
        EXPECT_EQ(IsDlgButtonChecked(d, 1001), static_cast<UINT>(BST_CHECKED));
        // The close box sits at the right end of the caption bar.
        click(origin.x + w - 12, origin.y - 11);
        EXPECT_EQ(run.wait(), IDCANCEL);
        EXPECT_TRUE(transcriptHas("action tick 1001"));
        EXPECT_TRUE(transcriptHas("action close"));
        waitGone("Alert");
    }
    {
        Running<> run;
        run.hwnd();
        POINT origin;
        int w = 0, h = 0;
        ASSERT_TRUE(findWindow("Alert", origin, w, h));
        KeyCode alt = XKeysymToKeycode(x_, XK_Alt_L);
        XTestFakeKeyEvent(x_, alt, True, CurrentTime);
        key(XK_c);
        XTestFakeKeyEvent(x_, alt, False, CurrentTime);
        XFlush(x_);
        EXPECT_EQ(run.wait(), IDCANCEL);
        EXPECT_TRUE(transcriptHas("action click 2"));
    }
}

// A worker moves the progress bar on another thread; the filled part grows on the screen.
TEST_F(GuiFrontEndTest, ProgressBarFillGrows) {
    Running<> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Alert", origin, w, h));
    RECT bar = onScreen(d, 1002, origin);
    HWND progress = GetDlgItem(d, 1002);
    int filled[3];
    int i = 0;
    for (int pos : {0, 30, 90}) {
        SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
        ASSERT_TRUE(gui_->waitPainted(5000));
        filled[i++] = countNear(bar, Rgb{6, 176, 37});
    }
    EXPECT_EQ(filled[0], 0);
    EXPECT_GT(filled[1], 0);
    EXPECT_GT(filled[2], filled[1] * 2);
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(run.wait(), IDOK);
}

// Typed text stays with the front end until other input follows; then it goes over whole, as a script's `type` does:
// one `action type` line and one change of the edit, never a change per key.
TEST_F(GuiFrontEndTest, TypedTextGoesOverWholeBeforeTheNextInput) {
    Running<FormDialog> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Form", origin, w, h));
    ASSERT_TRUE(vantu::ui::snapshotControl(GetDlgItem(d, 1003)).focused);
    for (KeySym k : {XK_a, XK_b, XK_BackSpace, XK_space, XK_c}) key(k);
    // Drawn in the edit before it is handed over: dark pixels of the text beyond the caret's.
    RECT edit = onScreen(d, 1003, origin);
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        gui_->waitPainted(2000);
        shown = countNear(RECT{edit.left + 3, edit.top + 2, edit.left + 30, edit.bottom - 2}, Rgb{0, 0, 0}, 200) > 20;
    }
    EXPECT_TRUE(shown);
    key(XK_Return);
    EXPECT_EQ(run.wait(), IDOK);
    std::vector<std::string> actions;
    int editChanges = 0;
    for (const auto& l : transcript_->lines()) {
        if (l.rfind("action ", 0) == 0) actions.push_back(l);
        if (l.rfind("change 1003 edit", 0) == 0) ++editChanges;
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"action type 1003 a c", "action enter"}));
    EXPECT_EQ(editChanges, 1);
}

// A label's mnemonic and a click give the keyboard to an edit; the typing goes over when the other input comes.
TEST_F(GuiFrontEndTest, LabelMnemonicAndClickFocusAnEdit) {
    Running<FormDialog> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Form", origin, w, h));
    auto focusedOn = [&](int id) {
        return vantu::test::waitUntil([&] { return vantu::ui::snapshotControl(GetDlgItem(d, id)).focused; },
                                      std::chrono::seconds(10));
    };
    KeyCode alt = XKeysymToKeycode(x_, XK_Alt_L);
    XTestFakeKeyEvent(x_, alt, True, CurrentTime);
    key(XK_p);
    XTestFakeKeyEvent(x_, alt, False, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(focusedOn(1004));
    key(XK_x);
    RECT first = onScreen(d, 1003, origin);
    click(first.left + 10, (first.top + first.bottom) / 2);
    ASSERT_TRUE(focusedOn(1003));
    key(XK_y);
    key(XK_Return);
    EXPECT_EQ(run.wait(), IDOK);
    std::vector<std::string> actions;
    for (const auto& l : transcript_->lines())
        if (l.rfind("action ", 0) == 0) actions.push_back(l);
    EXPECT_EQ(actions, (std::vector<std::string>{"action type 1004 x", "action type 1003 y", "action enter"}));
}

const char* kFolder = R"(
dialog 10 10 250 100
style WS_POPUP WS_CAPTION WS_SYSMENU WS_VISIBLE
caption "Folder"
font 8 "MS Shell Dlg"
control 1001 EDIT "" 8 20 170 12 WS_VISIBLE WS_TABSTOP
control 1002 BUTTON "Browse..." 185 20 55 14 WS_VISIBLE WS_TABSTOP
control 2 BUTTON "Cancel" 75 80 55 14 WS_VISIBLE WS_TABSTOP
control 1004 BUTTON "< &Back" 135 80 55 14 WS_VISIBLE WS_TABSTOP
control 1 BUTTON "&Next >" 190 80 55 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
)";

// The folder page's buttons, the focus on Next as the page puts it; any button ends the dialog with its id.
class FolderDialog : public TextDialog {
public:
    FolderDialog() : TextDialog(kFolder) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
        return FALSE;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == 1002 || LOWORD(wParam) == 1004)) {
            ::EndDialog(m_hWnd, LOWORD(wParam));
            return TRUE;
        }
        return TextDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

// Tab to a push button: it wears the default button's frame in the accent colour, Next no longer does, and Enter
// presses the focused button.
TEST_F(GuiFrontEndTest, TheFocusedPushButtonWearsTheDefaultFrameAndTakesEnter) {
    struct Row {
        const char* name;
        std::vector<int> focusPath;  // the control each Tab moves the focus to
    };
    const Row rows[] = {
        {"Browse...", {1001, 1002}},
        {"Cancel", {1001, 1002, IDCANCEL}},
        {"< Back", {1001, 1002, IDCANCEL, 1004}},
    };
    const Rgb accent{0, 120, 215};
    for (const Row& row : rows) {
        Running<FolderDialog> run;
        HWND d = run.hwnd();
        POINT origin;
        int w = 0, h = 0;
        ASSERT_TRUE(findWindow("Folder", origin, w, h)) << row.name;
        for (int id : row.focusPath) {
            key(XK_Tab);
            ASSERT_TRUE(vantu::test::waitUntil([&] { return vantu::ui::snapshotControl(GetDlgItem(d, id)).focused; },
                                               std::chrono::seconds(10)))
                << row.name;
        }
        int focused = row.focusPath.back();
        RECT button = onScreen(d, focused, origin), next = onScreen(d, IDOK, origin);
        auto topEdge = [](RECT r) { return RECT{r.left, r.top, r.right, r.top + 2}; };
        EXPECT_TRUE(vantu::test::waitUntil(
            [&] { return countNear(topEdge(button), accent) > button.right - button.left; }, std::chrono::seconds(10)))
            << row.name;
        EXPECT_LT(countNear(topEdge(next), accent), (next.right - next.left) / 4) << row.name;
        key(XK_Return);
        EXPECT_EQ(run.wait(), focused) << row.name;
        waitGone("Folder");
    }
}

// A click opens the combo box's list in a window of its own; a click on an entry chooses it and the arrow keys step,
// each written as the script's `select`.
TEST_F(GuiFrontEndTest, ComboListOpensAndChooses) {
    Running<ChoiceDialog> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Choice", origin, w, h));
    RECT combo = onScreen(d, 1010, origin);
    click(combo.left + 20, combo.top + 8);
    POINT list;
    int lw = 0, lh = 0;
    ASSERT_TRUE(findWindow("ComboLBox", list, lw, lh, false));
    list.x -= 1, list.y -= 23;  // no caption bar on the list
    EXPECT_EQ(list.x, combo.left);
    EXPECT_GE(list.y, combo.top + 20);
    // The entries in rows of equal height: the third one.
    click(list.x + 10, list.y + 1 + (lh - 2) * 5 / 8);
    auto selected = [&](int index) {
        return vantu::test::waitUntil([&] { return SendDlgItemMessageW(d, 1010, CB_GETCURSEL, 0, 0) == index; },
                                      std::chrono::seconds(10));
    };
    ASSERT_TRUE(selected(2));
    vantu::test::waitUntil([&] { return vantu::ui::snapshotControl(GetDlgItem(d, 1010)).focused; },
                           std::chrono::seconds(10));
    key(XK_Up);
    ASSERT_TRUE(selected(1));
    key(XK_Return);
    EXPECT_EQ(run.wait(), IDOK);
    std::vector<std::string> actions;
    for (const auto& l : transcript_->lines())
        if (l.rfind("action ", 0) == 0) actions.push_back(l);
    EXPECT_EQ(actions,
              (std::vector<std::string>{"action select 1010 Three", "action select 1010 Two", "action enter"}));
}

// A window that paints itself, as the status box does, shows its fills, frames and text as its device context drew
// them once the context is released; being topmost, it lies above the open dialog.
TEST_F(GuiFrontEndTest, SelfPaintedTopmostWindowLiesAboveTheDialog) {
    Running<> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Alert", origin, w, h));
    RECT page{};
    GetWindowRect(d, &page);
    HWND box = CreateWindowExW(WS_EX_TOPMOST, u"#32770", u"Status", WS_POPUP, page.left + 20, page.top + 20, 200, 40,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(box);
    ShowWindow(box, SW_SHOW);
    HDC dc = GetDC(box);
    RECT all{0, 0, 200, 40};
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 30)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, red);
    FrameRect(dc, &all, blue);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, u"Working", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(box, dc);
    DeleteObject(red);
    DeleteObject(blue);
    POINT at;
    int bw = 0, bh = 0;
    ASSERT_TRUE(findWindow("Status", at, bw, bh, false));
    at.x -= 1, at.y -= 23;  // drawn without a caption bar
    EXPECT_EQ(bw, 200);
    EXPECT_GT(countNear(RECT{at.x + 2, at.y + 2, at.x + 40, at.y + 38}, Rgb{200, 30, 30}), 900);
    EXPECT_EQ(countNear(RECT{at.x, at.y, at.x + 200, at.y + 1}, Rgb{0, 0, 255}), 200);
    EXPECT_GT(countNear(RECT{at.x + 60, at.y + 10, at.x + 140, at.y + 30}, Rgb{255, 255, 255}, 120), 20);
    // Stacked above the dialog's window.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n);
    std::vector<std::string> order;
    for (unsigned i = 0; i < n; ++i) {
        char* name = nullptr;
        if (XFetchName(x_, children[i], &name) && name) order.emplace_back(name);
        if (name) XFree(name);
    }
    if (children) XFree(children);
    auto alert = std::find(order.begin(), order.end(), "Alert"),
         status = std::find(order.begin(), order.end(), "Status");
    ASSERT_NE(alert, order.end());
    ASSERT_NE(status, order.end());
    EXPECT_GT(status - order.begin(), alert - order.begin());
    EXPECT_TRUE(transcriptHas("draw \"Status\" \"Working\""));
    DestroyWindow(box);
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(run.wait(), IDOK);
}

// The arrows on a radio button tick the next one of the group, written as the script's `tick`.
TEST_F(GuiFrontEndTest, ArrowsOnARadioButtonTickTheNext) {
    Running<ChoiceDialog> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Choice", origin, w, h));
    key(XK_Tab);
    vantu::test::waitUntil([&] { return vantu::ui::snapshotControl(GetDlgItem(d, 1020)).focused; },
                           std::chrono::seconds(30));
    ASSERT_TRUE(vantu::ui::snapshotControl(GetDlgItem(d, 1020)).focused);
    key(XK_Down);
    key(XK_Down);
    vantu::test::waitUntil([&] { return IsDlgButtonChecked(d, 1020) == BST_CHECKED; }, std::chrono::seconds(30));
    key(XK_Return);
    EXPECT_EQ(run.wait(), IDOK);
    std::vector<std::string> actions;
    for (const auto& l : transcript_->lines())
        if (l.rfind("action ", 0) == 0) actions.push_back(l);
    EXPECT_EQ(actions, (std::vector<std::string>{"action tick 1021", "action tick 1020", "action enter"}));
}

// Alt+Down opens a combo box's list from the keyboard; the arrows mark an entry, and leaving the list with Tab takes
// it, written as the script's `select`.
TEST_F(GuiFrontEndTest, AltDownOpensTheListAndLeavingItTakesTheMarkedEntry) {
    Running<ChoiceDialog> run;
    HWND d = run.hwnd();
    POINT origin;
    int w = 0, h = 0;
    ASSERT_TRUE(findWindow("Choice", origin, w, h));
    for (int i = 0; i < 2000 && !vantu::ui::snapshotControl(GetDlgItem(d, 1010)).focused; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    KeyCode alt = XKeysymToKeycode(x_, XK_Alt_L);
    XTestFakeKeyEvent(x_, alt, True, CurrentTime);
    key(XK_Down);
    XTestFakeKeyEvent(x_, alt, False, CurrentTime);
    XFlush(x_);
    POINT list;
    int lw = 0, lh = 0;
    ASSERT_TRUE(findWindow("ComboLBox", list, lw, lh, false));
    key(XK_Down);
    key(XK_Down);
    key(XK_Tab);
    for (int i = 0; i < 2000 && SendDlgItemMessageW(d, 1010, CB_GETCURSEL, 0, 0) != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(SendDlgItemMessageW(d, 1010, CB_GETCURSEL, 0, 0), 2);
    for (int i = 0; i < 2000 && !vantu::ui::snapshotControl(GetDlgItem(d, 1020)).focused; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(vantu::ui::snapshotControl(GetDlgItem(d, 1020)).focused);
    key(XK_Return);
    EXPECT_EQ(run.wait(), IDOK);
    EXPECT_TRUE(transcriptHas("action select 1010 Three"));
}

// A display that takes the connection and never answers (an expired forwarded display): the probe gives up after a
// few seconds instead of hanging the start for ever.
TEST(GuiDisplayTest, ADisplayThatNeverAnswersIsUnreachableAfterTheDeadline) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int number = -1;
    for (int n = 90; n < 190 && number < 0; ++n) {
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
    }
    ASSERT_GE(number, 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::string display = "127.0.0.1:" + std::to_string(number);
    const char* before = std::getenv("DISPLAY");
    std::string saved = before ? before : "";
    ::setenv("DISPLAY", display.c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    auto reachable = std::async(std::launch::async, [] { return vantu::ui::GuiFrontEnd::displayReachable(); });
    bool answered = reachable.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the probe still waits after 30 s";
    if (answered) {
        EXPECT_FALSE(reachable.get());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    if (answered) {
        std::string error;
        auto gui =
            vantu::ui::GuiFrontEnd::create("Test", display, std::make_shared<vantu::ui::Transcript>("", "Test"), error);
        EXPECT_FALSE(gui);
        EXPECT_NE(error.find("does not answer"), std::string::npos) << error;
    }
    if (before)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    // The listener stays open: the probes' threads (detached, never joined) wait on it until the process ends, so
    // that none wakes up and runs in Xlib while the process exits.
    if (!answered) std::quick_exit(1);
}

// A server that resets when its last client goes (as a plain Xvfb does): the probe's connection stays open for the
// front end, so the server never resets between the probe and the front end's start. Atoms live until a reset: one
// interned by a client that has gone since is still there while the probe's connection is.
TEST(GuiDisplayTest, TheProbesConnectionIsKeptSoTheServerDoesNotReset) {
    vantu::test::XvfbServer own("640x480x24");
    if (!own.ok()) GTEST_SKIP() << "no Xvfb: " << own.why();
    const char* before = std::getenv("DISPLAY");
    std::string saved = before ? before : "";
    ::setenv("DISPLAY", own.display().c_str(), 1);
    EXPECT_TRUE(vantu::ui::GuiFrontEnd::displayReachable());
    Display* first = XOpenDisplay(own.display().c_str());
    ASSERT_TRUE(first);
    Atom atom = XInternAtom(first, "VANTU_PROBE_KEPT", False);
    XSync(first, False);
    XCloseDisplay(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Display* second = XOpenDisplay(own.display().c_str());
    ASSERT_TRUE(second);
    EXPECT_EQ(XInternAtom(second, "VANTU_PROBE_KEPT", True), atom);
    XCloseDisplay(second);
    // The front end takes the kept connection.
    std::string error;
    auto gui = vantu::ui::GuiFrontEnd::create("Test", "", std::make_shared<vantu::ui::Transcript>("", "Test"), error);
    EXPECT_TRUE(gui) << error;
    if (gui) gui->finish();
    vantu::ui::setScreenSize(1024, 768);
    if (before)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// The X libraries are opened when the graphical front end is first chosen: without them a display that answers
// reads as one that cannot be reached, with the same message, and no front end starts.
TEST(GuiDisplayTest, MissingXLibrariesReadAsAnUnreachableDisplay) {
    vantu::test::XvfbServer own("640x480x24");
    if (!own.ok()) GTEST_SKIP() << "no Xvfb: " << own.why();
    const char* before = std::getenv("DISPLAY");
    std::string saved = before ? before : "";
    ::setenv("DISPLAY", own.display().c_str(), 1);
    for (int missing = 0; missing < 4; ++missing) {
        vantu::ui::XLibrary::Names names;
        std::string* which[] = {&names.x11, &names.xrender, &names.fontconfig, &names.xft};
        *which[missing] = "libvantu-missing-" + std::to_string(missing) + ".so.1";
        vantu::ui::XLibrary::ScopedNames scoped(names);
        std::string error;
        EXPECT_FALSE(vantu::ui::XLibrary::get(error));
        EXPECT_NE(error.find(*which[missing]), std::string::npos) << error;
        EXPECT_FALSE(vantu::ui::GuiFrontEnd::displayReachable()) << missing;
        error.clear();
        auto gui = vantu::ui::GuiFrontEnd::create("Test", own.display(),
                                                  std::make_shared<vantu::ui::Transcript>("", "Test"), error);
        EXPECT_FALSE(gui);
        EXPECT_EQ(error, "Test: the display " + own.display() + " cannot be reached");
    }
    // With its libraries the same display is reached.
    EXPECT_TRUE(vantu::ui::GuiFrontEnd::displayReachable());
    if (before)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

}  // namespace

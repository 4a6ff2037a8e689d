#pragma once
// Front ends show the window manager's dialogs: the headless answer-script front end, the terminal and the X11 one. The
// window manager tells the current front end when a dialog's modal loop starts and ends, when a control of an open
// dialog changes and when text is drawn; the front end acts through posted input (keys, clicks).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinGdi.h"
#include "platform/win/WinUser.h"

namespace vantu::ui {

struct ControlSnapshot {
    HWND hwnd = nullptr;
    int id = 0;
    std::string className;  // upper-case class name, or the window class as registered
    std::string role;       // button, radio, checkbox, default, static, icon, edit, combo, progress, list, ...
    std::u16string text;
    RECT rect{};  // pixels in the dialog's client area
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    bool isDefault = false;
    bool focused = false;
    std::string detail;  // icon kind, combo entries, progress position, list contents
    std::vector<std::u16string> items;
    int selected = -1;
    bool dropped = false;  // a combo box's list is open, with the entry `hot` marked
    int hot = -1;
    int caret = 0;  // an edit's insertion point
    int position = 0;
    int rangeMin = 0;
    int rangeMax = 100;
};

struct DialogSnapshot {
    HWND hwnd = nullptr;
    std::u16string caption;
    int templateId = 0;
    RECT rect{};  // pixels on the screen
    DWORD style = 0;
    DWORD exStyle = 0;
    bool hasCloseBox = false;
    int baseX = 6;   // pixels per 4 horizontal dialog units
    int baseY = 13;  // pixels per 8 vertical dialog units
    std::vector<ControlSnapshot> controls;
    const ControlSnapshot* control(int id) const;
};

// One drawing call a window made on a device context of its own, with the context's font and colours at that call.
struct PaintRecord {
    enum class Op { Fill, Frame, Text };
    Op op = Op::Fill;
    RECT rect{};
    COLORREF colour = 0;  // the brush's (Fill, Frame) or the text colour (Text)
    std::u16string text;  // mnemonic marks already taken out where DrawText would
    UINT format = 0;      // DrawText's DT_ flags
    LOGFONTW font{};
    int bkMode = 0;
    COLORREF bkColour = 0;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void dialogOpened(const DialogSnapshot& dialog) = 0;
    virtual void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) = 0;
    virtual void controlChanged(HWND dialog, const ControlSnapshot& control) { (void)dialog, (void)control; }
    virtual void textDrawn(HWND hwnd, const std::u16string& text, const RECT& rect, UINT format) {
        (void)hwnd, (void)text, (void)rect, (void)format;
    }
    virtual void windowShown(HWND hwnd, bool shown) { (void)hwnd, (void)shown; }
    // What a window drew on a device context, handed over when the context is released.
    virtual void painted(HWND hwnd, const std::vector<PaintRecord>& records) { (void)hwnd, (void)records; }
    // Called once when the program ends normally; returns the exit status the front end asks for.
    virtual int finish() { return 0; }
};

void setFrontEnd(std::shared_ptr<FrontEnd> frontEnd);
std::shared_ptr<FrontEnd> frontEnd();

// A snapshot of a dialog and its children, taken under the window manager's lock.
DialogSnapshot snapshotDialog(HWND dialog);
ControlSnapshot snapshotControl(HWND control);

// Input for front ends, safe from any thread: keys go to the dialog's focused control, clicks to the control.
void postKey(HWND dialog, WPARAM virtualKey);
void postChar(HWND dialog, char16_t ch);
void postClick(HWND control);
void postClose(HWND dialog);

// The dialogs whose modal loops run now, in the order they opened.
std::vector<HWND> openDialogs();

// The size in pixels of the screen the front end shows windows on (1024 x 768 until a front end sets it): the desktop
// window's rectangle, which centred dialogs centre on.
void setScreenSize(int width, int height);

// Ends the program at once after a front-end failure: runs the emergency hooks, then _exit(status).
[[noreturn]] void failFast(const std::string& message, int status = 3);
// Hooks that must run on every way out of the program, normal or not (restoring system policies).
void addEmergencyHook(std::function<void()> hook);
void runEmergencyHooks();
// Thrown by failFast on the failing thread when a fail handler is set.
struct FrontEndFailure {
    std::string message;
    explicit FrontEndFailure(std::string m) : message(std::move(m)) {}
};
// Text in double quotes with backslash escapes, as the transcript writes it.
std::string quoteText(const std::u16string& text);
// Replaces failFast's exit for unit tests: the handler gets the message and every modal loop is ended.
void setFailHandler(std::function<void(const std::string&)> handler);

}  // namespace vantu::ui

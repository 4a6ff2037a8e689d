/*
 * Connects the window manager to the installed front end and gives front ends read access and
 * input. Snapshots copy a dialog's or control's state under the manager's window lock, so a front
 * end reads plain values instead of live windows, and input reaches windows only as posted
 * messages, keys going to the focused control. One mutex guards the current front end, the
 * emergency hooks and the fail handler; each is copied or swapped out under it and then called
 * without it. failFast either passes the message to a fail handler, aborts every modal loop and
 * throws FrontEndFailure, or prints it, runs the hooks and exits at once.
 */
#include "platform/ui/wm/FrontEnd.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ui/wm/ControlKinds.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

std::mutex g_mu;
std::shared_ptr<FrontEnd> g_frontEnd;
// The hook list and the fail handler are allocated and never freed, so they are still there while
// static objects are destroyed at exit.
std::vector<std::function<void()>>* g_hooks = new std::vector<std::function<void()>>();
std::function<void(const std::string&)>* g_failHandler = new std::function<void(const std::string&)>();

}  // namespace

// Works on the UTF-8 form: a double quote or backslash gets a backslash before it and newline and
// carriage return become \n and \r, so say "hi" is written as "say \"hi\"".
std::string quoteText(const std::u16string& text) {
    std::string out = "\"";
    for (char c : toUtf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

namespace {

// Copies one window into a snapshot; the caller holds the window lock, and focus is the dialog's
// focused window, compared with this one to set focused; the role comes from the kind's roleOf
// when it has one, else from its fixed role.
ControlSnapshot snapshotLocked(const Window& w, HWND focus) {
    const ControlKind& kind = controlKind(w.kind);
    ControlSnapshot c;
    c.hwnd = w.hwnd;
    c.id = w.id;
    c.className = toUtf8(w.className);
    c.role = kind.roleOf ? kind.roleOf(w) : kind.role;
    c.text = w.text;
    c.rect = w.rect;
    c.visible = (w.style & WS_VISIBLE) != 0;
    c.enabled = (w.style & WS_DISABLED) == 0;
    c.checked = w.check == BST_CHECKED;
    c.isDefault = w.kind == Kind::Button && (w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    c.focused = focus == w.hwnd;
    c.items = w.items;
    c.selected = w.cursel;
    c.dropped = w.dropped;
    c.hot = w.hot;
    // The caret is clamped to the text length, so a caret left past the end of shortened text
    // reads as the end.
    c.caret = static_cast<int>(std::min(w.caret, w.text.size()));
    c.position = w.pos;
    c.rangeMin = w.rangeMin;
    c.rangeMax = w.rangeMax;
    if (kind.detail) c.detail = kind.detail(w);
    return c;
}

// The dialog's focused control, or the dialog itself where none has the focus.
HWND focusOf(HWND dialog) {
    auto d = Manager::get().lockWindow(dialog);
    // find succeeds only for a window the manager still knows, so a focus handle left on a
    // destroyed control falls back to the dialog.
    return d && d->focus && d.find(d->focus) ? d->focus : dialog;
}

}  // namespace

// The first control with the id, or null; later controls with the same id are never found.
const ControlSnapshot* DialogSnapshot::control(int id) const {
    for (const auto& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

void setFrontEnd(std::shared_ptr<FrontEnd> frontEnd) {
    std::lock_guard lk(g_mu);
    g_frontEnd = std::move(frontEnd);
}

std::shared_ptr<FrontEnd> frontEnd() {
    std::lock_guard lk(g_mu);
    return g_frontEnd;
}

DialogSnapshot snapshotDialog(HWND dialog) {
    DialogSnapshot s;
    auto d = Manager::get().lockWindow(dialog);
    if (!d) return s;
    s.hwnd = dialog;
    s.caption = d->text;
    s.templateId = d->templateId;
    s.rect = d->rect;
    s.style = d->style;
    s.exStyle = d->exStyle;
    s.hasCloseBox = (d->style & WS_SYSMENU) && (d->style & WS_CAPTION) == WS_CAPTION;
    s.baseX = d->baseX;
    s.baseY = d->baseY;
    // Controls keep the order of d->children, and a child handle that no longer resolves is left
    // out.
    for (HWND c : d->children) {
        if (Window* w = d.find(c)) s.controls.push_back(snapshotLocked(*w, d->focus));
    }
    return s;
}

ControlSnapshot snapshotControl(HWND control) {
    auto w = Manager::get().lockWindow(control);
    if (!w) return {};
    Window* root = w.get();
    while (root && (root->style & WS_CHILD) && root->parent) root = w.find(root->parent);
    return snapshotLocked(*w, root ? root->focus : nullptr);
}

// Posting does not wait for the dialog's thread, so a front end can call these from its own
// thread.
void postKey(HWND dialog, WPARAM virtualKey) { PostMessageW(focusOf(dialog), WM_KEYDOWN, virtualKey, 0); }

void postChar(HWND dialog, char16_t ch) { PostMessageW(focusOf(dialog), WM_CHAR, ch, 0); }

void postClick(HWND control) { PostMessageW(control, BM_CLICK, 0, 0); }

// SC_CLOSE acts as a click on the close box would.
void postClose(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::vector<HWND> openDialogs() { return Manager::get().modalDialogs(); }

void setScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    auto& m = Manager::get();
    // Nothing changes when the desktop window cannot be locked.
    if (auto d = m.lockWindow(m.desktop())) d->rect = RECT{0, 0, width, height};
}

void addEmergencyHook(std::function<void()> hook) {
    std::lock_guard lk(g_mu);
    g_hooks->push_back(std::move(hook));
}

void runEmergencyHooks() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lk(g_mu);
        hooks.swap(*g_hooks);
    }
    // Hooks run in reverse order of adding; since the list was swapped out, a later call runs only
    // hooks added after this one.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

void setFailHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lk(g_mu);
    *g_failHandler = std::move(handler);
}

// The handler is copied under the lock and called without it; with a handler the failing thread
// unwinds by exception after all modal loops are aborted, without one the message is flushed to
// stderr before the hooks run and _exit ends the process without static destructors or atexit
// handlers.
void failFast(const std::string& message, int status) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lk(g_mu);
        handler = *g_failHandler;
    }
    if (handler) {
        handler(message);
        Manager::get().abortAll();
        throw FrontEndFailure(message);
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    runEmergencyHooks();
    _exit(status);
}

}  // namespace vantu::ui

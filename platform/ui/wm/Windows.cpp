// Windows and window classes: creation, destruction, geometry, text, focus and the default window procedure.

#include <map>

#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/HostWindows.h"
#include "platform/ui/wm/WindowManager.h"

using vantu::ui::HostWindows;
using vantu::ui::Kind;
using vantu::ui::Manager;
using vantu::ui::Window;

namespace {

// Owns a copy of the name so that the stored wc.lpszClassName can point into the table.
struct RegisteredClass {
    std::u16string name;
    WNDCLASSW wc;
};

std::map<std::u16string, RegisteredClass>& classes() {
    static auto* table = new std::map<std::u16string, RegisteredClass>();
    return *table;
}

// Only one integer-atom value is recognized, and it maps to "#32770". Any other atom gives an
// empty name, and CreateWindowExW rejects that.
std::u16string className(LPCWSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) {
        switch (reinterpret_cast<uintptr_t>(name)) {
            case 0x8002:
                return u"#32770";
            default:
                return {};
        }
    }
    return name;
}

bool isTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

// The top-level window a window belongs to.
HWND rootOf(HWND hwnd) {
    auto lk = Manager::get().lock();
    Window* w = lk.find(hwnd);
    while (w && !isTopLevel(*w) && w->parent) {
        Window* p = lk.find(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

// Only top-level windows other than the desktop are reported to the front end; changes to children
// are not.
void notifyShown(HWND hwnd, bool shown) {
    bool topLevel = false;
    {
        auto w = Manager::get().lockWindow(hwnd);
        topLevel = w && isTopLevel(*w) && hwnd != Manager::get().desktop();
    }
    if (topLevel) {
        if (auto fe = vantu::ui::frontEnd()) fe->windowShown(hwnd, shown);
    }
}

}  // namespace

// Names are keyed in lower case, so classes that differ only in case collide. A name that is
// already registered, or that names a built-in kind, fails with 0.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName) return 0;
    auto lk = Manager::get().lock();
    std::u16string key = vantu::ui::toLower(wc->lpszClassName);
    if (classes().count(key) || vantu::ui::kindOfClass(key) != Kind::Window) return 0;
    RegisteredClass rc{wc->lpszClassName, *wc};
    classes()[key] = rc;
    // Repoints the stored class name at the table's own string, so it does not depend on the
    // caller's buffer.
    classes()[key].wc.lpszClassName = classes()[key].name.c_str();
    // The atom comes from the table size. The first class gets 0xC001 and the second 0xC002.
    return static_cast<ATOM>(0xC000 + classes().size());
}

// Registered classes come first. A built-in kind gets a synthesized WNDCLASSW that holds only its
// procedure and the caller's name pointer.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* wc) {
    std::u16string n = className(name);
    auto lk = Manager::get().lock();
    auto it = classes().find(vantu::ui::toLower(n));
    if (it != classes().end()) {
        if (wc) *wc = it->second.wc;
        return TRUE;
    }
    Kind k = vantu::ui::kindOfClass(n);
    if (k == Kind::Window) return FALSE;
    if (wc) {
        *wc = WNDCLASSW{};
        wc->lpfnWndProc = k == Kind::Dialog ? DefDlgProcW : vantu::ui::controlProc;
        wc->lpszClassName = name;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR classNameArg, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE, void* param) {
    auto& m = Manager::get();
    std::u16string cls = className(classNameArg);
    if (cls.empty()) return nullptr;
    auto w = std::make_unique<Window>();
    w->kind = vantu::ui::kindOfClass(cls);
    if (w->kind == Kind::Window) {
        auto lk = m.lock();
        auto it = classes().find(vantu::ui::toLower(cls));
        if (it == classes().end()) return nullptr;
        w->proc = it->second.wc.lpfnWndProc;
        cls = it->second.name;
    } else if (w->kind == Kind::Dialog) {
        w->proc = DefDlgProcW;
    } else {
        w->proc = vantu::ui::controlProc;
    }
    // A child needs a parent that exists and takes its control id from menuOrId. For a top-level
    // window the parent argument becomes its owner instead.
    if ((style & WS_CHILD) != 0) {
        if (!m.lockWindow(parent)) return nullptr;
        w->parent = parent;
        w->id = static_cast<int>(reinterpret_cast<uintptr_t>(menuOrId));
    } else {
        w->owner = parent;
    }
    w->className = cls;
    // An integer-resource title is not read as text and gives an empty title.
    w->text = windowName && !IS_INTRESOURCE(windowName) ? std::u16string(windowName) : std::u16string();
    w->style = style;
    w->exStyle = exStyle;
    w->rect = RECT{x, y, x + width, y + height};
    HWND hwnd = m.create(std::move(w));
    // The create hook runs after the record exists but before WM_CREATE, so objects attached there
    // can already handle it.
    m.runCreateHook(hwnd);
    CREATESTRUCTW cs{param,      nullptr,      menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, classNameArg, exStyle};
    // As in Win32, returning -1 from WM_CREATE destroys the window and makes the creation fail.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Only windows created with WS_VISIBLE are reported as shown here; the others are reported
    // later through ShowWindow.
    if (style & WS_VISIBLE) notifyShown(hwnd, true);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    auto& m = Manager::get();
    std::vector<HWND> children;
    std::vector<HWND> owned;
    bool wasVisible = false;
    {
        auto w = m.lockWindow(hwnd);
        // The destroying flag makes a nested call for the same window return FALSE, for example
        // from a WM_DESTROY handler. The desktop is never destroyed.
        if (!w || w->destroying || hwnd == m.desktop()) return FALSE;
        w->destroying = true;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        children = w->children;
        // allWindows re-locks the recursive mutex that this handle already holds. Only owned
        // windows of the calling thread are collected.
        for (HWND other : m.allWindows()) {
            Window* o = w.find(other);
            if (o && o->owner == hwnd && o->thread == std::this_thread::get_id()) owned.push_back(other);
        }
    }
    // The steps run in order. Owned windows go first, then the front end is told the window is
    // hidden. WM_DESTROY comes next, while the children still exist, then each child is destroyed
    // recursively, and WM_NCDESTROY comes last. Only then is the record removed.
    for (HWND o : owned) DestroyWindow(o);
    if (wasVisible) notifyShown(hwnd, false);
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : children) DestroyWindow(c);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    {
        auto lk = m.lock();
        auto st = m.currentThread();
        std::lock_guard sl(st->mu);
        if (st->focus == hwnd) st->focus = nullptr;
    }
    HFONT ownedFont = nullptr;
    if (auto w = m.lockWindow(hwnd)) ownedFont = w->ownedFont;
    m.remove(hwnd);
    // The font is read before remove frees the record, and deleted after it, when nothing can
    // still use it.
    if (ownedFont) DeleteObject(ownedFont);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (HostWindows::isForeign(hwnd)) return HostWindows::findForeign(hwnd) ? TRUE : FALSE;
    auto w = Manager::get().lockWindow(hwnd);
    // A window in the middle of destruction already counts as gone.
    return w && !w->destroying ? TRUE : FALSE;
}

// Every window on the parent chain must have WS_VISIBLE. The walk ends TRUE at a window with no
// parent; a chain that breaks at a missing parent gives FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    auto lk = Manager::get().lock();
    for (Window* w = lk.find(hwnd); w; w = lk.find(w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto w = Manager::get().lockWindow(hwnd);
    return w && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        auto w = Manager::get().lockWindow(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // A change happened exactly when the old disabled state equals the new enable flag. For
    // example, a window that was disabled and is now enabled gives true == true. Only a change
    // sends WM_ENABLE.
    if (wasDisabled == static_cast<bool>(enable)) {
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        vantu::ui::notifyTextChanged(hwnd);
    }
    // Returns whether the window was disabled before, as Win32 does.
    return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    bool was = false;
    bool visible = cmd != SW_HIDE;
    bool minimizedBefore = false, minimizedAfter = false;
    {
        auto w = Manager::get().lockWindow(hwnd);
        if (!w) return FALSE;
        was = (w->style & WS_VISIBLE) != 0;
        minimizedBefore = w->minimized;
        // SW_HIDE leaves the minimized flag alone; every other command except the two minimize
        // commands clears it.
        if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE)
            w->minimized = true;
        else if (cmd != SW_HIDE)
            w->minimized = false;
        minimizedAfter = w->minimized;
        if (visible)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
    }
    if (was != visible) SendMessageW(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    // WM_SHOWWINDOW is sent only when visibility changes, but the front end is also told when only
    // the minimized state changes.
    if (was != visible || minimizedBefore != minimizedAfter) {
        notifyShown(hwnd, visible);
        vantu::ui::notifyTextChanged(hwnd);
    }
    return was ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    auto w = Manager::get().lockWindow(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    {
        auto w = Manager::get().lockWindow(hwnd);
        if (!w) return FALSE;
        // A move keeps the old size. For example, a 100 x 50 window moved to (10, 20) gets {10,
        // 20, 110, 70}. A resize then keeps the new top-left corner.
        if ((flags & SWP_NOMOVE) == 0) {
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = RECT{x, y, x + width, y + height};
        }
        if ((flags & SWP_NOSIZE) == 0) {
            w->rect.right = w->rect.left + cx;
            w->rect.bottom = w->rect.top + cy;
        }
        if ((flags & SWP_NOZORDER) == 0) {
            if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    // Visibility changes go through ShowWindow, so messages and front-end notices match a direct
    // ShowWindow call. Activation flags are ignored.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    vantu::ui::notifyTextChanged(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A child's rect is relative to its parent's client area, so the parents' offsets are added up to
// the top-level window. For example, {5, 5, 25, 15} inside a dialog at (100, 50) gives {105, 55,
// 125, 65}.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto lk = Manager::get().lock();
    Window* w = lk.find(hwnd);
    if (!w || !rect) return FALSE;
    RECT r = w->rect;
    for (Window* p = lk.find(w->parent); p && !isTopLevel(*w); p = lk.find(p->parent)) {
        r.left += p->rect.left, r.right += p->rect.left, r.top += p->rect.top, r.bottom += p->rect.top;
        w = p;
        if (isTopLevel(*p)) break;
    }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto w = Manager::get().lockWindow(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    RECT r;
    if (!GetWindowRect(hwnd, &r) || !point) return FALSE;
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    RECT r;
    if (!GetWindowRect(hwnd, &r) || !point) return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

// A null window stands for the screen origin. The return value packs the x offset in its low word
// and the y offset in its high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    if (from) GetWindowRect(from, &a);
    if (to) GetWindowRect(to, &b);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.left - b.left;
        points[i].y += a.top - b.top;
    }
    return MAKELONG(static_cast<WORD>(a.left - b.left), static_cast<WORD>(a.top - b.top));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // Goes through WM_SETTEXT so that window procedures see the change. A null text becomes an
    // empty string.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

namespace {

// Callers guarantee max >= 1. At most max - 1 units are copied and a null always follows. For
// example, "Hello" with max 4 gives "Hel" and returns 3.
int copyText(const std::u16string& text, LPWSTR buffer, int max) {
    int n = std::min<int>(static_cast<int>(text.size()), max - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

}  // namespace

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    if (HostWindows::isForeign(hwnd)) {
        auto other = HostWindows::findForeign(hwnd);
        return copyText(other ? other->title : std::u16string(), buffer, max);
    }
    auto w = Manager::get().lockWindow(hwnd);
    return copyText(w ? w->text : std::u16string(), buffer, max);
}

int GetWindowTextLengthW(HWND hwnd) {
    if (HostWindows::isForeign(hwnd)) {
        auto other = HostWindows::findForeign(hwnd);
        return other ? static_cast<int>(other->title.size()) : 0;
    }
    auto w = Manager::get().lockWindow(hwnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    if (HostWindows::isForeign(hwnd)) {
        auto other = HostWindows::findForeign(hwnd);
        return other ? copyText(other->className, buffer, max) : 0;
    }
    auto w = Manager::get().lockWindow(hwnd);
    return w ? copyText(w->className, buffer, max) : 0;
}

HWND GetParent(HWND hwnd) {
    auto w = Manager::get().lockWindow(hwnd);
    if (!w) return nullptr;
    // For a top-level window this returns the owner, and for a child its parent.
    return isTopLevel(*w) ? w->owner : w->parent;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    auto w = Manager::get().lockWindow(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    // Relations follow the order of the parent's children list. For a window without a parent,
    // only GW_OWNER and GW_CHILD give an answer.
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    Window* p = w.find(w->parent);
    if (!p) return nullptr;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (relation == GW_HWNDNEXT) return it + 1 < p->children.end() ? *(it + 1) : nullptr;
    if (relation == GW_HWNDPREV) return it != p->children.begin() ? *(it - 1) : nullptr;
    return nullptr;
}

HWND GetDesktopWindow() { return Manager::get().desktop(); }

// This process's top-level windows first, then those of the host's other programs.
HWND FindWindowW(LPCWSTR classNameArg, LPCWSTR windowName) {
    std::u16string cls = className(classNameArg);
    auto matches = [&](const std::u16string& windowClass, const std::u16string& title) {
        if (classNameArg && !vantu::ui::equalsNoCase(cls, windowClass)) return false;
        // Windows compares both the class and the title without regard to case.
        return !windowName || vantu::ui::equalsNoCase(title, windowName);
    };
    {
        auto& m = Manager::get();
        auto lk = m.lock();
        for (HWND h : m.allWindows()) {
            Window* w = lk.find(h);
            if (!w || !isTopLevel(*w) || h == m.desktop() || w->destroying) continue;
            if (matches(w->className, w->text)) return h;
        }
    }
    for (const auto& other : HostWindows::others())
        if (matches(other.className, other.title)) return other.hwnd;
    return nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (HostWindows::isForeign(hwnd)) return HostWindows::setForeground(hwnd) ? TRUE : FALSE;
    auto& m = Manager::get();
    auto w = m.lockWindow(hwnd);
    if (!w) return FALSE;
    m.setForeground(hwnd);
    // Own windows are also handed to the host, so the choice is visible to other programs there.
    HostWindows::setForeground(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() {
    auto& m = Manager::get();
    // The host's shared answer wins. The callback tells the host whether one of this process's
    // handles is still live; without a shared answer, the local foreground_ is returned.
    auto shared = HostWindows::foreground([&m](HWND own) {
        auto w = m.lockWindow(own);
        return w && !w->destroying;
    });
    return shared ? *shared : m.foreground();
}

// Focus is kept per thread and is also recorded on the target's top-level window. A null hwnd
// clears it, and an unknown hwnd returns null and changes nothing.
HWND SetFocus(HWND hwnd) {
    auto& m = Manager::get();
    auto st = m.currentThread();
    HWND old;
    {
        std::lock_guard sl(st->mu);
        old = st->focus;
    }
    HWND root = rootOf(hwnd);
    {
        auto lk = m.lock();
        if (hwnd && !lk.find(hwnd)) return nullptr;
        if (Window* r = lk.find(root)) r->focus = hwnd;
        std::lock_guard sl(st->mu);
        st->focus = hwnd;
    }
    // Notices go out only on a real change. The default-button look is updated before the old
    // window receives WM_KILLFOCUS.
    if (old != hwnd) {
        if (root) vantu::ui::markDefaultButton(root);
        if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (old) vantu::ui::notifyTextChanged(old);
        if (hwnd) vantu::ui::notifyTextChanged(hwnd);
    }
    return old;
}

HWND GetFocus() {
    auto st = Manager::get().currentThread();
    std::lock_guard sl(st->mu);
    return st->focus;
}

HWND GetActiveWindow() {
    auto st = Manager::get().currentThread();
    std::lock_guard sl(st->mu);
    // The innermost modal dialog running on this thread, or null when no modal loop runs there.
    return st->modalStack.empty() ? nullptr : st->modalStack.back();
}

// Nothing is painted here, so both calls only report whether the window exists.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return IsWindow(hwnd); }
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    auto w = Manager::get().lockWindow(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            // Styles pass through LONG, so a style with the top bit set, such as WS_POPUP, comes
            // back negative.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        case DWLP_MSGRESULT:
            return w->msgResult;
        case DWLP_DLGPROC:
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        case DWLP_USER:
            return w->dlgUser;
        default:
            return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto w = Manager::get().lockWindow(hwnd);
    if (!w) return 0;
    // Reads the old value while still holding this window's lock; the lock is recursive. An
    // unknown index changes nothing and returns 0. No message or notice follows a change.
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
        case GWLP_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_ID:
            w->id = static_cast<int>(value);
            break;
        case GWL_STYLE:
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            w->userData = value;
            break;
        case DWLP_MSGRESULT:
            w->msgResult = value;
            break;
        case DWLP_DLGPROC:
            w->dlgProc = reinterpret_cast<DLGPROC>(value);
            break;
        case DWLP_USER:
            w->dlgUser = value;
            break;
        default:
            return 0;
    }
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL MessageBeep(UINT) { return TRUE; }

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& m = Manager::get();
    switch (message) {
        case WM_SETTEXT: {
            {
                auto w = m.lockWindow(hwnd);
                if (!w) return FALSE;
                w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
                // Setting the text moves an edit's caret to the end. A top-level window's new
                // title is published to the host.
                w->caret = w->text.size();
                if (isTopLevel(*w)) m.publishTopLevel();
            }
            vantu::ui::notifyTextChanged(hwnd);
            return TRUE;
        }
        case WM_GETTEXT:
            return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return GetWindowTextLengthW(hwnd);
        case WM_SETFONT:
            if (auto w = m.lockWindow(hwnd)) w->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT: {
            auto w = m.lockWindow(hwnd);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_SHOWWINDOW: {
            // Also reached by a posted WM_SHOWWINDOW, which then changes the visibility by itself.
            bool changed = false;
            {
                auto w = m.lockWindow(hwnd);
                if (!w) return 0;
                bool was = (w->style & WS_VISIBLE) != 0;
                if (wParam)
                    w->style |= WS_VISIBLE;
                else
                    w->style &= ~WS_VISIBLE;
                changed = was != static_cast<bool>(wParam);
            }
            if (changed) notifyShown(hwnd, wParam != 0);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are masked off before comparing, and closing goes
            // through WM_CLOSE, which destroys the window.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLOR:
            // Every control-colour request gets the button-face system brush.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_HELP:
            return TRUE;
        default:
            return 0;
    }
}
